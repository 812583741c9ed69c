#pragma once

#include "platform/defaults/StoredRecords.h"
#include "widgets/media/VoiceMemoFile.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tessarine::platform {
class Clock;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::media {

struct VoiceMemoItem {
    QUuid id;
    QDateTime createdAt;
    double durationSeconds = 0;

    QJsonObject toJson() const;
    // The fields as the manifest writes them: "id", "createdAt", "durationSeconds".
    QList<std::pair<QString, QJsonValue>> orderedFields() const;
    static std::optional<VoiceMemoItem> fromJson(const QJsonObject& object);
    bool operator==(const VoiceMemoItem&) const = default;
};

// "m:ss", or "h:mm:ss" from an hour on; negative, non-finite or absurd values read as 0:00.
QString formatVoiceMemoDuration(double seconds);
// "m:ss" with the minutes not capped at 59.
QString formatVoiceMemoElapsedCompact(double seconds);

// When a press happened, on the monotonic clock the recorder dates sound on.
using VoiceMemoPressTime = std::chrono::steady_clock::time_point;

// When an input event with this timestamp (milliseconds, wrapping at 32 bits) happened: X servers and
// Wayland compositors take it from the monotonic clock, so a press the main thread handles late is dated
// when it was made. A timestamp from another clock (a remote display, a synthesized event) is not
// plausibly recent, and reads as `now`.
VoiceMemoPressTime voiceMemoPressTime(quint64 timestampMs, VoiceMemoPressTime now = std::chrono::steady_clock::now());

// One recording into one file.
class VoiceMemoRecorder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Opens the microphone ahead of a press that may come, so the device's start costs the memo nothing.
    // What it hears before record() is dropped as it comes, never kept. False when it cannot (record()
    // then tries again and says why). A recorder may open it later, away from the caller's thread.
    virtual bool prepare() { return true; }
    // The microphone is open and delivering sound.
    virtual bool isPrepared() const { return false; }
    // Keeps the sound heard from `pressedAt` on (as far back as the open microphone holds, else from when
    // it opens) into `path`; false (with the reason) when it cannot. A recorder that starts away from the
    // caller's thread answers true and says later that it could not start (couldNotStart).
    virtual bool record(const QString& path, QString* error, VoiceMemoPressTime pressedAt) = 0;
    // Seconds recorded so far.
    virtual double currentTime() const = 0;
    // Keeps what was heard up to `pressedAt`, then ends the recording; `finished` follows once the file is
    // complete (or the recorder gave up).
    virtual void stop(VoiceMemoPressTime pressedAt) = 0;
    // Why the recording failed (the disk filled, the microphone went away); empty while all is well.
    virtual QString failure() const { return {}; }
signals:
    void finished();
    // The recording cannot go on; `finished` follows once stop() is called.
    void failed(const QString& reason);
    // The recording that record() accepted never started (no microphone, a file that cannot be
    // opened); nothing was written, and no `finished` follows unless stop() is called.
    void couldNotStart(const QString& reason);
};

// Plays one memo's file.
class VoiceMemoPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool play(const QString& path) = 0;
    virtual void stop() = 0;
signals:
    // The audio reached its end (or could not go on).
    void finished();
};

struct VoiceMemoBackends {
    std::function<std::unique_ptr<VoiceMemoRecorder>()> makeRecorder;
    std::function<std::unique_ptr<VoiceMemoPlayer>()> makePlayer;
    // The microphone counts as granted when an input device exists.
    std::function<bool()> microphoneGranted;
    // Why nothing can be recorded here (a missing encoder), in one line; none when recording works.
    std::function<std::optional<QString>()> recordingUnavailableReason;
    // Calls `changed` (on the main thread, while `owner` lives) whenever an input device comes or goes.
    std::function<void(QObject* owner, std::function<void()> changed)> watchInputDevices;
    std::function<void(const QString& path)> revealFile;
    // Where the memos' files live.
    QString folder;
};

// The recorder on GStreamer, the player on Qt Multimedia, the input device check, the file manager's
// reveal and the folder under the user's data folder.
VoiceMemoBackends systemVoiceMemoBackends();
// "$XDG_DATA_HOME/Tessarine/VoiceMemos", else the same two names in the private temporary folder.
QString defaultVoiceMemosFolder();

// The voice memos: the list (newest first, kept in the preferences), the recorder and the player.
class VoiceMemoManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(double recordingElapsed READ recordingElapsed NOTIFY recordingElapsedChanged)
    Q_PROPERTY(QString recordingError READ recordingError NOTIFY recordingErrorChanged)
