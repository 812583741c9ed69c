#pragma once

#include <QLineEdit>

#include <functional>

namespace tessarine::widgets::quickactions {

// A one-line field without a frame of its own that hands every edit out at once (textEdited) and,
// on Return, runs its submit action, hands the text out once more and gives up the keyboard focus,
// so the user can end an edit without clicking elsewhere.
class ResignableTextField : public QLineEdit {
    Q_OBJECT
public:
    explicit ResignableTextField(const QString& placeholder = {}, QWidget* parent = nullptr);

    // Takes a value from its owner; the text (and the cursor) stay as they are when it is the same.
    void setBoundText(const QString& text);
    void setOnSubmit(std::function<void()> onSubmit) { m_onSubmit = std::move(onSubmit); }

signals:
    // The text as the user left it: on every edit and when Return was pressed.
    void boundTextChanged(const QString& text);

private:
    void returnPressedLater();

    std::function<void()> m_onSubmit;
};

} // namespace tessarine::widgets::quickactions
