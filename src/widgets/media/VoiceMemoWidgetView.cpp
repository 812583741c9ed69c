/*
 * Builds the voice memo popover and keeps it in step with the VoiceMemoManager, which supplies the
 * memos, the recording state and the error text. The constructor makes both bars, the error line,
 * the list and the empty label once; later changes only show, hide or refill them. rebuildList
 * remakes the rows and ends in refreshBar, which reads the manager afresh. Clicks go the other
 * way, as calls on the manager, and the view changes when its signals come back. While shown, the
 * view holds the microphone ready, and m_holdingMicrophone pairs that hold with one release.
 */
#include "widgets/media/VoiceMemoWidgetView.h"

#include "platform/symbols/SymbolRenderings.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "strip/SymbolButton.h"
#include "strip/SymbolView.h"
#include "strip/TextStyle.h"
#include "widgets/media/MediaViewKit.h"
#include "widgets/media/PrivacySettings.h"
#include "widgets/media/VoiceMemoManager.h"
#include "widgets/media/VoiceMemoRow.h"
#include "widgets/media/VoiceMemoSettings.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::media {

namespace {

// One name serves both the check for whether the button can be offered and the click that opens
// the pane, so the two can't drift apart.
const QString kSoundPane = QStringLiteral("sound");

} // namespace

// Hands out the remembered press once and forgets it. Without the reset, a click with no press of
// its own, such as one made by QPushButton::click(), would be given the time of an older press.
VoiceMemoPressTime VoiceMemoPressWatch::take()
{
    const VoiceMemoPressTime pressed = m_pressed.value_or(std::chrono::steady_clock::now());
    m_pressed.reset();
    return pressed;
}

// Sees each event before the button does and only notes the time. A newer press overwrites an
// older one, so take() gets the latest.
bool VoiceMemoPressWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Only the left button clicks a push button, so the others leave the remembered time
        // alone.
        if (mouse->button() == Qt::LeftButton)
            m_pressed = voiceMemoPressTime(mouse->timestamp());
    } else if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A held key sends repeated presses; counting them would move the time on from the moment
        // the key went down.
        if (!key->isAutoRepeat())
            m_pressed = voiceMemoPressTime(key->timestamp());
    }
    // The base filter returns false, so the press still reaches the button and the click follows
    // as usual.
    return QObject::eventFilter(watched, event);
}

