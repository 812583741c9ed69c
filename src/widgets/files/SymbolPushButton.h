#pragma once

#include <QPushButton>
#include <QString>

namespace tessarine::widgets::files {

// A push button with a symbol drawn in its text colour, drawn again when the look turns light or dark.
class SymbolPushButton : public QPushButton {
public:
    SymbolPushButton(QString symbol, const QString& text, QWidget* parent);

protected:
    void changeEvent(QEvent* event) override;

private:
    void drawSymbol();
    QString m_symbol;
};

} // namespace tessarine::widgets::files
