/*
 * Provides the voice memo strip item, the popover content it opens and the rows listed there. A
 * right click, or a click with no microphone, makes VoiceMemoMenuBarView ask its anchor for a
 * popover holding a VoiceMemoWidgetView, whose rebuildList() creates one VoiceMemoRow for each
 * memo shown. All three send user actions to the shared VoiceMemoManager and redraw from its
 * signals, so the strip and the popover stay in step without knowing each other's state. The
 * manager and the store are held by reference and must outlive the views.
 */
#include "widgets/media/VoiceMemoViews.h"

#include "widgets/media/VoiceMemoSettings.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/words/PlatformWords.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "strip/SymbolView.h"
#include "strip/SymbolButton.h"
#include "widgets/media/PrivacySettings.h"
#include "widgets/media/VoiceMemoManager.h"

#include <QFontDatabase>
#include <QGroupBox>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::media {

namespace {

// One key serves both the test for a settings command and the call that opens it, so the button
// appears only for the pane it will open.
const QString kSoundPane = QStringLiteral("sound");
constexpr int kPulseIntervalMs = 600;

// Rounds to whole pixels and keeps at least 1, because QFont rejects a pixel size of zero or less.
// For example, 13 at scale 1.25 is 16.25 and becomes 16.
QFont pixelFont(double size, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPixelSize(std::max(1, int(std::lround(size))));
    font.setWeight(weight);
    return font;
}

// The colour is worked out from the widget's palette at the time of the call and then stays in
// that widget's own palette.
void makeSecondary(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, strip::secondaryColor(palette));
    widget->setPalette(palette);
}

// The digits keep their width, so a running time does not make its neighbours jump.
QFont monospacedDigits(const QFont& font)
{
    // The font passed in must have been sized in pixels: pixelSize() returns -1 for one sized in
    // points. Only size and weight carry over, the family is the system's fixed one.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(font.pixelSize());
    fixed.setWeight(font.weight());
    return fixed;
}

} // namespace

// Tries the units from small to large and takes the first whose limit is not reached. 90000
// seconds is past the 86400 of a day, so it is divided into 1 whole day and reads "1 day ago".
QString voiceMemoRelativeDate(const QDateTime& date, const QDateTime& now)
{
    const qint64 seconds = date.secsTo(now);
    const qint64 magnitude = std::llabs(seconds);
    auto phrase = [&](qint64 count, const QString& unit) {
        return seconds >= 0 ? QStringLiteral("%1 %2 ago").arg(count).arg(unit)
                            : QStringLiteral("in %1 %2").arg(count).arg(unit);
    };
    if (magnitude < 60)
        return phrase(magnitude, QStringLiteral("sec."));
    if (magnitude < 3600)
        return phrase(magnitude / 60, QStringLiteral("min."));
    if (magnitude < 86400)
        return phrase(magnitude / 3600, QStringLiteral("hr."));
    const qint64 days = magnitude / 86400;
    if (days < 7)
        return phrase(days, days == 1 ? QStringLiteral("day") : QStringLiteral("days"));
    // Weeks cover 7 to 29 days, rounded down: 13 days gives "1 wk. ago" and 29 days gives "4 wk.
    // ago".
    if (days < 30)
        return phrase(days / 7, QStringLiteral("wk."));
    if (days < 365)
        return phrase(days / 30, QStringLiteral("mo."));
    return phrase(days / 365, QStringLiteral("yr."));
}

