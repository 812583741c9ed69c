/*
 * Builds a push button and has setSymbolIcon put the named symbol on it at size 16.
 */
#include "widgets/files/SymbolPushButton.h"

#include "platform/symbols/SymbolRenderings.h"

namespace tessarine::widgets::files {

SymbolPushButton::SymbolPushButton(const QString& symbol, const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
    platform::setSymbolIcon(this, symbol, 16);
}

} // namespace tessarine::widgets::files
