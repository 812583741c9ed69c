/*
 * Decides how a strip item is framed, builds and paints the frame, and works out colours that keep
 * text legible on it. decorateStripItem asks itemChromeSpec for a kind and paddings, then returns
 * the content bare or wraps it in a StripItemChrome, which sizes itself from the content's hint,
 * places the content inside the paddings and paints behind it. The colour functions build on one
 * another: contrastRatio and colourOver serve readableBackingOpacity, which serves
 * readableStripFill, which gives both the frame's fill and the ground readableStripAccent tests
 * against.
 */
#include "strip/StripItemChrome.h"

#include "strip/DropTargetFlags.h"

#include <QDynamicPropertyChangeEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QPalette>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>

namespace tessarine::strip {

namespace {

const QSet<QString> kFlushIds{QStringLiteral("video"),           QStringLiteral("music"), QStringLiteral("slack"),
                              QStringLiteral("googleworkspace"), QStringLiteral("jira"),  QStringLiteral("git"),
                              QStringLiteral("applauncher")};
const QSet<QString> kSixIds{QStringLiteral("facetime"),  QStringLiteral("quicktext"),     QStringLiteral("pomodoro"),
                            QStringLiteral("timer"),     QStringLiteral("weather"),       QStringLiteral("websearch"),
                            QStringLiteral("clipboard"), QStringLiteral("quicknote"),     QStringLiteral("voicememo"),
                            QStringLiteral("todos"),     QStringLiteral("habits"),        QStringLiteral("quickfiles"),
                            QStringLiteral("drives"),    QStringLiteral("quicksettings"), QStringLiteral("emoji"),
                            QStringLiteral("mood")};

double sanitisedComponent(double value)
{
    return std::isnan(value) ? 0.0 : std::clamp(value, 0.0, 1.0);
}

} // namespace

ItemChromeSpec itemChromeSpec(const QString& id, const StripMetrics& metrics)
{
    using Kind = ItemChromeSpec::Kind;
    const double s = metrics.s;
    // widestItemChromePadding follows the widest of these.
    if (id == QLatin1String("feednotices"))
        return {Kind::noticeCapsule, 8 * s, 8 * s};
    // The notice capsule is settled above, so it keeps its frame with per-widget backgrounds off;
    // the kinds below need both settings on.
    const bool perWidget = metrics.settings.showBackground && metrics.settings.backgroundPerWidget;
    if (!perWidget)
        return {};
    if (id == QLatin1String("dropzone") || id == QLatin1String("sharezone"))
        return {Kind::dropTarget, 0, 6 * s};
    if (kFlushIds.contains(id))
        return {Kind::padded, 0, 0};
    if (kSixIds.contains(id))
        return {Kind::padded, 6 * s, 6 * s};
    if (id == QLatin1String("mirror"))
        return {Kind::padded, 7 * s, 8 * s};
    return {Kind::padded, 8 * s, 8 * s};
}

// The widest pair is 8 + 8, hence 16 at scale 1 and 24 at 1.5. A scale of zero or less counts as
// 1.
double widestItemChromePadding(double scale)
{
    return 16 * (scale > 0 ? scale : 1.0);
}

QColor perWidgetBackgroundFill(const StripMetrics& metrics, QColor primary)
{
    if (metrics.settings.backgroundUseSystem) {
        primary.setAlphaF(metrics.isNotchLayout ? 0.2 : 0.15);
        return primary;
    }
    // Stored components may lie outside 0...1 or be NaN; only the drawing keeps them in range.
    const QColor stored = metrics.settings.backgroundColor.toRgb();
    return QColor::fromRgbF(sanitisedComponent(stored.redF()), sanitisedComponent(stored.greenF()),
                            sanitisedComponent(stored.blueF()), sanitisedComponent(stored.alphaF()));
}

// The content becomes a child, so it is deleted with the chrome unless it is given another parent
// first.
StripItemChrome::StripItemChrome(const QString& widgetId, ItemChromeSpec spec, const StripMetrics& metrics,
                                 QColor primary, QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_spec(spec)
    , m_content(content)
    , m_scale(metrics.s)
    , m_height(26 * metrics.s)
    , m_cornerRadius(metrics.widgetCornerRadius)
{
    setObjectName(QStringLiteral("stripItemChrome-") + widgetId);
    setAttribute(Qt::WA_TranslucentBackground);
    content->setParent(this);
    // Qt hides a widget when its parent changes, so the content has to be shown again.
    content->show();
    if (spec.kind == ItemChromeSpec::Kind::noticeCapsule) {
        m_background = Qt::black;
        // The notice draws light on dark whatever the desktop's look.
        QPalette dark = content->palette();
        dark.setColor(QPalette::WindowText, Qt::white);
        dark.setColor(QPalette::Text, Qt::white);
        dark.setColor(QPalette::ButtonText, Qt::white);
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        content->setPalette(dark);
        content->setProperty("tessarineForcedDark", true);
    } else {
        m_background = backgroundFor(metrics, primary);
    }
    if (spec.kind == ItemChromeSpec::Kind::dropTarget) {
        const auto kind = widgetId == QLatin1String("dropzone") ? DropTargetKind::dropzone : DropTargetKind::sharezone;
        // Set before listening starts, because event() recognises the property only once
        // m_dropProperty names it.
        m_dropProperty = dropTargetPropertyName(kind);
        listenForDropTarget(this, kind);
    }
}

QColor StripItemChrome::backgroundFor(const StripMetrics& metrics, QColor primary) const
{
    if (m_spec.kind == ItemChromeSpec::Kind::noticeCapsule)
        return Qt::black;
    const QColor fill = perWidgetBackgroundFill(metrics, primary);
    return stripTextNeedsBacking(metrics) ? readableStripFill(fill, primary) : fill;
}

void StripItemChrome::restyle(ItemChromeSpec spec, const StripMetrics& metrics, QColor primary)
{
    // The forced dark palette and the drop-target listening were set up for one kind in the
    // constructor, so an incoming kind is ignored, even none.
    spec.kind = m_spec.kind;
    // The height is compared too because a flush item has zero padding at any scale: going from s
    // = 1 to 1.5 shows only in 26 becoming 39.
    const bool resized = !(spec == m_spec) || !qFuzzyCompare(m_height, 26 * metrics.s);
    m_spec = spec;
    m_scale = metrics.s;
    m_height = 26 * metrics.s;
    m_cornerRadius = metrics.widgetCornerRadius;
    m_background = backgroundFor(metrics, primary);
    if (resized) {
        updateGeometry();
        // The view moves in by the new padding even where the chrome keeps its size.
        QResizeEvent again(size(), size());
        // Called directly because Qt sends a resize event only when the size differs.
        resizeEvent(&again);
    }
    update();
}

// Clearing m_content stops sizeHint and resizeEvent from using the view. The view is still a child
// when returned, so it needs a new parent before the chrome is deleted.
QWidget* StripItemChrome::takeContent()
{
    QWidget* content = m_content;
    m_content = nullptr;
    return content;
}

QSize StripItemChrome::sizeHint() const
{
    const QSize inner = m_content ? m_content->sizeHint().expandedTo(QSize(0, 0)) : QSize();
    // Rounded up so that a fraction does not cut the content: 40 wide with mirror's paddings at s
    // = 1.5 is 62.5 and becomes 63.
    const int width = int(std::ceil(inner.width() + m_spec.leading + m_spec.trailing));
    return {width, int(std::lround(m_height))};
}

void StripItemChrome::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!m_content)
        return;
    const QSize inner = m_content->sizeHint().expandedTo(QSize(0, 0));
    // A view shorter than the chrome keeps its hinted height and is centred, so 18 in 26 starts at
    // y = 4. A taller one is held to the chrome's height; one without a height hint fills it.
    const int h = std::min(height(), inner.height() > 0 ? inner.height() : height());
    m_content->setGeometry(int(std::lround(m_spec.leading)), (height() - h) / 2,
                           std::max(0, width() - int(std::lround(m_spec.leading + m_spec.trailing))), h);
}

