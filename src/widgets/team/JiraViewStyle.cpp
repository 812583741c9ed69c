/*
 * Provides the fonts, colours, labels and picture drawing that the Jira views share. The functions
 * keep no state between calls, apart from the one-time registration of the bundled image. Both
 * icon functions end in circledPicture(), which scales a picture, centres it and clips it to a
 * circle; they differ only in where the picture comes from. Sizes are in logical units, and the
 * device pixel ratio is applied when the pixmap is made.
 */
#include "widgets/team/JiraViewStyle.h"

#include "platform/symbols/SymbolRenderings.h"
#include "widgets/team/JiraLabel.h"

#include <QApplication>
#include <QFile>
#include <QtMath>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QIcon>
#include <QTimer>

#include <functional>

// Resources in a static library are only linked in when something refers to them.
static void initJiraAssets()
{
    // This macro has to be used outside any namespace, which is why the function stands above the
    // namespace block.
    Q_INIT_RESOURCE(jira_assets);
}

namespace tessarine::widgets::team {

QFont jiraPixelFont(double pixels, QFont::Weight weight)
{
    QFont font = QApplication::font();
    // QFont accepts only pixel sizes above zero, so a tiny scale is held at 1: 0.3 rounds to 0 and
    // becomes 1.
    font.setPixelSize(std::max(1, qRound(pixels)));
    font.setWeight(weight);
    return font;
}

QColor jiraTextColor(const QPalette& palette, JiraTextColor color)
{
    QColor text = palette.color(QPalette::WindowText);
    switch (color) {
    case JiraTextColor::primary:
        return text;
    case JiraTextColor::secondary:
        return strip::textShade(palette, strip::TextShade::secondary);
    case JiraTextColor::tertiary:
        return strip::textShade(palette, strip::TextShade::tertiary);
    case JiraTextColor::error:
        return QColor(0xE0, 0x3E, 0x36);
    }
    // Reached only for a value outside the enumerators; it falls back to the primary colour.
    return text;
}

void paintRoundedFill(QWidget* widget, const QColor& fill, qreal radius)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(widget->rect()), radius, radius);
    painter.fillPath(shape, fill);
}

void removeLayout(QWidget* widget)
{
    QLayout* old = widget->layout();
    if (!old)
        return;
    // takeAt() hands over the item but not the widget in it, which still belongs to its parent.
    // That is why the widget and the item are released separately.
    while (QLayoutItem* item = old->takeAt(0)) {
        if (QWidget* child = item->widget()) {
            // Gone from the row at once: until the loop deletes it, it would still be drawn beside
            // the widgets that replace it.
            child->hide();
            child->deleteLater();
        }
        delete item;
    }
    // A widget accepts a new layout only once the old one is gone, so this deletion cannot wait
    // for the event loop.
    delete old;
}

bool isOnDarkBackground(const QWidget* widget)
{
    // Judged by the text colour, not the background itself: light text implies a dark background.
    // A lightness of exactly 0.5 counts as not dark.
    return widget->palette().color(QPalette::WindowText).lightnessF() > 0.5;
}

QLabel* makeJiraLabel(const QString& text, JiraTextStyle style, JiraTextColor color, QWidget* parent,
                      QFont::Weight weight)
{
    auto* label = new JiraLabel(color, parent);
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(jiraFont(style, weight));
    return label;
}

QString jiraWrappedLines(const QString& text, const QFont& font, int width, int maxLines)
{
    // With no width or no lines to wrap into, the text is returned unchanged, not emptied.
    if (text.isEmpty() || width <= 0 || maxLines <= 0)
        return text;
    const QList<qsizetype> starts = strip::wrappedLineStarts(text, font, width);
    QStringList lines;
    for (qsizetype i = 0; i < starts.size(); ++i) {
        // With maxLines 2 and lines starting at 0, 10 and 20, the first pass takes characters 0 to
        // 9 and the second takes everything from 10 on, elided to the width. With maxLines 1 the
        // whole text goes through here at once.
        if (lines.size() == maxLines - 1) {
            // The last line allowed takes the rest, cut to fit.
            const QString rest = text.mid(starts[i]);
            lines.append(QFontMetrics(font).elidedText(rest.simplified(), Qt::ElideRight, width));
            break;
        }
        const qsizetype end = i + 1 < starts.size() ? starts[i + 1] : text.size();
        lines.append(text.mid(starts[i], end - starts[i]).trimmed());
    }
    return lines.join(u'\n');
}

namespace {

// `drawPicture` hands the picture for a square of the side it is given, at the device ratio.
QPixmap circledPicture(const std::function<QPixmap(int)>& drawPicture, double frame, double fill, double mask,
                       qreal devicePixelRatio)
{
    // The pixmap is sized in device pixels, at least one: a frame of 20 at ratio 2 gives 40.
    // Setting the ratio before the painter opens lets the drawing below use logical units.
    const int side = std::max(1, qRound(frame * devicePixelRatio));
    QPixmap pixmap(side, side);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap has undefined content, so it must be cleared or the area outside the circle
    // would show it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QPointF centre(frame / 2.0, frame / 2.0);
    QPainterPath circle;
    circle.addEllipse(centre, mask / 2.0, mask / 2.0);
    painter.setClipPath(circle);
    const double drawn = fill * 0.7;
    const QPixmap drawnPicture = drawPicture(qCeil(drawn));
    // Filling the square: the picture's shorter side spans it, the longer one is cut.
    QSizeF size = drawnPicture.deviceIndependentSize();
    // An empty picture gives a transparent square of the full size, so the caller's layout does
    // not shift.
    if (size.isEmpty())
        return pixmap;
    // With frame 20 and fill 18, drawn is 12.6 and the source is asked for at 13. A picture of 26
    // x 13 becomes 25.2 x 12.6 and is placed at x -2.6, y 3.7, its sides overhanging evenly.
    size.scale(drawn, drawn, Qt::KeepAspectRatioByExpanding);
    const QRectF target(centre.x() - size.width() / 2.0, centre.y() - size.height() / 2.0, size.width(), size.height());
    // The source rectangle is in the picture's own pixels, so it uses size() and not the
    // device-independent size.
    painter.drawPixmap(target, drawnPicture, QRectF(QPointF(0, 0), drawnPicture.size()));
    return pixmap;
}

} // namespace

QPixmap circledIcon(const QIcon& picture, double frame, double fill, double mask, qreal devicePixelRatio)
{
    return circledPicture([&](int side) { return picture.pixmap(QSize(side, side), devicePixelRatio); }, frame, fill,
                          mask, devicePixelRatio);
}

std::optional<QPixmap> jiraSiteIcon(double frame, double fill, double mask, qreal devicePixelRatio)
{
    // A static initialiser runs once, on the first call, so the resource is registered before the
    // path below is looked up.
    static const bool loaded = (initJiraAssets(), true);
    Q_UNUSED(loaded);
    const double drawn = fill * 0.7;
    const QString path = QStringLiteral(":/jira/JiraWidget.svg");
    const std::optional<QPixmap> picture =
        platform::SymbolRenderings::shared().picture(path, qCeil(drawn), devicePixelRatio);
    if (!picture)
        return std::nullopt;
    // The side is ignored because the picture was already requested at the same rounded-up size.
    return circledPicture([&](int) { return *picture; }, frame, fill, mask, devicePixelRatio);
}

} // namespace tessarine::widgets::team