// refreshBar touches widgets from every section built here, so the signals are connected and the
// first rebuildList runs only after the last of them exists.
VoiceMemoWidgetView::VoiceMemoWidgetView(VoiceMemoManager& manager, settings::WidgetSettingsStore& store,
                                         QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store), m_presses(new VoiceMemoPressWatch(this))
{
    setObjectName(QStringLiteral("voiceMemoWidgetView"));
    setMinimumSize(280, 140);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);

    m_microphonePanel = new QWidget(this);
    m_microphonePanel->setObjectName(QStringLiteral("voiceMemoMicrophoneOff"));
    auto* panel = new QVBoxLayout(m_microphonePanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->setSpacing(8);
    // There is no microphone permission to grant here: without an input device there is nothing to
    // record from, and the panel says so until one is plugged in.
    auto* micText =
        new QLabel(QStringLiteral("No microphone was found. Connect one to record voice memos."), m_microphonePanel);
    micText->setObjectName(QStringLiteral("voiceMemoNoMicrophoneText"));
    micText->setWordWrap(true);
    micText->setFont(strip::textStyleFont(strip::TextStyle::body));
    makeSecondary(micText);
    panel->addWidget(micText);
    auto* micButton = new QPushButton(QStringLiteral("Open Sound Settings\u2026"), m_microphonePanel);
    micButton->setObjectName(QStringLiteral("voiceMemoSoundSettingsButton"));
    // Where privacySettingsCommand has no command for the pane, the button stays hidden and the
    // text stands alone.
    micButton->setVisible(privacySettingsCommand(kSoundPane).has_value());
    connect(micButton, &QPushButton::clicked, this, [] { openPrivacySettings(kSoundPane); });
    panel->addWidget(micButton, 0, Qt::AlignLeft);
    column->addWidget(m_microphonePanel);

    m_idleBar = new QWidget(this);
    auto* idle = new QHBoxLayout(m_idleBar);
    idle->setContentsMargins(0, 0, 0, 0);
    m_record = new QPushButton(QStringLiteral("Record"), m_idleBar);
    m_record->setObjectName(QStringLiteral("voiceMemoRecord"));
    platform::setSymbolIcon(m_record, QStringLiteral("waveform"), m_record->iconSize().width());
    m_record->setDefault(true);
    idle->addWidget(m_record);
    idle->addStretch(1);
    column->addWidget(m_idleBar);
    // Record and Stop share one watch. Each click takes its press out of it, so the press that
    // started a memo is gone before the one that stops it arrives.
    m_presses->watch(m_record);
    connect(m_record, &QPushButton::clicked, &m_manager,
            [this] { m_manager.requestPermissionAndRecord(m_presses->take()); });

    m_recordingBar = new QWidget(this);
    auto* recording = new QHBoxLayout(m_recordingBar);
    recording->setContentsMargins(0, 0, 0, 0);
    recording->setSpacing(10);
    // A corner radius of 4, half the 8-pixel side, turns the square label into a round dot.
    auto* dot = new QLabel(m_recordingBar);
    dot->setFixedSize(8, 8);
    dot->setStyleSheet(QStringLiteral("background: rgba(255, 59, 48, 0.9); border-radius: 4px;"));
    m_elapsed = new QLabel(m_recordingBar);
    m_elapsed->setTextFormat(Qt::PlainText);
    m_elapsed->setObjectName(QStringLiteral("voiceMemoElapsed"));
    m_elapsed->setFont(monospacedDigits(strip::textStyleFont(strip::TextStyle::body)));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), m_recordingBar);
    cancel->setObjectName(QStringLiteral("voiceMemoCancel"));
    // Stop & save takes Record's place and width: the click that started the memo, made again where it
    // was, stops it.
    // "&&": a lone "&" would mark the space after it as a shortcut and vanish from the words.
    m_stop = new QPushButton(QStringLiteral("Stop && save"), m_recordingBar);
    m_stop->setObjectName(QStringLiteral("voiceMemoStop"));
    m_stop->setDefault(true);
    // The wider hint becomes the minimum for both: with hints of 80 and 110, each button is at
    // least 110 wide. Both bars have zero margins and put this button first, so the left edges
    // match too.
    const int startStopWidth = std::max(m_record->sizeHint().width(), m_stop->sizeHint().width());
    m_record->setMinimumWidth(startStopWidth);
    m_stop->setMinimumWidth(startStopWidth);
    auto* inner = new QHBoxLayout;
    inner->setSpacing(6);
    inner->addWidget(dot);
    inner->addWidget(m_elapsed);
    recording->addWidget(m_stop);
    recording->addLayout(inner);
    recording->addStretch(1);
    recording->addWidget(cancel);
    column->addWidget(m_recordingBar);
    m_presses->watch(m_stop);
    connect(m_stop, &QPushButton::clicked, &m_manager, [this] { m_manager.stopAndSave(m_presses->take()); });
    connect(cancel, &QPushButton::clicked, &m_manager, [this] { m_manager.cancelRecording(); });

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("voiceMemoError"));
    // The text comes from the manager at run time; as plain text, any "<" in it is shown and not
    // read as markup.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(strip::textStyleFont(strip::TextStyle::subheadline));
    makeSecondary(m_error);
    column->addWidget(m_error);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setMaximumHeight(220);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* listHolder = new QWidget(m_scroll);
    listHolder->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QVBoxLayout(listHolder);
    m_list->setContentsMargins(0, 2, 0, 2);
    m_list->setSpacing(6);
    // The holder must already have its layout when it is handed to the scroll area, or its
    // contents would not be sized and shown properly.
    m_scroll->setWidget(listHolder);
    column->addWidget(m_scroll);

    m_empty = new QLabel(QStringLiteral("No voice memos yet"), this);
    m_empty->setObjectName(QStringLiteral("voiceMemoEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(strip::textStyleFont(strip::TextStyle::body));
    m_empty->setContentsMargins(0, 8, 0, 8);
    makeSecondary(m_empty);
    column->addWidget(m_empty);
    column->addStretch(1);

    connect(&m_manager, &VoiceMemoManager::memosChanged, this, &VoiceMemoWidgetView::rebuildList);
    connect(&m_manager, &VoiceMemoManager::isRecordingChanged, this, &VoiceMemoWidgetView::refreshBar);
    connect(&m_manager, &VoiceMemoManager::recordingElapsedChanged, this, &VoiceMemoWidgetView::refreshBar);
    connect(&m_manager, &VoiceMemoManager::recordingErrorChanged, this, &VoiceMemoWidgetView::refreshBar);
    connect(&m_manager, &VoiceMemoManager::microphoneAvailabilityChanged, this, &VoiceMemoWidgetView::refreshBar);
    // A new limit changes how many rows are shown even when the memos stay the same, so it needs
    // its own trigger beside memosChanged.
    voiceMemoSettings::maxCount.onChange(m_store, this, [this] { rebuildList(); });
    rebuildList();
}

// Looks only at direct children of the list holder, so a widget nested inside a row is not
// searched. The rows come in the order rebuildList made them.
QList<VoiceMemoRow*> VoiceMemoWidgetView::rows() const
{
    return m_scroll->widget()->findChildren<VoiceMemoRow*>(QString(), Qt::FindDirectChildrenOnly);
}

// Covers a view destroyed while it still holds the microphone: once ~QWidget runs, this class's
// hideEvent can no longer be called. After an ordinary hide the flag is already false, so nothing
// is released twice.
VoiceMemoWidgetView::~VoiceMemoWidgetView()
{
    if (m_holdingMicrophone)
        m_manager.releaseMicrophoneReady();
}

void VoiceMemoWidgetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs before refreshBar, so any change it makes to the memos is already counted when the list
    // and the empty label are shown or hidden.
    m_manager.trimToMaxCount();
    refreshBar();
    // Record is a click away while the list is open: the microphone opens, so the memo starts the moment
    // it is pressed.
    if (!m_holdingMicrophone) {
        // A second show event with no hide in between finds the flag set and adds no second hold.
        m_holdingMicrophone = true;
        m_manager.holdMicrophoneReady();
    }
}

