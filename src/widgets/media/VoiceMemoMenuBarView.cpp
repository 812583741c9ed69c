/*
 * Runs a strip item that starts and stops voice memos and shows the time or a warning beside its
 * button. The manager owns the recording state: a click goes to it, and its change signals come
 * back to refresh(), which sets every part of the item from the current values. While the pointer
 * is over the item the microphone is held ready, and m_holdingMicrophone pairs that hold with one
 * release, on leave or on destruction. m_showPopover is the wanted popover state, which
 * updatePopover() hands to the anchor.
 */
#include "widgets/media/VoiceMemoMenuBarView.h"

#include "platform/words/PlainText.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "strip/MenuBarTimeText.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "strip/StripItemChrome.h"
#include "strip/SymbolButton.h"
#include "strip/SymbolView.h"
#include "widgets/media/MediaViewKit.h"
#include "widgets/media/VoiceMemoManager.h"
#include "widgets/media/VoiceMemoWidgetView.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::media {

namespace {

// Length of one phase of the pulse, so a full cycle from bright to dim and back takes 1200 ms.
constexpr int kPulseIntervalMs = 600;

} // namespace

VoiceMemoMenuBarView::VoiceMemoMenuBarView(VoiceMemoManager& manager, settings::WidgetSettingsStore& store,
                                           bool configureMenuBarPreview, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store), m_preview(configureMenuBarPreview)
{
    setObjectName(QStringLiteral("voiceMemoMenuBarView"));
    setToolTip(QStringLiteral(
        "Click the waveform to record or stop. Right-click anywhere on this widget for the voice memo list."));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_waveform = new strip::SymbolButton(QStringLiteral("waveform"), 17, this);
    m_waveform->setObjectName(QStringLiteral("voiceMemoWaveform"));
    // The time while recording and the warning after a failure share one slot that keeps its width in
    // every state: the strip centres its row, so an item that grew when recording starts would move the
    // waveform from under the pointer that clicks it again to stop.
    m_slot = new QWidget(this);
    m_slot->setObjectName(QStringLiteral("voiceMemoStatusSlot"));
    auto* slot = new QHBoxLayout(m_slot);
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(0);
    m_elapsed = new QLabel(m_slot);
    m_elapsed->setTextFormat(Qt::PlainText);
    m_elapsed->setObjectName(QStringLiteral("voiceMemoElapsed"));
    m_warning = new QLabel(m_slot);
    m_warning->setObjectName(QStringLiteral("voiceMemoWarning"));
    slot->addWidget(m_elapsed);
    slot->addWidget(m_warning);
    slot->addStretch(1);
    row->addWidget(m_waveform);
    row->addWidget(m_slot);
    auto* presses = new VoiceMemoPressWatch(this);
    presses->watch(m_waveform);
    // QAbstractButton emits clicked on release, so the press watch supplies the time that both
    // start and stop pass on. The recording test comes first: a running memo can be stopped even
    // if the microphone has gone since.
    connect(m_waveform, &QAbstractButton::clicked, &m_manager, [this, presses] {
        const VoiceMemoPressTime pressedAt = presses->take();
        if (m_manager.isRecording()) {
            m_manager.stopAndSave(pressedAt);
        } else if (!m_manager.microphoneGranted()) {
            // Nothing to record from: the popover says why instead of the click doing nothing.
            if (!m_showPopover)
                toggleRightClickPopover();
        } else {
            m_manager.requestPermissionAndRecord(pressedAt);
        }
    });
    connect(&m_manager, &VoiceMemoManager::microphoneAvailabilityChanged, this, &VoiceMemoMenuBarView::refresh);
    m_pulse.setInterval(kPulseIntervalMs);
    connect(&m_pulse, &QTimer::timeout, this, [this] {
        m_pulseDim = !m_pulseDim;
        refresh();
    });
    m_anchor =
        new strip::PopoverAnchor(this, strip::PopoverAnchor::Options{QSize(300, 320), false, false, std::nullopt});
    auto* overlay = new strip::MenuBarRightClickOverlay(this);
    overlay->setOnRightClick([this] { toggleRightClickPopover(); });
    m_overlay = overlay;

    connect(&m_manager, &VoiceMemoManager::isRecordingChanged, this, &VoiceMemoMenuBarView::refresh);
    connect(&m_manager, &VoiceMemoManager::recordingElapsedChanged, this, &VoiceMemoMenuBarView::refresh);
    connect(&m_manager, &VoiceMemoManager::recordingErrorChanged, this, &VoiceMemoMenuBarView::refresh);
    connect(&m_store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this,
            &VoiceMemoMenuBarView::refresh);
    // Has to come last, because refresh() uses m_overlay and the labels, which have no value until
    // the lines above have run.
    refresh();
}

