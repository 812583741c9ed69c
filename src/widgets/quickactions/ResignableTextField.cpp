#include "widgets/quickactions/ResignableTextField.h"

#include <QPointer>
#include <QTimer>

namespace tessarine::widgets::quickactions {

ResignableTextField::ResignableTextField(const QString& placeholder, QWidget* parent) : QLineEdit(parent)
{
    setPlaceholderText(placeholder);
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    // No box of its own; only the base colour is cleared, so the text keeps following the window's
    // palette (a style sheet here would take the application's and read dark on dark).
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    connect(this, &QLineEdit::textEdited, this, &ResignableTextField::boundTextChanged);
    connect(this, &QLineEdit::returnPressed, this, &ResignableTextField::returnPressedLater);
}

void ResignableTextField::setBoundText(const QString& value)
{
    if (text() != value)
        setText(value);
}

void ResignableTextField::returnPressedLater()
{
    // After the key event has been handled through, as the owner may rebuild on the submit.
    QPointer<ResignableTextField> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        if (self->m_onSubmit)
            self->m_onSubmit();
        if (!self)
            return;
        emit self->boundTextChanged(self->text());
        if (self)
            self->clearFocus();
    });
}

} // namespace tessarine::widgets::quickactions

#include "moc_ResignableTextField.cpp"
