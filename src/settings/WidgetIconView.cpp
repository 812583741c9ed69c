/*
 * Draws an icon text as an emoji, an asset image or a tinted symbol, picking the way from the text
 * alone. Emoji are painted directly as text, while the other two are fetched as pixmaps from a
 * shared store that may not have them yet. In that case the paint leaves the icon out and asks the
 * store to update the widget later. Preparing a view makes the same fetch ahead of the first
 * paint.
 */
#include "settings/WidgetIconView.h"

#include "platform/symbols/EmojiText.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"

#include <QAbstractButton>
#include <QFile>
#include <QFontMetricsF>
#include <QIcon>
#include <QLabel>
#include <QPainter>

#include <functional>

// Resources in a static library are only linked in when something refers to them.
static void initTessarineAssets()
{
    // The macro declares a function of its own, so it has to be used outside any namespace; that
    // is why this helper stands at global scope.
    Q_INIT_RESOURCE(tessarine_assets);
}

namespace tessarine::settings {

namespace {

const QString kAssetPrefix = QStringLiteral("asset:");

// A point here is a device-independent pixel, as on the desktop the sizes were chosen for.
QFont emojiFont(QFont font, qreal size, qreal dpi)
{
    // Converts pixels to the points a font takes: 16 pixels at 96 dpi give 16 * 72 / 96 = 12
    // points. A dpi of zero or less counts as 96, and the floor of 1 keeps the size positive, as
    // the font requires.
    font.setPointSizeF(qMax<qreal>(1.0, size * 72.0 / (dpi > 0 ? dpi : 96)));
    return font;
}

QString assetPath(const QString& name)
{
    // Runs the resource set-up once, on the first call and before the lookups below; the comma
    // expression only gives the static a value.
    static const bool loaded = (initTessarineAssets(), true);
    Q_UNUSED(loaded);
    // The order matters when a name exists in both formats: the SVG wins.
    for (const char* suffix : {".svg", ".png"}) {
        const QString path = QStringLiteral(":/assets/") + name + QLatin1String(suffix);
        if (QFile::exists(path))
            return path;
    }
    return {};
}

} // namespace

WidgetIconView::WidgetIconView(const QString& icon, qreal size, const QColor& foregroundStyle, QWidget* parent)
    : QWidget(parent), m_icon(icon), m_size(size), m_foregroundStyle(foregroundStyle)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void WidgetIconView::setIcon(const QString& icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    // The size hint depends on the text as well as the size, since an emoji may need more room
    // than a square.
    updateGeometry();
    update();
    emit iconChanged();
}

void WidgetIconView::setPointSize(qreal size)
{
    if (qFuzzyCompare(size, m_size))
        return;
    m_size = size;
    updateGeometry();
    update();
    emit pointSizeChanged();
}

QColor WidgetIconView::ink() const
{
    return m_foregroundStyle.isValid() ? m_foregroundStyle : palette().color(QPalette::WindowText);
}

void WidgetIconView::setForegroundStyle(const QColor& color)
{
    if (color == m_foregroundStyle)
        return;
    m_foregroundStyle = color;
    // Colour has no part in the size hint, so a repaint is enough and the layout is left alone.
    update();
    emit foregroundStyleChanged();
}

WidgetIconView::Kind WidgetIconView::kindOf(const QString& icon)
{
    if (platform::isSingleEmoji(icon))
        return Kind::Emoji;
    // A prefix followed by nothing but spaces trims to an empty name, so such a text is treated as
    // a symbol.
    if (!assetName(icon).isEmpty())
        return Kind::Asset;
    return Kind::Symbol;
}

QString WidgetIconView::assetName(const QString& icon)
{
    if (!icon.startsWith(kAssetPrefix))
        return {};
    return icon.mid(kAssetPrefix.size()).trimmed();
}

QPixmap WidgetIconView::assetPixmap(const QString& name, int size, qreal devicePixelRatio)
{
    const QString path = assetPath(name);
    if (path.isEmpty())
        return {};
    // The size is in logical pixels: 16 at a ratio of 1.5 asks for 24. The lower bound keeps a
    // tiny or zero size from asking for an empty picture.
    const int physical = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pixmap = QIcon(path).pixmap(QSize(physical, physical));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

QSize WidgetIconView::sizeHint() const
{
    const int side = qMax(1, qCeil(m_size));
    if (kindOf(m_icon) == Kind::Emoji) {
        const QFontMetricsF metrics(emojiFont(font(), m_size, logicalDpiY()));
        // A glyph's advance and line height can exceed the nominal square, so the larger value is
        // taken in each direction to leave room for it.
        return QSize(qMax(side, qCeil(metrics.horizontalAdvance(m_icon))), qMax(side, qCeil(metrics.height())));
    }
    return QSize(side, side);
}

void WidgetIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintIcon(this, painter, rect(), m_icon, m_size, ink(), font(), logicalDpiY());
}

bool WidgetIconView::paintIcon(QWidget* painted, QPainter& painter, const QRect& box, const QString& icon, qreal size,
                               const QColor& color, const QFont& font, qreal dpi)
{
    bool ready = true;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const int side = qMax(1, qRound(size));
    // Half the spare room goes on each side: a side of 16 in a 20 by 30 box is offset by 2 and 7.
    // If the box is smaller than the side, the offset turns negative and the square extends past
    // the box.
    const QRect square(box.topLeft() + QPoint((box.width() - side) / 2, (box.height() - side) / 2), QSize(side, side));
    if (kindOf(icon) == Kind::Emoji) {
        painter.setFont(emojiFont(font, size, dpi));
        painter.setPen(color);
        painter.drawText(box, Qt::AlignCenter, icon);
    } else {
        // Taken from the device being painted on, so the picture matches its pixel density;
        // without a device it falls back to 1.
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        if (const std::optional<QPixmap> pixmap = picture(icon, side, color, ratio))
            painter.drawPixmap(square, *pixmap);
        else
            ready = false;
    }
    painter.restore();
    if (!ready)
        platform::SymbolRenderings::shared().updateWhenDrawn(painted);
    return ready;
}

std::optional<QPixmap> WidgetIconView::picture(const QString& icon, int side, const QColor& color,
                                               qreal devicePixelRatio)
{
    platform::SymbolRenderings& renderings = platform::SymbolRenderings::shared();
    QString symbol = icon;
    if (kindOf(icon) == Kind::Asset) {
        const QString path = assetPath(assetName(icon));
        // Keeps two cases apart: an empty optional means the picture is still being drawn, while a
        // null pixmap means there is no image and leads to the symbol path below.
        const std::optional<QPixmap> pixmap =
            path.isEmpty() ? std::optional<QPixmap>(QPixmap()) : renderings.picture(path, side, devicePixelRatio);
        if (!pixmap)
            return std::nullopt;
        if (!pixmap->isNull())
            return pixmap;
        // An asset the program does not ship draws like an unknown symbol.
        symbol = QString();
    }
    QPixmap pixmap = renderings.symbol(symbol, side, color, devicePixelRatio);
    // Here a null pixmap means not drawn yet, and it is passed on as an empty optional so that the
    // paint waits for it.
    if (pixmap.isNull())
        return std::nullopt;
    return pixmap;
}

void WidgetIconView::prepare() const
{
    // The result is dropped because the request itself is what starts the drawing. Side and colour
    // are worked out as for painting, so that the later paint asks for the same picture; emoji
    // need none.
    if (kindOf(m_icon) != Kind::Emoji)
        picture(m_icon, qMax(1, qRound(m_size)), ink(), devicePixelRatioF());
}

void showSymbol(QLabel* label, const QString& symbol, int size, const QColor& color)
{
    // Uses the label's own pixel ratio at the time of the call, so the label must exist, and a
    // later move to a screen of another density needs a new call.
    platform::setSymbolPixmap(label, symbol, size, color, label->devicePixelRatioF());
}

void showSymbol(QAbstractButton* button, const QString& symbol, int size, const QColor& color)
{
    platform::setSymbolIcon(button, symbol, size, color, button->devicePixelRatioF());
}

} // namespace tessarine::settings

#include "moc_WidgetIconView.cpp"
