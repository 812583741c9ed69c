#pragma once

#include <QPushButton>
#include <QString>

namespace tessarine::widgets::files {

// A push button with a symbol drawn in its text colour, drawn again when the look turns light or dark.
class SymbolPushButton : public QPushButton {
public:
    SymbolPushButton(const QString& symbol, const QString& text, QWidget* parent);
};

} // namespace tessarine::widgets::files
