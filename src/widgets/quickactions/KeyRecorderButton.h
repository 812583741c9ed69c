#pragma once

#include "platform/x11/KeyInjector.h"

#include <QPushButton>
#include <QString>

namespace tessarine::widgets::quickactions {

// Waits, once pressed, for the next key pressed anywhere in the program and hands it out with its
// modifiers. Modifier keys alone do not end the wait; the key is taken (it reaches nothing else).
// A recorder that is hidden or destroyed while waiting stops waiting and hands out nothing.
class KeyRecorderButton : public QPushButton {
    Q_OBJECT
public:
    explicit KeyRecorderButton(QWidget* parent = nullptr);
    ~KeyRecorderButton() override;

    bool isRecording() const { return m_recording; }
    void startRecording();
    void stopRecording();
    void setKeyText(const QString& text);

signals:
    void keyRecorded(const tessarine::platform::KeyCombination& keys);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refreshText();

    bool m_recording = false;
    bool m_filterInstalled = false;
    QString m_keyText;
};

} // namespace tessarine::widgets::quickactions
