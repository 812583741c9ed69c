#pragma once

#include "strip/BoundedTextInput.h"

#include <QWidget>

#include <functional>

namespace tessarine::widgets::agenda {

// The note input: wraps and grows from one to four lines; Return submits. A paste or drop is cut to
// the note's limit before the field takes it in.
class NoteInputField : public strip::BoundedPlainTextEdit {
    Q_OBJECT
public:
    explicit NoteInputField(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void submitted();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace tessarine::widgets::agenda