// The item can go while the pointer is still on it, with no leave event to give the hold back. The
// manager must outlive the view for this call.
VoiceMemoMenuBarView::~VoiceMemoMenuBarView()
{
    if (m_holdingMicrophone)
        m_manager.releaseMicrophoneReady();
}

// Works from the manager's present values alone, so any signal may call it, in any order and as
// often as it likes.
void VoiceMemoMenuBarView::refresh()
{
    // A preview ignores the user's scale. At 1.5 the waveform is set to 25.5 pixels, in a preview
    // to 17.
    const double s = m_preview ? 1.0 : m_store.tessarineMenuBarScale();
    const bool recording = m_manager.isRecording();
    m_waveform->setPixelSize(17 * s);
    // Starting a running QTimer begins its interval again, so without the check frequent
    // elapsed-time updates could keep the pulse from ever firing.
    if (recording && !m_pulse.isActive())
        m_pulse.start();
    if (!recording) {
        m_pulse.stop();
        m_pulseDim = false;
    }
    // Alpha 115 of 255 makes the dim phase about 45 percent opaque.
    m_waveform->setColor(recording ? QColor(255, 59, 48, m_pulseDim ? 115 : 255) : QColor());
    m_waveform->setToolTip(recording                       ? QStringLiteral("Stop and save")
                           : m_manager.microphoneGranted() ? QStringLiteral("Record voice memo")
                                                           : QStringLiteral("No microphone was found"));
    m_elapsed->setVisible(recording);
    m_elapsed->setFont(monospacedDigits(pixelSizedFont(13 * s)));
    const QString elapsed = formatVoiceMemoElapsedCompact(m_manager.recordingElapsed());
    m_elapsed->setText(elapsed);
    // Room for an hour and a half of minutes from the start; a longer memo widens the slot once.
    const QFontMetrics digits(m_elapsed->font());
    // Measured even while the time is hidden, so the slot has its width before a recording starts.
    const int timeWidth = std::max(digits.horizontalAdvance(strip::menuBarTimeTemplate(elapsed)),
                                   digits.horizontalAdvance(QStringLiteral("88:88")));
    // The warning symbol sets a second lower bound: at scale 1.25 it needs 16.25 pixels, rounded
    // to 16.
    m_slot->setFixedWidth(std::max(timeWidth, int(std::lround(13 * s))));
    // A memo that could not start or be saved stays said on the item until the next one starts.
    const QString error = m_manager.recordingError();
    // The time needs a running recording and the warning needs none, so the two never fill the
    // slot together.
    const bool failed = !recording && !error.isEmpty();
    m_warning->setVisible(failed);
    m_warning->setToolTip(platform::plainToolTip(error));
    // The label shows just a picture, so the message is also given as text for screen readers.
    m_warning->setAccessibleName(error);
    if (failed) {
        const QColor primary = palette().color(QPalette::WindowText);
        platform::setSymbolPixmap(m_warning, QStringLiteral("exclamationmark.triangle.fill"), int(std::lround(13 * s)),
                                  strip::readableStripAccent(QColor(255, 149, 0), primary), devicePixelRatioF());
    }
    adjustSize();
    updateGeometry();
    // The overlay is in no layout, so it is sized by hand once adjustSize() has settled the item,
    // then raised above the children.
    m_overlay->setGeometry(rect());
    m_overlay->raise();
}

// A preview never holds the microphone, and the flag keeps repeated enter events to one hold.
void VoiceMemoMenuBarView::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // A press is likely now: the microphone opens, so the memo starts the moment it comes.
    if (!m_preview && !m_holdingMicrophone && m_manager.microphoneGranted()) {
        m_holdingMicrophone = true;
        m_manager.holdMicrophoneReady();
    }
}

// Tests the flag and not whether a microphone is present, so a hold is given back even if the
// device was unplugged meanwhile.
void VoiceMemoMenuBarView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    if (m_holdingMicrophone) {
        m_holdingMicrophone = false;
        m_manager.releaseMicrophoneReady();
    }
}

void VoiceMemoMenuBarView::toggleRightClickPopover()
{
    m_showPopover = !m_showPopover;
    updatePopover();
}

// The first callback lets the anchor clear the flag; if it stayed true after a close, the next
// right click would flip it to false and open nothing. The second builds the popover's content.
void VoiceMemoMenuBarView::updatePopover()
{
    m_anchor->updatePopover(
        m_showPopover, [this] { m_showPopover = false; },
        [this] { return new VoiceMemoWidgetView(m_manager, m_store); });
}

strip::StripPopover* VoiceMemoMenuBarView::popover() const
{
    return m_anchor->popover();
}

} // namespace tessarine::widgets::media

#include "moc_VoiceMemoMenuBarView.cpp"