void VoiceMemoWidgetView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_holdingMicrophone) {
        m_holdingMicrophone = false;
        m_manager.releaseMicrophoneReady();
    }
}

// Gets the keys that the focused child left unhandled. Such a press need not pass through a
// watched button, so its time is read from the event itself and not from m_presses. With no
// recording running, Return goes on to QWidget like any other key.
void VoiceMemoWidgetView::keyPressEvent(QKeyEvent* event)
{
    // Return stops and saves a running recording, as the bar's default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_manager.isRecording()) {
        m_manager.stopAndSave(voiceMemoPressTime(event->timestamp()));
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Replaces all rows instead of matching old ones to new. The old ones are deleted at once, not
// later, so rows() never mixes the two sets; it returns a separate list, so deleting rows does not
// disturb the loop.
void VoiceMemoWidgetView::rebuildList()
{
    for (VoiceMemoRow* row : rows())
        delete row;
    const QList<VoiceMemoItem> memos = m_manager.memos();
    // A negative setting counts as zero. With 5 memos, a limit of 3 shows the first three, and a
    // limit of -1 shows none.
    const qint64 shown = std::max<qint64>(0, voiceMemoSettings::maxCount.get(m_store));
    for (qsizetype i = 0; i < memos.size() && i < shown; ++i) {
        const VoiceMemoItem& memo = memos.at(i);
        m_list->addWidget(
            new VoiceMemoRow(m_manager, memo.id, memo.durationSeconds, memo.createdAt, m_scroll->widget()));
    }
    refreshBar();
}

// Works out the whole state from the manager each time, so it can be called by any signal, in any
// order and repeatedly. For example, recording the first memo gives recording true and hasMemos
// false: the recording bar shows, while the idle bar, the list and the empty label are hidden.
void VoiceMemoWidgetView::refreshBar()
{
    const bool recording = m_manager.isRecording();
    const bool hasMemos = !m_manager.memos().isEmpty();
    const bool hasMicrophone = m_manager.microphoneGranted();
    m_microphonePanel->setVisible(!hasMicrophone);
    m_record->setEnabled(hasMicrophone);
    m_idleBar->setVisible(!recording);
    m_recordingBar->setVisible(recording);
    m_elapsed->setText(formatVoiceMemoDuration(m_manager.recordingElapsed()));
    m_error->setText(m_manager.recordingError());
    // An earlier error is hidden while a recording runs, and an empty text takes no space in the
    // column.
    m_error->setVisible(!recording && !m_manager.recordingError().isEmpty());
    m_scroll->setVisible(hasMemos);
    m_empty->setVisible(!hasMemos && !recording);
}

} // namespace tessarine::widgets::media

#include "moc_VoiceMemoWidgetView.cpp"