// The list holder has to be the direct parent, as that is how rows() finds the row again.
VoiceMemoRow::VoiceMemoRow(VoiceMemoManager& manager, const QUuid& id, double durationSeconds,
                           const QDateTime& createdAt, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_id(id)
{
    setObjectName(QStringLiteral("voiceMemoRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    m_play = new strip::SymbolButton(QStringLiteral("play.fill"), 15, this);
    m_play->setObjectName(QStringLiteral("voiceMemoPlay"));
    m_play->setFixedSize(28, 28);
    row->addWidget(m_play);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* duration = new QLabel(formatVoiceMemoDuration(durationSeconds), this);
    duration->setObjectName(QStringLiteral("voiceMemoDuration"));
    duration->setFont(monospacedDigits(pixelFont(13, QFont::Medium)));
    // The age is fixed here and does not tick on; it is worked out anew when rebuildList() makes
    // new rows.
    auto* age = new QLabel(voiceMemoRelativeDate(createdAt, QDateTime::currentDateTimeUtc()), this);
    age->setObjectName(QStringLiteral("voiceMemoAge"));
    age->setFont(pixelFont(11));
    makeSecondary(age);
    text->addWidget(duration);
    text->addWidget(age);
    row->addLayout(text, 1);
    auto* reveal = new strip::SymbolButton(QStringLiteral("folder"), 13, this);
    reveal->setObjectName(QStringLiteral("voiceMemoReveal"));
    reveal->setToolTip(platform::platformWords(QStringLiteral("Show in Finder")));
    reveal->setColor(strip::secondaryColor(palette()));
    auto* remove = new strip::SymbolButton(QStringLiteral("trash"), 13, this);
    remove->setObjectName(QStringLiteral("voiceMemoDelete"));
    remove->setToolTip(QStringLiteral("Delete"));
    remove->setColor(strip::secondaryColor(palette()));
    row->addWidget(reveal);
    row->addWidget(remove);

    connect(m_play, &QAbstractButton::clicked, &m_manager, [this] { m_manager.togglePlayback(m_id); });
    connect(reveal, &QAbstractButton::clicked, &m_manager, [this] { m_manager.revealInFinder(m_id); });
    // Queued: deleting rebuilds the list, this row included.
    connect(remove, &QAbstractButton::clicked, &m_manager, [this] {
        // Runs from the event loop after the click handler has returned. A direct call could
        // delete this row, and the button that is still emitting, in the middle of the signal.
        QMetaObject::invokeMethod(&m_manager, [manager = &m_manager, id = m_id] { manager->deleteMemo(id); },
                                  Qt::QueuedConnection);
    });
    // Rows come and go while the manager lives on; with the row as receiver, Qt drops the
    // connection when the row is deleted.
    connect(&m_manager, &VoiceMemoManager::playingMemoIdChanged, this, &VoiceMemoRow::refresh);
    refresh();
}

// The button shows what the next click will do, so the memo that is playing gets the stop symbol.
void VoiceMemoRow::refresh()
{
    const bool playing = m_manager.playingMemoId() == m_id;
    m_play->setSymbol(playing ? QStringLiteral("stop.fill") : QStringLiteral("play.fill"));
    m_play->setToolTip(playing ? QStringLiteral("Stop") : QStringLiteral("Play"));
}

void VoiceMemoRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(QPalette::WindowText);
    fill.setAlphaF(0.06f);
    QColor border = palette().color(QPalette::WindowText);
    border.setAlphaF(0.08f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    // Pulled in by half the pen's width on each side, otherwise the outer half of the border would
    // be cut off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

// Builds every part once, in one column: microphone notice, record bar, recording bar, error, list
// and empty text. Afterwards refreshBar() only shows and hides them, and the rows alone are
// created again.
VoiceMemoWidgetView::VoiceMemoWidgetView(VoiceMemoManager& manager, settings::WidgetSettingsStore& store,
                                         QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store)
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
    auto* micText = new QLabel(QStringLiteral("No microphone was found. Connect one to record voice memos."),
                               m_microphonePanel);
    micText->setObjectName(QStringLiteral("voiceMemoNoMicrophoneText"));
    micText->setWordWrap(true);
    micText->setFont(pixelFont(13));
    makeSecondary(micText);
    panel->addWidget(micText);
    auto* micButton = new QPushButton(QStringLiteral("Open Sound Settings\u2026"), m_microphonePanel);
    micButton->setObjectName(QStringLiteral("voiceMemoSoundSettingsButton"));
    // Asked once, at construction: where no command opens the sound settings, the notice stands
    // without a button.
    micButton->setVisible(privacySettingsCommand(kSoundPane).has_value());
    connect(micButton, &QPushButton::clicked, this, [] { openPrivacySettings(kSoundPane); });
    panel->addWidget(micButton, 0, Qt::AlignLeft);
    column->addWidget(m_microphonePanel);

    m_idleBar = new QWidget(this);
    auto* idle = new QHBoxLayout(m_idleBar);
    idle->setContentsMargins(0, 0, 0, 0);
    m_record = new QPushButton(QStringLiteral("Record"), m_idleBar);
    m_record->setObjectName(QStringLiteral("voiceMemoRecord"));
    m_record->setIcon(platform::symbolIcon(QStringLiteral("waveform")));
    m_record->setDefault(true);
    idle->addWidget(m_record);
    idle->addStretch(1);
    column->addWidget(m_idleBar);
    connect(m_record, &QPushButton::clicked, &m_manager, [this] { m_manager.requestPermissionAndRecord(); });

    m_recordingBar = new QWidget(this);
    auto* recording = new QHBoxLayout(m_recordingBar);
    recording->setContentsMargins(0, 0, 0, 0);
    recording->setSpacing(10);
    auto* dot = new QLabel(m_recordingBar);
    dot->setFixedSize(8, 8);
    // A radius of 4 is half the fixed side of 8, which turns the square label into a round dot.
    dot->setStyleSheet(QStringLiteral("background: rgba(255, 59, 48, 0.9); border-radius: 4px;"));
    m_elapsed = new QLabel(m_recordingBar);
    m_elapsed->setObjectName(QStringLiteral("voiceMemoElapsed"));
    m_elapsed->setFont(monospacedDigits(pixelFont(13)));
    auto* inner = new QHBoxLayout;
    inner->setSpacing(6);
    inner->addWidget(dot);
    inner->addWidget(m_elapsed);
    recording->addLayout(inner);
    recording->addSpacing(8);
    recording->addStretch(1);
    m_stop = new QPushButton(QStringLiteral("Stop & save"), m_recordingBar);
    m_stop->setObjectName(QStringLiteral("voiceMemoStop"));
    m_stop->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), m_recordingBar);
    cancel->setObjectName(QStringLiteral("voiceMemoCancel"));
    recording->addWidget(m_stop);
    recording->addWidget(cancel);
    column->addWidget(m_recordingBar);
    connect(m_stop, &QPushButton::clicked, &m_manager, [this] { m_manager.stopAndSave(); });
    connect(cancel, &QPushButton::clicked, &m_manager, [this] { m_manager.cancelRecording(); });

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("voiceMemoError"));
    // Plain text keeps QLabel from reading anything in the message as markup.
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(pixelFont(11));
    makeSecondary(m_error);
    column->addWidget(m_error);

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The holder takes the viewport's width and grows with its rows; past the maximum height of
    // 220 pixels the list scrolls.
    m_scroll->setWidgetResizable(true);
    m_scroll->setMaximumHeight(220);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* listHolder = new QWidget(m_scroll);
    listHolder->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_list = new QVBoxLayout(listHolder);
    m_list->setContentsMargins(0, 2, 0, 2);
    m_list->setSpacing(6);
    // The scroll area takes ownership of the holder. Its layout is already set by now, as
    // QScrollArea needs in order to size and show the content.
    m_scroll->setWidget(listHolder);
    column->addWidget(m_scroll);

    m_empty = new QLabel(QStringLiteral("No voice memos yet"), this);
    m_empty->setObjectName(QStringLiteral("voiceMemoEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setFont(pixelFont(13));
    m_empty->setContentsMargins(0, 8, 0, 8);
    makeSecondary(m_empty);
    column->addWidget(m_empty);
    column->addStretch(1);

    // Only a change of the memos or of the limit rebuilds the rows. Elapsed time arrives often
    // during a recording, so it goes to refreshBar() and leaves the rows alone.
    connect(&m_manager, &VoiceMemoManager::memosChanged, this, &VoiceMemoWidgetView::rebuildList);
    connect(&m_manager, &VoiceMemoManager::isRecordingChanged, this, &VoiceMemoWidgetView::refreshBar);
    connect(&m_manager, &VoiceMemoManager::recordingElapsedChanged, this, &VoiceMemoWidgetView::refreshBar);
    connect(&m_manager, &VoiceMemoManager::recordingErrorChanged, this, &VoiceMemoWidgetView::refreshBar);
    connect(&m_manager, &VoiceMemoManager::microphoneAvailabilityChanged, this, &VoiceMemoWidgetView::refreshBar);
    voiceMemoSettings::maxCount.onChange(m_store, this, [this] { rebuildList(); });
    // Ends in refreshBar(), so this one call sets the first state of both the list and the bars.
    rebuildList();
}

// Children are found in the order they were added, so the result follows the list from top to
// bottom. The search stops at direct children of the holder.
QList<VoiceMemoRow*> VoiceMemoWidgetView::rows() const
{
    return m_scroll->widget()->findChildren<VoiceMemoRow*>(QString(), Qt::FindDirectChildrenOnly);
}

// The list caps what is shown, while this asks the manager to trim what is kept each time the view
// appears. The bars are refreshed afterwards because trimming may have removed memos.
void VoiceMemoWidgetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_manager.trimToMaxCount();
    refreshBar();
}

// A default button answers Return by itself only inside a QDialog, so the view handles the key
// without relying on one. Both the main Return key and the keypad's Enter count; with no recording
// running they go on to the base class.
void VoiceMemoWidgetView::keyPressEvent(QKeyEvent* event)
{
    // Return stops and saves a running recording, as the bar's default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_manager.isRecording()) {
        m_manager.stopAndSave();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Rows are deleted at once and not with deleteLater(), so rows() never returns old and new ones
// together. This must therefore not run from within a row's own click signal.
void VoiceMemoWidgetView::rebuildList()
{
    for (VoiceMemoRow* row : rows())
        delete row;
    const QList<VoiceMemoItem> memos = m_manager.memos();
    // A negative limit counts as 0 and lists nothing. With 30 memos and a limit of 20, indexes 0
    // to 19 of the manager's order get a row.
    const qint64 shown = std::max<qint64>(0, voiceMemoSettings::maxCount.get(m_store));
    for (qsizetype i = 0; i < memos.size() && i < shown; ++i) {
        const VoiceMemoItem& memo = memos.at(i);
        m_list->addWidget(new VoiceMemoRow(m_manager, memo.id, memo.durationSeconds, memo.createdAt,
                                           m_scroll->widget()));
    }
    refreshBar();
}

// Sets every visibility from three facts: whether a recording runs, whether there are memos and
// whether a microphone is present. It keeps no state, so repeated calls do no harm.
void VoiceMemoWidgetView::refreshBar()
{
    const bool recording = m_manager.isRecording();
    const bool hasMemos = !m_manager.memos().isEmpty();
    const bool hasMicrophone = m_manager.microphoneGranted();
    m_microphonePanel->setVisible(!hasMicrophone);
    // Without a microphone the record bar stays in place with its button disabled, under the
    // notice that gives the reason.
    m_record->setEnabled(hasMicrophone);
    m_idleBar->setVisible(!recording);
    m_recordingBar->setVisible(recording);
    m_elapsed->setText(formatVoiceMemoDuration(m_manager.recordingElapsed()));
    m_error->setText(m_manager.recordingError());
    // An error left from an earlier attempt is hidden while a recording runs.
    m_error->setVisible(!recording && !m_manager.recordingError().isEmpty());
    m_scroll->setVisible(hasMemos);
    // During a first recording neither the list nor this text shows, since a memo is on its way.
    m_empty->setVisible(!hasMemos && !recording);
}

// Connects the item to the manager before the first refresh(), which fills in the sizes, colours
// and texts that are not set here.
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
    m_elapsed = new QLabel(this);
    m_elapsed->setObjectName(QStringLiteral("voiceMemoElapsed"));
    row->addWidget(m_waveform);
    row->addWidget(m_elapsed);
    // Stopping is tested before the microphone, so a recording can be ended after the device is
    // unplugged. The popover is toggled only when closed, because a toggle would otherwise close
    // the explanation that is already open.
    connect(m_waveform, &QAbstractButton::clicked, &m_manager, [this] {
        if (m_manager.isRecording()) {
            m_manager.stopAndSave();
        } else if (!m_manager.microphoneGranted()) {
            // Nothing to record from: the popover says why instead of the click doing nothing.
            if (!m_showPopover)
                toggleRightClickPopover();
        } else {
            m_manager.requestPermissionAndRecord();
        }
    });
    connect(&m_manager, &VoiceMemoManager::microphoneAvailabilityChanged, this, &VoiceMemoMenuBarView::refresh);
    m_pulse.setInterval(kPulseIntervalMs);
    // Each tick swaps the bright and dim phases and leaves the drawing to refresh(), which also
    // stops the timer once recording ends.
    connect(&m_pulse, &QTimer::timeout, this, [this] {
        m_pulseDim = !m_pulseDim;
        refresh();
    });
    m_anchor = new strip::PopoverAnchor(this, strip::PopoverAnchor::Options{QSize(300, 320), false, false, std::nullopt});
    auto* overlay = new strip::MenuBarRightClickOverlay(this);
    overlay->setOnRightClick([this] { toggleRightClickPopover(); });
    m_overlay = overlay;

    connect(&m_manager, &VoiceMemoManager::isRecordingChanged, this, &VoiceMemoMenuBarView::refresh);
    connect(&m_manager, &VoiceMemoManager::recordingElapsedChanged, this, &VoiceMemoMenuBarView::refresh);
    connect(&m_store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this,
            &VoiceMemoMenuBarView::refresh);
    refresh();
}

// Redraws the whole item from the manager and the store. It also runs on each pulse tick, so it
// must stay cheap and must not start anything twice.
void VoiceMemoMenuBarView::refresh()
{
    const double s = m_preview ? 1.0 : m_store.tessarineMenuBarScale();
    const bool recording = m_manager.isRecording();
    m_waveform->setPixelSize(17 * s);
    // Only an idle timer is started, since start() on a running one would set its 600 ms back to
    // the beginning.
    if (recording && !m_pulse.isActive())
        m_pulse.start();
    if (!recording) {
        m_pulse.stop();
        // The next recording then begins in the bright phase, whichever phase the last one ended
        // in.
        m_pulseDim = false;
    }
    m_waveform->setColor(recording ? QColor(255, 59, 48, m_pulseDim ? 115 : 255) : QColor());
    m_waveform->setToolTip(recording                          ? QStringLiteral("Stop and save")
                           : m_manager.microphoneGranted() ? QStringLiteral("Record voice memo")
                                                           : QStringLiteral("No microphone was found"));
    m_elapsed->setVisible(recording);
    m_elapsed->setFont(monospacedDigits(pixelFont(13 * s)));
    m_elapsed->setText(formatVoiceMemoElapsedCompact(m_manager.recordingElapsed()));
    // The item's width changes as the time appears and disappears, so it resizes itself and tells
    // the surrounding layout. The overlay follows last, as it copies the final rectangle.
    adjustSize();
    updateGeometry();
    m_overlay->setGeometry(rect());
    m_overlay->raise();
}

// Flips the wanted state first, as updatePopover() reads it to decide between opening and closing.
void VoiceMemoMenuBarView::toggleRightClickPopover()
{
    m_showPopover = !m_showPopover;
    updatePopover();
}

// The anchor gets a factory and not a finished view, so the content is built by calling it. The
// other callback keeps m_showPopover in step when the anchor reports a close.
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
