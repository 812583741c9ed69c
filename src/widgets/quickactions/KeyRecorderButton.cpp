/*
 * Records one key press by watching the events of the whole program, so it needs no keyboard
 * focus. Two flags carry the state: m_recording drives the look and the text, while
 * m_filterInstalled tells whether the filter is still waiting. They start together, but when a key
 * arrives the filter goes first and m_recording follows on the next turn of the event loop.
 */
#include "widgets/quickactions/KeyRecorderButton.h"

#include "platform/words/TextUnits.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace tessarine::widgets::quickactions {

namespace {

// Keys that only accompany another one. eventFilter lets them pass, so pressing Ctrl and then S
// records S with Ctrl held and does not stop at Ctrl.
bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

} // namespace

KeyRecorderButton::KeyRecorderButton(QWidget* parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("keyRecorder"));
    setFlat(true);
    // A click leaves the focus where it was; the program-wide filter sees the key wherever the
    // focus is.
    setFocusPolicy(Qt::NoFocus);
    QFont mono = font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    mono.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    setFont(mono);
    // The 8 extra pixels are the 4 above and 4 below that paintEvent keeps free around the text.
    setMinimumHeight(fontMetrics().height() + 8);
}

KeyRecorderButton::~KeyRecorderButton()
{
    stopRecording();
}

void KeyRecorderButton::setKeyText(const QString& text)
{
    m_keyText = text;
    refreshText();
}

void KeyRecorderButton::refreshText()
{
    setText(m_recording ? QStringLiteral("Press keys...") : m_keyText);
    QWidget::update();
}

// Safe to call again while waiting: the flag keeps the filter from being installed twice. Pressed
// again after a key was taken but before the deferred reset, it starts a new wait, which that
// reset leaves alone.
void KeyRecorderButton::startRecording()
{
    m_recording = true;
    if (!m_filterInstalled) {
        qApp->installEventFilter(this);
        m_filterInstalled = true;
    }
    refreshText();
}

void KeyRecorderButton::stopRecording()
{
    if (m_filterInstalled) {
        qApp->removeEventFilter(this);
        m_filterInstalled = false;
    }
    if (m_recording) {
        m_recording = false;
        refreshText();
    }
}

void KeyRecorderButton::hideEvent(QHideEvent* event)
{
    // A wait nobody sees would take a key meant for something else.
    stopRecording();
    QPushButton::hideEvent(event);
}

bool KeyRecorderButton::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_filterInstalled || event->type() != QEvent::KeyPress)
        return QPushButton::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (isModifierKey(key->key()))
        return false;
    // Removed before the signal goes out, so one wait yields at most one key, even if a receiver
    // runs an event loop of its own.
    qApp->removeEventFilter(this);
    m_filterInstalled = false;
    // The flag clears once the key has been dealt with.
    QPointer<KeyRecorderButton> self(this);
    // Receivers of keyRecorded therefore still see isRecording() as true. The check on
    // m_filterInstalled spares a wait that was started again in the meantime.
    QTimer::singleShot(0, this, [self] {
        if (self && !self->m_filterInstalled && self->m_recording) {
            self->m_recording = false;
            self->refreshText();
        }
    });
    // X11 keycodes lie 8 above the evdev ones: 38 becomes 30, the A key. A smaller scan code, such
    // as 0 for an event without one, would wrap around in unsigned arithmetic, so it counts as no
    // key. The wait then ends without a signal.
    const quint32 scanCode = key->nativeScanCode();
    const auto keyCode = scanCode >= platform::kX11KeycodeOffset
                             ? platform::keyCodeForEvdev(scanCode - platform::kX11KeycodeOffset)
                             : std::nullopt;
    if (keyCode) {
        const Qt::KeyboardModifiers mods = key->modifiers();
        // The members are filled by position: key, Meta, Shift, Alt, Control.
        // QuickActionManager::postKeys passes command, shift, option and control in the same
        // order.
        emit keyRecorded(platform::KeyCombination{*keyCode, mods.testFlag(Qt::MetaModifier),
                                                  mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::AltModifier),
                                                  mods.testFlag(Qt::ControlModifier)});
    }
    return true;
}

// Replaces the button's own drawing completely, including any pressed or hover look. The clip
// keeps long text inside the rounded corners.
void KeyRecorderButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_recording ? palette().color(QPalette::Highlight) : palette().color(QPalette::Base);
    fill.setAlphaF(m_recording ? 0.3 : 0.85);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path, fill);
    painter.setClipPath(path);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(rect().adjusted(8, 4, -8, -4), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

} // namespace tessarine::widgets::quickactions

#include "moc_KeyRecorderButton.cpp"