public:
    static inline const QString kManifestKey = QStringLiteral("tessarine_voicememos");
    static constexpr int kElapsedPollMs = 150;
    static constexpr double kMinimumDurationSeconds = 0.25;
    static constexpr qint64 kMinimumFileBytes = 65;

    VoiceMemoManager(platform::UserDefaults& defaults, settings::WidgetSettingsStore& store, platform::Clock& clock,
                     VoiceMemoBackends backends, QObject* parent = nullptr);
    ~VoiceMemoManager() override;

    static VoiceMemoManager& shared();

    QList<VoiceMemoItem> memos() const { return m_memos; }
    bool isRecording() const { return m_recorder != nullptr; }
    double recordingElapsed() const { return m_recordingElapsed; }
    std::optional<QUuid> playingMemoId() const { return m_playingMemoId; }
    // Why the last record request did not start, in one line; empty otherwise.
    QString recordingError() const { return m_recordingError; }
    bool microphoneGranted() const;
    QString folder() const { return m_backends.folder; }
    QString fileForMemo(const QUuid& id) const;
    // Recordings stopped whose files are still being finished or judged.
    int finishingCount() const { return int(m_finishing.size()) + m_judging; }
    // The microphone is open ahead of a press (see holdMicrophoneReady).
    bool isMicrophoneReady() const { return m_prepared && m_prepared->isPrepared(); }

    // While held (the pointer rests on the strip item, the memo list is open), the microphone is kept
    // open so a press starts the memo at once: a device takes a moment to start, most of a second on a
    // busy machine, and the first words were lost to it. Nothing heard before the press is kept. The
    // device closes kReadyHoldAfterMs after the last hold is released.
    void holdMicrophoneReady();
    void releaseMicrophoneReady();
    static constexpr int kReadyHoldAfterMs = 3000;
    // How long a failure stays in the strip's notice (the item keeps its warning until the next memo).
    static constexpr double kFailureNoticeSeconds = 10;

    // The presses are dated by when they were made (see voiceMemoPressTime); what was said from the
    // record press to the stop press is the memo.
    void requestPermissionAndRecord(VoiceMemoPressTime pressedAt = std::chrono::steady_clock::now());
    void startRecording(VoiceMemoPressTime pressedAt = std::chrono::steady_clock::now());
    void stopAndSave(VoiceMemoPressTime pressedAt = std::chrono::steady_clock::now());
    void cancelRecording();
    void togglePlayback(const QUuid& id);
    void deleteMemo(const QUuid& id);
    void deleteAllMemos();
    void revealInFinder(const QUuid& id);
    void trimToMaxCount();
    // Copies the recorder's time into recordingElapsed (the 0.15 s poll does this while recording).
    void pollElapsed();
    // At quit: a running recording is stopped and, once its file is complete, kept as a memo.
    void finishForQuit(int waitMs = 3000);

signals:
    void memosChanged();
    void isRecordingChanged();
    void recordingElapsedChanged();
    void playingMemoIdChanged();
    void recordingErrorChanged();
    // An input device came or went, so whether there is a microphone may differ now.
    void microphoneAvailabilityChanged();
    // A recording could not start or could not be saved; the same words as recordingError.
    void recordingFailed(const QString& message);

private:
    void load();
    void setMemos(QList<VoiceMemoItem> memos);
    void save();
    void setRecordingElapsed(double value);
    void setPlayingMemoId(const std::optional<QUuid>& id);
    void setRecordingError(const QString& error);
    // Says a failure where the user looks (recordingError, recordingFailed) and in the log.
    void reportFailure(const QString& message);
    // The folder exists or was made; else the failure is reported.
    bool ensureFolder();
    void prepareMicrophone();
    void stopPlayback();
    void removeMemoFile(const QUuid& id);
    void finishRecording(bool keep, VoiceMemoPressTime pressedAt);
    // Keeps a finished recording as a memo when its file plays (`facts`, read from its headers) for long
    // enough and is large enough (`fileBytes`, -1 when it is missing). A file that does not play is never
    // listed: it goes, and the failure (`failure`, the recorder's reason) is said.
    void keepOrDiscard(const QString& path, const std::optional<VoiceMemoFileFacts>& facts, qint64 fileBytes,
                       const QString& failure, const QDateTime& stoppedAt);

    platform::UserDefaults& m_defaults;
    settings::WidgetSettingsStore& m_store;
    platform::Clock& m_clock;
    VoiceMemoBackends m_backends;
    platform::UnreadableValueKeeper m_unreadable;
    QList<VoiceMemoItem> m_memos;
    std::unique_ptr<VoiceMemoRecorder> m_recorder;
    QString m_recordingPath;
    QTimer m_recordingPoll;
    double m_recordingElapsed = 0;
    std::unique_ptr<VoiceMemoPlayer> m_player;
    std::optional<QUuid> m_playingMemoId;
    QString m_recordingError;
    QList<VoiceMemoRecorder*> m_finishing;
    // The recorder holding the microphone open ahead of a press.
    std::unique_ptr<VoiceMemoRecorder> m_prepared;
    int m_readyHolds = 0;
    QTimer m_readyRelease;
    // Finished recordings whose files are being read.
    int m_judging = 0;
    bool m_quitting = false;
};

// Says the manager's failures in the strip's notice, beside the item's own warning.
void announceFailuresOnTheStrip(VoiceMemoManager& manager);

} // namespace tessarine::widgets::media
