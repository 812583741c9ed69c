#pragma once

#include "platform/defaults/StoredRecords.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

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

// One recording into one file.
class VoiceMemoRecorder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Starts recording to `path`; false (with the reason) when it cannot.
    virtual bool record(const QString& path, QString* error) = 0;
    // Seconds recorded so far.
    virtual double currentTime() const = 0;
    // Ends the recording; `finished` follows once the file is complete (or the recorder gave up).
    virtual void stop() = 0;
signals:
    void finished();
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

    void requestPermissionAndRecord();
    void startRecording();
    void stopAndSave();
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

private:
    void load();
    void setMemos(QList<VoiceMemoItem> memos);
    void save();
    void setRecordingElapsed(double value);
    void setPlayingMemoId(const std::optional<QUuid>& id);
    void setRecordingError(const QString& error);
    void stopPlayback();
    void removeMemoFile(const QUuid& id);
    void finishRecording(bool keep);
    // Keeps a finished recording as a memo when it plays for long enough (`duration`, from the file
    // where it can be read) and its file is large enough (`fileBytes`, -1 when it is missing).
    void keepOrDiscard(const QString& path, double duration, qint64 fileBytes, const QDateTime& stoppedAt);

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
    // Finished recordings whose files are being read.
    int m_judging = 0;
    bool m_quitting = false;
};

} // namespace tessarine::widgets::media
