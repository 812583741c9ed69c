#include "widgets/files/SymbolPushButton.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"

#include <QEvent>
#include <QPushButton>

namespace tessarine::widgets::files {

SymbolPushButton::SymbolPushButton(QString symbol, const QString& text, QWidget* parent)
    : QPushButton(text, parent), m_symbol(std::move(symbol))
{
    drawSymbol();
}

void SymbolPushButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        drawSymbol();
}

void SymbolPushButton::drawSymbol()
{
    platform::setSymbolIcon(this, m_symbol, 16, palette().color(QPalette::ButtonText), devicePixelRatioF());
}

} // namespace tessarine::widgets::files
