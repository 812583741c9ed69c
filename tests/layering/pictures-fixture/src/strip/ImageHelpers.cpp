// The kit may decode.
#include <QImageReader>

QImage decode(const QString& path)
{
    QImageReader reader(path);
    return reader.read();
}
