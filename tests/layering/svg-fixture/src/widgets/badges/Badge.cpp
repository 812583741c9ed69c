// A badge that draws its own pictures: each place below is one the check names.
#include "widgets/badges/Badge.h"
static const QIcon star(QStringLiteral(":/badges/star.svg"));
QIcon badge(const QString& name)
{
    return QIcon(QStringLiteral(":/badges/") + name + QStringLiteral(".svg"));
}
QSvgRenderer renderer(path);
const QString packed = u":/badges/packed.svgz"_s + QString(u"x.svgz");
// A comment naming ":/badges/star.svg" is no place.
const QString png = QStringLiteral(":/badges/star.png");
