/*
 * Wraps the settings module's icon view as a plain strip widget. The icon is given one concrete
 * colour, so applyColor works it out anew from the fixed colour, the secondary flag and the
 * palette when one of them changes.
 */
#include "strip/SymbolView.h"

#include "settings/WidgetIconView.h"
#include "strip/TextStyle.h"

#include <QEvent>
#include <QHBoxLayout>

namespace tessarine::strip {

QColor secondaryColor(const QPalette& palette)
{
    return textShade(palette, TextShade::secondary);
}

SymbolView::SymbolView(const QString& symbol, double pixelSize, QWidget* parent)
    : QWidget(parent)
    , m_icon(new settings::WidgetIconView(symbol, pixelSize, palette().color(QPalette::WindowText), this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_icon);
    // Clicks pass to the widget underneath, so a symbol placed on a button or row does not swallow
    // them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void SymbolView::setSymbol(const QString& symbol)
{
    m_icon->setIcon(symbol);
}

void SymbolView::setPixelSize(double size)
{
    m_icon->setPointSize(size);
    updateGeometry();
}

void SymbolView::setColor(const QColor& color)
{
    m_color = color;
    applyColor();
}

QString SymbolView::symbol() const
{
    return m_icon->icon();
}

double SymbolView::pixelSize() const
{
    return m_icon->pointSize();
}

void SymbolView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColor();
}

void SymbolView::setSecondary(bool secondary)
{
    m_secondary = secondary;
    applyColor();
}

void SymbolView::applyColor()
{
    // A valid fixed colour wins over the secondary flag, which stays stored and counts again once
    // the colour is made invalid.
    if (m_color.isValid())
        m_icon->setForegroundStyle(m_color);
    else
        m_icon->setForegroundStyle(m_secondary ? secondaryColor(palette()) : palette().color(QPalette::WindowText));
}

} // namespace tessarine::strip

#include "moc_SymbolView.cpp"