bool StripItemChrome::event(QEvent* event)
{
    if (event->type() == QEvent::DynamicPropertyChange && m_dropProperty) {
        auto* change = static_cast<QDynamicPropertyChangeEvent*>(event);
        if (change->propertyName() == m_dropProperty) {
            m_dropTargeted = property(m_dropProperty).toBool();
            update();
        }
    }
    // The chrome has no layout of its own, so a changed content hint arrives as a LayoutRequest;
    // passing it on makes the layout around it ask sizeHint again.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

void StripItemChrome::paintEvent(QPaintEvent*)
{
    const QRectF bounds = QRectF(rect());
    // The rounded outline is laid out only when the kept picture is drawn again or a drop outline needs
    // it: an item whose text changes every few seconds repaints its background each time.
    std::optional<QPainterPath> outline;
    auto shape = [&]() -> const QPainterPath& {
        if (!outline) {
            outline.emplace();
            outline->addRoundedRect(bounds, m_cornerRadius, m_cornerRadius);
        }
        return *outline;
    };
    const qreal ratio = devicePixelRatioF();
    // In device pixels, to stay sharp on scaled screens: 100 by 26 at ratio 1.5 is a 150 by 39
    // picture.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_backgroundPicture.size() != pixels || m_backgroundPictureColour != m_background
        || !qFuzzyCompare(m_backgroundPicture.devicePixelRatio(), ratio)) {
        m_backgroundPicture = QPixmap(pixels);
        m_backgroundPicture.setDevicePixelRatio(ratio);
        // A new QPixmap holds undefined pixels, and the corners outside the rounding must stay
        // see-through.
        m_backgroundPicture.fill(Qt::transparent);
        QPainter picture(&m_backgroundPicture);
        picture.setRenderHint(QPainter::Antialiasing);
        picture.fillPath(shape(), m_background);
        m_backgroundPictureColour = m_background;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawPixmap(QPointF(0, 0), m_backgroundPicture);
    if (m_spec.kind != ItemChromeSpec::Kind::dropTarget)
        return;
    if (m_dropTargeted)
        painter.fillPath(shape(), QColor::fromRgbF(1, 1, 1, 0.1));
    const double lineWidth = std::max(1.5 * m_scale, 1.0);
    QPen pen(m_dropTargeted ? palette().color(QPalette::Highlight) : QColor::fromRgbF(1, 1, 1, 0.3));
    pen.setWidthF(lineWidth);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Qt measures dashes in pen widths.
    pen.setDashPattern({3 * m_scale / lineWidth, 3 * m_scale / lineWidth});
    // At s = 1 the pattern is 3 / 1.5 = 2 pen widths, so dash and gap are 3 long; at s = 0.5 the
    // width stops at 1 and they are 1.5.
    painter.setPen(pen);
    // A pen is centred on its path, so moving in by half its width keeps the stroke inside the
    // widget; the radius shrinks by as much to stay parallel to the edge.
    const double inset = lineWidth / 2;
    painter.drawRoundedRect(bounds.adjusted(inset, inset, -inset, -inset), std::max(0.0, m_cornerRadius - inset),
                            std::max(0.0, m_cornerRadius - inset));
}

QWidget* decorateStripItem(const QString& widgetId, QWidget* content, const StripMetrics& metrics, QColor primary,
                           QWidget* parent)
{
    const ItemChromeSpec spec = itemChromeSpec(widgetId, metrics);
    if (spec.kind == ItemChromeSpec::Kind::none) {
        content->setParent(parent);
        return content;
    }
    return new StripItemChrome(widgetId, spec, metrics, primary, content, parent);
}

// Dark text means the light look. With alpha 0.4 and a minimum of 0.7, the light look gets 0.7 and
// the dark look 0.4.
QColor dimmedStripForeground(const QPalette& palette, double alpha, double lightLookMinimum)
{
    QColor color = palette.color(QPalette::WindowText);
    const bool lightLook = color.lightnessF() < 0.5;
    color.setAlphaF(float(std::clamp(lightLook ? std::max(alpha, lightLookMinimum) : alpha, 0.0, 1.0)));
    return color;
}

QColor stripBackdropColor(bool dark)
{
    return dark ? QColor(36, 36, 38) : QColor(236, 236, 238);
}

// The channels are not premultiplied, hence the division by the combined alpha. White at 0.5 over
// black at 0.5 gives alpha 0.75 and channels of 0.5 / 0.75, about 0.67.
QColor colourOver(const QColor& top, const QColor& bottom)
{
    const double a = top.alphaF();
    const double b = bottom.alphaF();
    const double alpha = a + b * (1 - a);
    if (alpha <= 0)
        return QColor(0, 0, 0, 0);
    auto mix = [&](double t, double u) { return std::clamp((t * a + u * b * (1 - a)) / alpha, 0.0, 1.0); };
    return QColor::fromRgbF(float(mix(top.redF(), bottom.redF())), float(mix(top.greenF(), bottom.greenF())),
                            float(mix(top.blueF(), bottom.blueF())), float(alpha));
}

// Climbs from 0 to 1 in hundredths, so the first opacity that passes is the least on that grid.
// The result is a share of the backing's own alpha: 0.5 for a backing at 0.8 means a layer at 0.4.
double readableBackingOpacity(const QColor& text, const QColor& backing, const QColor& fill, double ratio)
{
    // The least contrast over a grey behind is at black or white for text of any colour, but the greys
    // between cost little to check, and a wallpaper can be any of them.
    constexpr int kSteps = 100;
    for (int step = 0; step <= kSteps; ++step) {
        const double opacity = double(step) / kSteps;
        QColor layer = backing;
        layer.setAlphaF(float(opacity * backing.alphaF()));
        const QColor ownFill = colourOver(fill, layer);
        bool readable = true;
        for (int grey = 0; grey <= 255 && readable; grey += 15) {
            const QColor local = colourOver(ownFill, QColor(grey, grey, grey));
            readable = contrastRatio(text, local) >= ratio;
        }
        if (readable)
            return opacity;
    }
    return 1.0;
}

bool stripTextNeedsBacking(const StripMetrics& metrics)
{
    return !metrics.isDockLayout && !(metrics.isNotchLayout && metrics.settings.showBackground);
}

// Light text selects the dark backdrop. The result can stay translucent, since the backing gets
// only the opacity found before the fill is laid over it.
QColor readableStripFill(const QColor& fill, const QColor& primary)
{
    const bool dark = primary.lightnessF() > 0.5;
    QColor text = primary;
    text.setAlphaF(float(kStripSecondaryTextStrength));
    QColor backing = stripBackdropColor(dark);
    backing.setAlphaF(float(readableBackingOpacity(text, backing, fill)));
    return colourOver(fill, backing);
}

double contrastRatio(const QColor& foreground, const QColor& background)
{
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    auto luminance = [&](double r, double g, double b) {
        return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
    };
    const double a = foreground.alphaF();
    const double r = foreground.redF() * a + background.redF() * (1 - a);
    const double g = foreground.greenF() * a + background.greenF() * (1 - a);
    const double b = foreground.blueF() * a + background.blueF() * (1 - a);
    const double front = luminance(r, g, b);
    const double back = luminance(background.redF(), background.greenF(), background.blueF());
    // Putting the lighter one on top keeps the ratio at 1 or more: black on white is 1.05 / 0.05 =
    // 21, equal colours give 1.
    return (std::max(front, back) + 0.05) / (std::min(front, back) + 0.05);
}

// Mixes the accent towards primary in fiftieths and stops at the first mix that reads over the
// three sample desktops. An accent red of 1 with a primary red of 0 is 0.8 at step 10. If none
// passes, the loop ends at t = 1, on primary's own red, green and blue.
QColor readableStripAccent(const QColor& accent, const QColor& primary, double ratio)
{
    // Asked at every paint of a warning, for one or two pairs of colours.
    static std::map<std::tuple<QRgb, QRgb, double>, QColor> known;
    const std::tuple<QRgb, QRgb, double> key{accent.rgba(), primary.rgba(), ratio};
    if (const auto found = known.find(key); found != known.end())
        return found->second;
    // The items' own backing, the darkest in the light look and the lightest in the dark one of those
    // the strip draws by itself, over the desktops that make it lightest and darkest.
    QColor fill = primary;
    fill.setAlphaF(0.15f);
    // This fill can be translucent, which is why it is laid over each desktop below before the
    // contrast is taken.
    const QColor backing = readableStripFill(fill, primary);
    const QList<QColor> behind{Qt::black, QColor(119, 119, 119), Qt::white};
    QColor shown = accent;
    constexpr int kSteps = 50;
    for (int step = 0; step <= kSteps; ++step) {
        const double t = double(step) / kSteps;
        shown = QColor::fromRgbF(float(accent.redF() + (primary.redF() - accent.redF()) * t),
                                 float(accent.greenF() + (primary.greenF() - accent.greenF()) * t),
                                 float(accent.blueF() + (primary.blueF() - accent.blueF()) * t));
        const bool readable = std::all_of(behind.cbegin(), behind.cend(), [&](const QColor& desktop) {
            return contrastRatio(shown, colourOver(backing, desktop)) >= ratio;
        });
        if (readable)
            break;
    }
    // Bounds the store as colours change; emptying it costs only working the mixes out again.
    if (known.size() > 64)
        known.clear();
    known.emplace(key, shown);
    return shown;
}

} // namespace tessarine::strip

#include "moc_StripItemChrome.cpp"
