/*
 * Keeps a list of recorded voice memos in the preferences, one .m4a file per listed id, and drives
 * one recorder and one player through callbacks given at construction. A record press takes the
 * prepared recorder or makes a new one. A stop moves that recorder to m_finishing, and its queued
 * finished signal leads to reading the file's headers and then to keepOrDiscard(), which lists the
 * memo or removes the file. List changes go through setMemos(), which saves before it signals. The
 * state lives on the manager's thread; a worker gets just a path and hands its result back.
 */
#include "widgets/media/VoiceMemoManager.h"

#include "widgets/media/VoiceMemoFile.h"
#include "widgets/media/VoiceMemoSettings.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/paths/OwnedFiles.h"
#include "platform/work/WorkerPool.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/TessarineNotificationManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QEventLoop>
#include <QFileInfo>
#include <QLoggingCategory>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

Q_LOGGING_CATEGORY(lcVoiceMemo, "tessarine.voicememo", QtInfoMsg)

namespace tessarine::widgets::media {

// QJsonObject sorts its keys, so the order wanted in the manifest is carried in a list of pairs
// instead. save() encodes from this list, and toJson() is built on it so that the two agree on
// names and values.
QList<std::pair<QString, QJsonValue>> VoiceMemoItem::orderedFields() const
{
    return {{QStringLiteral("id"), platform::uuidText(id)},
            {QStringLiteral("createdAt"), platform::referenceSeconds(createdAt)},
            {QStringLiteral("durationSeconds"), durationSeconds}};
}

QJsonObject VoiceMemoItem::toJson() const
{
    QJsonObject object;
    for (const auto& [key, value] : orderedFields())
        object.insert(key, value);
    return object;
}

std::optional<VoiceMemoItem> VoiceMemoItem::fromJson(const QJsonObject& object)
{
    // The reader collects problems as fields are read, so one ok() check after the three reads
    // decides for the whole record.
    platform::RecordReader reader(object);
    VoiceMemoItem item;
    // The id names a file the program deletes, so only a real UUID is accepted.
    item.id = reader.requiredUuid(QStringLiteral("id"));
    item.createdAt = reader.requiredDate(QStringLiteral("createdAt"));
    item.durationSeconds = reader.requiredNumber(QStringLiteral("durationSeconds"));
    if (!reader.ok())
        return std::nullopt;
    return item;
}

namespace {

// The whole seconds, or none for a value a hand-edited list could hold that has no sensible text.
std::optional<qint64> wholeSeconds(double seconds)
{
    // NaN and infinity have no whole number to convert to, and converting them to an integer is
    // undefined.
    if (!std::isfinite(seconds))
        return std::nullopt;
    // The bound sits just inside the 64-bit limit of about 9.223e18, since converting a larger
    // double to qint64 is undefined. The check must come before the cast.
    const double floored = std::floor(seconds);
    if (floored >= 9.2e18 || floored <= -9.2e18)
        return std::nullopt;
    // Floor rounds away from zero below it: -0.5 becomes -1, and is then raised to 0.
    return std::max<qint64>(qint64(floored), 0);
}

} // namespace

QString formatVoiceMemoDuration(double seconds)
{
    const qint64 t = wholeSeconds(seconds).value_or(0);
    // Under an hour: 75.9 is floored to 75 and reads 1:15; 5 reads 0:05, as the seconds are padded
    // to two digits.
    if (t < 3600)
        return QStringLiteral("%1:%2").arg(t / 60).arg(t % 60, 2, 10, QLatin1Char('0'));
    // From an hour on the minutes are taken modulo 60 and padded too: 3725 gives 1, 62 % 60 = 2
    // and 5, so 1:02:05.
    return QStringLiteral("%1:%2:%3")
        .arg(t / 3600)
        .arg((t / 60) % 60, 2, 10, QLatin1Char('0'))
        .arg(t % 60, 2, 10, QLatin1Char('0'));
}

VoiceMemoPressTime voiceMemoPressTime(quint64 timestampMs, VoiceMemoPressTime now)
{
    // A press is honoured this far back at most (the open microphone keeps about as much), and an event
    // stamped a little ahead of the clock read here is one read at a coarser tick.
    constexpr qint64 kOldestMs = 2000;
    constexpr qint64 kAheadMs = 50;
    const auto nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    // Both clocks are cut to 32 bits and subtracted unsigned, so a wrap between press and handling
    // does no harm. A stamp of 4294967290 with a clock whose low bits read 10 gives 16 ms. Reading
    // the difference as signed turns a stamp slightly ahead into a small negative age.
    const auto ageMs = qint64(qint32(quint32(quint64(nowMs)) - quint32(timestampMs)));
    if (ageMs < -kAheadMs || ageMs > kOldestMs)
        return now;
    // An age from -50 to -1 counts as 0, so the result is not later than `now`; an age of 120
    // gives 120 ms before it.
    return now - std::chrono::milliseconds(std::max<qint64>(ageMs, 0));
}

QString formatVoiceMemoElapsedCompact(double seconds)
{
    // No hours here: 3725 seconds read 62:05, where formatVoiceMemoDuration() gives 1:02:05.
    const qint64 t = wholeSeconds(seconds).value_or(0);
    return QStringLiteral("%1:%2").arg(t / 60).arg(t % 60, 2, 10, QLatin1Char('0'));
}

VoiceMemoManager::VoiceMemoManager(platform::UserDefaults& defaults, settings::WidgetSettingsStore& store,
                                   platform::Clock& clock, VoiceMemoBackends backends, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_store(store)
    , m_clock(clock)
    , m_backends(std::move(backends))
    , m_unreadable(defaults, kManifestKey)
{
    m_recordingPoll.setInterval(kElapsedPollMs);
    connect(&m_recordingPoll, &QTimer::timeout, this, &VoiceMemoManager::pollElapsed);
    m_readyRelease.setSingleShot(true);
    m_readyRelease.setInterval(kReadyHoldAfterMs);
    // The timer runs from the last release. The count is checked again on firing, so a microphone
    // that is held once more stays open.
    connect(&m_readyRelease, &QTimer::timeout, this, [this] {
        if (m_readyHolds == 0)
            m_prepared.reset();
    });
    if (m_backends.watchInputDevices)
        m_backends.watchInputDevices(this, [this] { emit microphoneAvailabilityChanged(); });
    // Comes last because it saves and emits through setMemos(), and may mark m_unreadable. Nobody
    // can be connected to memosChanged yet, so owners read memos() after construction.
    load();
}

VoiceMemoManager::~VoiceMemoManager()
{
    // These recorders were released from m_recorder and wait in the list as plain pointers. The
    // finished handler takes a recorder out before calling deleteLater(), so none is deleted
    // twice.
    qDeleteAll(m_finishing);
}

void announceFailuresOnTheStrip(VoiceMemoManager& manager)
{
    QObject::connect(&manager, &VoiceMemoManager::recordingFailed, &manager, [](const QString& message) {
        strip::TessarineNotificationManager::shared().show(message, QStringLiteral("voicememo"),
                                                           VoiceMemoManager::kFailureNoticeSeconds);
    });
}

VoiceMemoManager& VoiceMemoManager::shared()
{
    // Built on the first call and not deleted, so the work at exit hangs on aboutToQuit rather
    // than the destructor. The application object must exist by that first call, or
    // finishForQuit() is not connected.
    static VoiceMemoManager* instance = [] {
        auto* manager = new VoiceMemoManager(platform::UserDefaults::shared(), settings::WidgetSettingsStore::shared(),
                                             platform::Clock::system(), systemVoiceMemoBackends());
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, manager, [manager] { manager->finishForQuit(); });
        announceFailuresOnTheStrip(*manager);
        return manager;
    }();
    return *instance;
}

void VoiceMemoManager::load()
{
    // No stored value means a first run: the list stays empty and nothing is written.
    const std::optional<QByteArray> stored = m_defaults.data(kManifestKey);
    if (!stored)
        return;
    std::optional<QList<VoiceMemoItem>> decoded =
        platform::decodeRecordList<VoiceMemoItem>(*stored, &VoiceMemoItem::fromJson);
    if (!decoded) {
        // Shown empty, but kept aside before anything writes over it.
        m_unreadable.markUnreadable();
        return;
    }
    // Newest first is what trimToMaxCount() counts on when it takes the last item as the oldest.
    // Equal times keep their stored order.
    std::stable_sort(decoded->begin(), decoded->end(),
                     [](const VoiceMemoItem& a, const VoiceMemoItem& b) { return a.createdAt > b.createdAt; });
    setMemos(std::move(*decoded));
}

void VoiceMemoManager::setMemos(QList<VoiceMemoItem> memos)
{
    m_memos = std::move(memos);
    save();
    emit memosChanged();
}

void VoiceMemoManager::save()
{
    QList<platform::OrderedRecord> records;
    for (const VoiceMemoItem& memo : m_memos)
        records.append(memo.orderedFields());
    // Must precede setData(), which writes to the same key and would replace a value that load()
    // could not decode.
    m_unreadable.keepAsideBeforeWrite();
    m_defaults.setData(kManifestKey, platform::encodeOrderedRecordArray(records));
}

bool VoiceMemoManager::microphoneGranted() const
{
    // A backend without this check counts as granted.
    return !m_backends.microphoneGranted || m_backends.microphoneGranted();
}

QString VoiceMemoManager::fileForMemo(const QUuid& id) const
{
    // The file name is the id's text, so keepOrDiscard() can get the id back from the path alone.
    return QDir(m_backends.folder).filePath(platform::uuidText(id) + QStringLiteral(".m4a"));
}

void VoiceMemoManager::setRecordingElapsed(double value)
{
    if (m_recordingElapsed == value)
        return;
    m_recordingElapsed = value;
    emit recordingElapsedChanged();
}

void VoiceMemoManager::setPlayingMemoId(const std::optional<QUuid>& id)
{
    if (m_playingMemoId == id)
        return;
    m_playingMemoId = id;
    emit playingMemoIdChanged();
}

void VoiceMemoManager::setRecordingError(const QString& error)
{
    if (m_recordingError == error)
        return;
    m_recordingError = error;
    emit recordingErrorChanged();
}

// The same message twice in a row changes recordingError once but emits recordingFailed both
// times, so a repeated failure is still announced.
void VoiceMemoManager::reportFailure(const QString& message)
{
    qCWarning(lcVoiceMemo).noquote() << message;
    setRecordingError(message);
    emit recordingFailed(message);
}

bool VoiceMemoManager::ensureFolder()
{
    const QString& folder = m_backends.folder;
    if (folder.isEmpty()) {
        reportFailure(QStringLiteral("Voice memos cannot be saved: there is no folder to keep them in."));
        return false;
    }
    std::error_code error;
    const std::filesystem::path path(QFile::encodeName(folder).toStdString());
    std::filesystem::create_directories(path, error);
    // An existing directory is no error to create_directories(), so success is judged by the error
    // code and by what now stands at the path. A plain file there ends as not_a_directory.
    if (!error && !std::filesystem::is_directory(path, error))
        error = std::make_error_code(std::errc::not_a_directory);
    if (error) {
        reportFailure(QStringLiteral("Voice memos cannot be saved: the folder %1 could not be made (%2).")
                          .arg(folder, QString::fromLocal8Bit(error.message())));
        return false;
    }
    return true;
}

void VoiceMemoManager::holdMicrophoneReady()
{
    // Holds are counted, so two places may hold at once and each must release once. With two holds
    // the first release leaves 1 and the microphone open; the second starts the 3000 ms countdown.
    // Stopping the timer here cancels a countdown under way.
    ++m_readyHolds;
    m_readyRelease.stop();
    prepareMicrophone();
}

void VoiceMemoManager::releaseMicrophoneReady()
{
    // A release without a hold is ignored, so the count cannot drop below zero and spoil later
    // holds.
    if (m_readyHolds == 0)
        return;
    if (--m_readyHolds == 0)
        m_readyRelease.start();
}

void VoiceMemoManager::prepareMicrophone()
{
    // Called freely, so it returns when a recorder is ready, when one is recording, or when the
    // program is quitting, where an opened microphone would undo the reset in finishForQuit().
    if (m_prepared || isRecording() || m_quitting || !microphoneGranted() || !m_backends.makeRecorder)
        return;
    if (m_backends.recordingUnavailableReason && m_backends.recordingUnavailableReason())
        return;
    std::unique_ptr<VoiceMemoRecorder> recorder = m_backends.makeRecorder();
    // A device that cannot be opened now is tried again, and said, when the press comes.
    if (recorder && recorder->prepare())
        m_prepared = std::move(recorder);
}

void VoiceMemoManager::requestPermissionAndRecord(VoiceMemoPressTime pressedAt)
{
    // No prompt on this desktop: the microphone is there or it is not.
    if (!microphoneGranted())
        return;
    startRecording(pressedAt);
}

void VoiceMemoManager::startRecording(VoiceMemoPressTime pressedAt)
{
    if (isRecording() || !microphoneGranted())
        return;
    if (m_backends.recordingUnavailableReason) {
        // Sets the standing error without emitting recordingFailed, unlike the failures that go
        // through reportFailure().
        if (const std::optional<QString> reason = m_backends.recordingUnavailableReason()) {
            setRecordingError(*reason);
            return;
        }
    }
    if (!ensureFolder())
        return;
    // This new id names the file now and becomes the memo's id if the recording is kept.
    const QString path = fileForMemo(QUuid::createUuid());
    // Moving empties m_prepared, so the release timer can no longer close the recorder in use.
    // Without a prepared one, a new recorder opens the microphone itself.
    std::unique_ptr<VoiceMemoRecorder> recorder = std::move(m_prepared);
    if (!recorder && m_backends.makeRecorder)
        recorder = m_backends.makeRecorder();
    if (!recorder)
        return;
    QString error;
    if (!recorder->record(path, &error, pressedAt)) {
        // The recorder may have created the file before it failed.
        platform::removeFileInsideFolder(path, m_backends.folder);
        reportFailure(error);
        return;
    }
    setRecordingError(QString());
    m_recorder = std::move(recorder);
    m_recordingPath = path;
    // A recording that fails (the disk fills) stops at once rather than counting on.
    connect(
        m_recorder.get(), &VoiceMemoRecorder::failed, this,
        [this, recorder = m_recorder.get()] {
            // The call is queued and may arrive after this recording has ended and another has
            // begun. The comparison keeps it from stopping the wrong one.
            if (m_recorder.get() == recorder)
                stopAndSave();
        },
        Qt::QueuedConnection);
    connect(m_recorder.get(), &VoiceMemoRecorder::couldNotStart, this,
            [this, recorder = m_recorder.get(), path](const QString& reason) {
                if (m_recorder.get() != recorder)
                    return;
                m_recordingPoll.stop();
                // The recorder may be emitting this very signal, so it is deleted later from the
                // event loop, not here. The failure is reported last, when isRecording() is
                // already false.
                m_recorder.release()->deleteLater();
                m_recordingPath.clear();
                platform::removeFileInsideFolder(path, m_backends.folder);
                setRecordingElapsed(0);
                emit isRecordingChanged();
                reportFailure(reason);
            });
    setRecordingElapsed(0);
    emit isRecordingChanged();
    m_recordingPoll.start();
}

void VoiceMemoManager::pollElapsed()
{
    if (m_recorder)
        setRecordingElapsed(m_recorder->currentTime());
}

void VoiceMemoManager::stopAndSave(VoiceMemoPressTime pressedAt)
{
    finishRecording(true, pressedAt);
}

void VoiceMemoManager::cancelRecording()
{
    finishRecording(false, std::chrono::steady_clock::now());
}

void VoiceMemoManager::finishRecording(bool keep, VoiceMemoPressTime pressedAt)
{
    if (!m_recorder)
        return;
    m_recordingPoll.stop();
    // Taken now, as the file is judged later and the memo should carry the time of the stop.
    const QDateTime stoppedAt = m_clock.now();
    const QString path = m_recordingPath;
    // Giving up m_recorder makes isRecording() false at once, so a new recording can start while
    // this file is completed. Until its finished signal is handled, m_finishing holds the
    // recorder.
    VoiceMemoRecorder* recorder = m_recorder.release();
    m_recordingPath.clear();
    setRecordingElapsed(0);
    emit isRecordingChanged();
    // Still likely to be pressed again: the next memo's microphone opens while this one is finished.
    if (m_readyHolds > 0)
        prepareMicrophone();
    // The file is judged only once the recorder has written it whole.
    m_finishing.append(recorder);
    connect(
        recorder, &VoiceMemoRecorder::finished, this,
        [this, recorder, keep, path, stoppedAt] {
            // Doubles as a guard: a second finished signal finds the recorder gone from the list
            // and is ignored.
            if (!m_finishing.removeOne(recorder))
                return;
            recorder->deleteLater();
            if (!keep) {
                platform::removeFileInsideFolder(path, m_backends.folder);
                return;
            }
            // Copied out because the recorder may be deleted before the worker's answer arrives.
            const QString failure = recorder->failure();
            // Runs on a worker, so it captures the path by value and touches nothing of the
            // manager.
            const auto readWritten = [path] {
                const QFileInfo info(path);
                return std::pair{readVoiceMemoFile(path), info.exists() ? info.size() : qint64(-1)};
            };
            const auto judge = [this, path, failure,
                                stoppedAt](const std::pair<std::optional<VoiceMemoFileFacts>, qint64>& written) {
                keepOrDiscard(path, written.first, written.second, failure, stoppedAt);
            };
            // Leaving, the headers of the one file are read here: the workers may be held up, and the
            // program ends after this wait.
            if (m_quitting) {
                judge(readWritten());
                return;
            }
            // The recorder has left m_finishing, so this count is what keeps finishingCount() and
            // the wait in finishForQuit() aware of the file.
            ++m_judging;
            platform::runInBackground(this, readWritten, [this, judge](const auto& written) {
                --m_judging;
                judge(written);
            });
        },
        Qt::QueuedConnection);
    // Called after the connection is made and the recorder is listed, so even a finished signal
    // emitted from within stop() is handled.
    recorder->stop(pressedAt);
}

void VoiceMemoManager::keepOrDiscard(const QString& path, const std::optional<VoiceMemoFileFacts>& facts,
                                     qint64 fileBytes, const QString& failure, const QDateTime& stoppedAt)
{
    const QFileInfo info(path);
    const std::optional<QUuid> id = platform::uuidFromText(info.completeBaseName());
    if (!facts || !id) {
        // No index, no playing: such a file is never listed as a memo.
        platform::removeFileInsideFolder(path, m_backends.folder);
        reportFailure(QStringLiteral("The memo could not be saved: %1.")
                          .arg(failure.isEmpty() ? QStringLiteral("its file was left unfinished") : failure));
        return;
    }
    // Both limits are inclusive: 0.25 s and 65 bytes are kept, 0.2 s is not. A press too short to
    // be a memo is removed without a failure message, unlike an unreadable file above.
    const bool keep = facts->durationSeconds >= kMinimumDurationSeconds && fileBytes >= kMinimumFileBytes;
    if (!keep) {
        platform::removeFileInsideFolder(path, m_backends.folder);
        return;
    }
    QList<VoiceMemoItem> memos = m_memos;
    memos.prepend(VoiceMemoItem{*id, stoppedAt, facts->durationSeconds});
    setMemos(std::move(memos));
    trimToMaxCount();
}

void VoiceMemoManager::finishForQuit(int waitMs)
{
    // Set before stopping, so that the microphone is not prepared again and the finished handler
    // reads the file on this thread.
    m_quitting = true;
    m_prepared.reset();
    if (m_recorder)
        stopAndSave();
    if (m_finishing.isEmpty() && m_judging == 0)
        return;
    // The event loop has ended: wait here, bounded, for the recorder to complete the file.
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    // The finished signals and the workers' answers arrive as queued events, so events must be
    // processed here; a plain sleep would not let either count fall. The wait ends when both are
    // zero or waitMs has passed.
    while ((!m_finishing.isEmpty() || m_judging > 0) && clock.elapsed() < waitMs)
        loop.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    // Delivers calls still posted to the manager when the loop ended.
    QCoreApplication::sendPostedEvents(this);
}

void VoiceMemoManager::trimToMaxCount()
{
    // The setting is forced into 1 to 50: 0 keeps one memo, 200 keeps fifty.
    const qint64 limit = std::clamp<qint64>(voiceMemoSettings::maxCount.get(m_store), 1, 50);
    while (m_memos.size() > limit) {
        QList<VoiceMemoItem> memos = m_memos;
        const VoiceMemoItem oldest = memos.takeLast();
        // The shorter list is saved before the file goes, so an interruption between the two
        // leaves an unlisted file, not a memo without sound.
        setMemos(std::move(memos));
        removeMemoFile(oldest.id);
    }
}

void VoiceMemoManager::removeMemoFile(const QUuid& id)
{
    platform::removeFileInsideFolder(fileForMemo(id), m_backends.folder);
}

void VoiceMemoManager::stopPlayback()
{
    if (m_player) {
        // Disconnected first, so a finished signal emitted by stop() does not reach the handler in
        // togglePlayback().
        m_player->disconnect(this);
        m_player->stop();
        m_player.reset();
    }
    setPlayingMemoId(std::nullopt);
}

void VoiceMemoManager::togglePlayback(const QUuid& id)
{
    // A second press on the playing memo stops it; a press on another one stops the first and goes
    // on below.
    if (m_playingMemoId == id) {
        stopPlayback();
        return;
    }
    stopPlayback();
    const QString path = fileForMemo(id);
    if (!QFileInfo::exists(path)) {
        // The file has gone, so its entry is taken off the list too.
        deleteMemo(id);
        return;
    }
    std::unique_ptr<VoiceMemoPlayer> player = m_backends.makePlayer ? m_backends.makePlayer() : nullptr;
    // On failure the playing id stays empty, as stopPlayback() has cleared it.
    if (!player || !player->play(path))
        return;
    connect(
        player.get(), &VoiceMemoPlayer::finished, this,
        [this] {
            setPlayingMemoId(std::nullopt);
            // The player ended by itself; it is let go through deleteLater(), since it was the
            // sender of the signal.
            if (m_player)
                m_player.release()->deleteLater();
        },
        Qt::QueuedConnection);
    m_player = std::move(player);
    setPlayingMemoId(id);
}

void VoiceMemoManager::deleteMemo(const QUuid& id)
{
    // Stops playback even when another memo is the one playing, and closes the file before it is
    // removed.
    stopPlayback();
    removeMemoFile(id);
    QList<VoiceMemoItem> memos = m_memos;
    memos.removeIf([&](const VoiceMemoItem& memo) { return memo.id == id; });
    setMemos(std::move(memos));
}

void VoiceMemoManager::deleteAllMemos()
{
    stopPlayback();
    // The files go first, while m_memos still has the ids that name them.
    for (const VoiceMemoItem& memo : m_memos)
        removeMemoFile(memo.id);
    setMemos({});
}

void VoiceMemoManager::revealInFinder(const QUuid& id)
{
    const QString path = fileForMemo(id);
    // Does nothing when the file is missing or the backend cannot reveal files.
    if (QFileInfo::exists(path) && m_backends.revealFile)
        m_backends.revealFile(path);
}

} // namespace tessarine::widgets::media

#include "moc_VoiceMemoManager.cpp"
