/*
 * Works out whether the desktop draws light or dark, and supplies the palettes and controls that
 * stay legible in either look. AppearanceResolver asks its reader first and turns to its probe,
 * through a short-lived cache, only when the reader states nothing. paletteFor stands apart from
 * that decision: it turns a scheme the caller has already settled into colours. The style proxy,
 * the segment button and the symbol button take their colours from the palette whenever they draw
 * and store none.
 */
#include "configure/ConfigureAppearance.h"

#include "platform/clock/Clock.h"
#include "settings/WidgetIconView.h"
#include "platform/x11/AppearanceSource.h"
#include "strip/TextStyle.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <cmath>

namespace tessarine::configure {

AppearanceResolver::AppearanceResolver(platform::Clock& clock, StyleReader reader, Probe probe)
    : m_clock(clock)
    , m_reader(reader ? std::move(reader) : StyleReader(&AppearanceResolver::readPortalStyle))
    , m_probe(probe ? std::move(probe) : Probe(&AppearanceResolver::probePalette))
{
}

// The type is checked before the value, so a bool or the text "1" states nothing, while any listed
// number goes through double and loses its fraction. 2 gives none, not light.
std::optional<bool> AppearanceResolver::styleIsDark(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QString: {
        const QString text = value.toString();
        if (text.compare(QLatin1String("Dark"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("Light"), Qt::CaseInsensitive) == 0)
            return false;
        return std::nullopt;
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
        const qint64 number = static_cast<qint64>(value.toDouble());
        if (number == 1)
            return true;
        if (number == 0)
            return false;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

QVariant AppearanceResolver::readPortalStyle()
{
    // What the program's appearance source last heard from the portal (it follows the portal's change
    // signal, and asked at the start on a thread of its own): opening the window never waits on the bus.
    switch (platform::AppearanceSource::shared().portalColorScheme().value_or(0)) {
    case 1:
        return QStringLiteral("Dark");
    case 2:
        return QStringLiteral("Light");
    default:
        return {};
    }
}

bool AppearanceResolver::probePalette()
{
    return QApplication::palette().color(QPalette::Window).lightness() < 128;
}

bool AppearanceResolver::resolveDark()
{
    // A stated preference is read afresh on every call and neither uses nor alters the cache, so a
    // change of it shows at once.
    if (const auto stated = styleIsDark(m_reader()))
        return *stated;
    const QDateTime now = m_clock.now();
    // A probe at 0 ms serves calls up to 1499 ms; at 1500 ms the end is no longer later than now
    // and the probe runs again.
    if (m_cache && m_cache->validUntil > now)
        return m_cache->dark;
    const bool dark = m_probe();
    m_cache = Cached{dark, now.addMSecs(1500)};
    return dark;
}

QPalette AppearanceResolver::paletteFor(ColorScheme scheme)
{
    // Labels in the secondary role (PlaceholderText) and painted secondary text share one shade.
    if (scheme == ColorScheme::light) {
        QPalette light = QApplication::style()->standardPalette();
        light.setColor(QPalette::PlaceholderText, strip::textShade(light, strip::TextShade::secondary));
        return light;
    }
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(37, 37, 38));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 46));
    dark.setColor(QPalette::Text, QColor(235, 235, 235));
    dark.setColor(QPalette::Button, QColor(55, 55, 57));
    dark.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    dark.setColor(QPalette::Highlight, QColor(10, 132, 255));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::ToolTipBase, QColor(55, 55, 57));
    dark.setColor(QPalette::ToolTipText, QColor(235, 235, 235));
    // textShade sees the palette as filled so far; roles set further down are not yet in it.
    dark.setColor(QPalette::PlaceholderText, strip::textShade(dark, strip::TextShade::secondary));
    // setColor without a group writes all groups, so these disabled shades must follow the general
    // ones above or be overwritten.
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    // The bevel roles draw dividers, frames and box outlines; left at their light defaults they
    // turn white lines on the dark window.
    dark.setColor(QPalette::Light, QColor(80, 80, 82));
    dark.setColor(QPalette::Midlight, QColor(66, 66, 68));
    dark.setColor(QPalette::Mid, QColor(58, 58, 60));
    dark.setColor(QPalette::Dark, QColor(22, 22, 23));
    dark.setColor(QPalette::Shadow, QColor(0, 0, 0));
    dark.setColor(QPalette::BrightText, Qt::white);
    dark.setColor(QPalette::Link, QColor(64, 156, 255));
    dark.setColor(QPalette::LinkVisited, QColor(180, 130, 255));
    return dark;
}

namespace {

class ReadableIndicatorStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        const bool indicator = element == PE_IndicatorCheckBox || element == PE_IndicatorRadioButton;
        // Judged by the palette the control is drawn with, not the application's, so a light
        // window keeps the stock indicator even while another is dark.
        if (!indicator || option->palette.color(QPalette::Window).lightness() >= 128)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, element == PE_IndicatorRadioButton);
        painter->setPen(option->palette.color(QPalette::PlaceholderText));
        painter->setBrush(Qt::NoBrush);
        // The pen is one wide and centred on the shape's edge; the half-pixel inset keeps the
        // outline inside the option's rectangle.
        const QRectF outline = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
        if (element == PE_IndicatorRadioButton)
            painter->drawEllipse(outline);
        else
            painter->drawRect(outline);
        painter->restore();
    }
};

// Undoes the sRGB curve for each channel, then weighs the three by how bright they look: black
// gives 0 and white 1, so contrast between them is 1.05 / 0.05 = 21.
double relativeLuminance(const QColor& color)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

QColor chosenSegmentFill(const QPalette& palette)
{
    const QColor text = palette.color(QPalette::HighlightedText);
    QColor fill = palette.color(QPalette::Highlight);
    // Each step divides the colour's brightness by 1.12. White on (10, 132, 255) starts near
    // 3.6:1, reaches about 4.46 after one step and 5.4 after two, where the loop stops. The limit
    // of eight ends the loop for text that darkening cannot help, such as black.
    for (int step = 0; step < 8 && contrast(fill, text) < 4.5; ++step)
        fill = fill.darker(112);
    return fill;
}

void SegmentButton::paintEvent(QPaintEvent* event)
{
    if (!isChecked()) {
        QPushButton::paintEvent(event);
        return;
    }
    const QColor text = palette().color(QPalette::HighlightedText);
    const QColor fill = chosenSegmentFill(palette());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    painter.setPen(text);
    // The title still holds its "&" marker; this flag turns it into a mnemonic instead of drawing
    // the character.
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextShowMnemonic, this->text());
}

SymbolButton::SymbolButton(QString symbol, const QString& text, QWidget* parent)
    : QPushButton(text, parent), m_symbol(std::move(symbol))
{
    drawSymbol();
}

void SymbolButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    // A style change counts too, because the icon size may come from the style.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        drawSymbol();
}

void SymbolButton::drawSymbol()
{
    const int side = iconSize().height();
    // The group is named outright, so the ink does not depend on whether the window happened to be
    // active when the symbol was drawn.
    const QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    settings::showSymbol(this, m_symbol, side, ink);
}

void useReadableIndicators()
{
    if (dynamic_cast<ReadableIndicatorStyle*>(QApplication::style()))
        return;
    // The proxy takes ownership of its base and the application takes ownership of the proxy, so
    // the base is a new instance made by name, not the style object the application already holds
    // and is about to replace.
    QApplication::setStyle(new ReadableIndicatorStyle(QStyleFactory::create(QApplication::style()->name())));
}

} // namespace tessarine::configure

#include "moc_ConfigureAppearance.cpp"
