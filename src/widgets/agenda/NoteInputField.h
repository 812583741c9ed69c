#pragma once

#include <QPlainTextEdit>
#include <QWidget>

#include <functional>

namespace tessarine::widgets::agenda {

// The note input: wraps and grows from one to four lines; Return submits.
class NoteInputField : public QPlainTextEdit {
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
