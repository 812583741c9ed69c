#include "widgets/media/VoiceMemoManager.h"

#include "platform/paths/AppPaths.h"
#include "platform/workspace/Workspace.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioOutput>
#include <QDir>
#include <QFile>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QMediaRecorder>
#include <QStandardPaths>
#include <QUrl>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcVoiceMemoAudio, "tessarine.voicememo.audio", QtInfoMsg)

namespace tessarine::widgets::media {

namespace {

QMediaFormat voiceMemoFormat()
{
    QMediaFormat format(QMediaFormat::Mpeg4Audio);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    return format;
}

// MPEG-4 audio, AAC, 44,100 Hz, one channel, high quality.
class QtVoiceMemoRecorder final : public VoiceMemoRecorder {
public:
    QtVoiceMemoRecorder()
    {
        m_session.setAudioInput(&m_input);
        m_session.setRecorder(&m_recorder);
        m_recorder.setMediaFormat(voiceMemoFormat());
        m_recorder.setAudioSampleRate(44100);
        m_recorder.setAudioChannelCount(1);
        m_recorder.setQuality(QMediaRecorder::HighQuality);
        m_recorder.setEncodingMode(QMediaRecorder::ConstantQualityEncoding);
        connect(&m_recorder, &QMediaRecorder::recorderStateChanged, this, [this](QMediaRecorder::RecorderState state) {
            if (state == QMediaRecorder::StoppedState && m_stopping)
                finishOnce();
        });
        connect(&m_recorder, &QMediaRecorder::errorOccurred, this,
                [this](QMediaRecorder::Error, const QString& message) {
                    qCWarning(lcVoiceMemoAudio) << "Recording failed:" << message;
                    if (m_stopping)
                        finishOnce();
                });
    }

    bool record(const QString& path, QString* error) override
    {
        // The input made with the recorder may predate the desktop's list of devices; take the
        // default microphone as it is now.
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull()) {
            if (error)
                *error = QStringLiteral("No microphone was found.");
            return false;
        }
        m_input.setDevice(device);
        m_recorder.setOutputLocation(QUrl::fromLocalFile(path));
        m_recorder.record();
        if (m_recorder.error() != QMediaRecorder::NoError) {
            if (error)
                *error = m_recorder.errorString();
            return false;
        }
        return true;
    }

    double currentTime() const override { return double(m_recorder.duration()) / 1000.0; }

    void stop() override
    {
        m_stopping = true;
        if (m_recorder.recorderState() == QMediaRecorder::StoppedState) {
            QMetaObject::invokeMethod(this, [this] { finishOnce(); }, Qt::QueuedConnection);
            return;
        }
        m_recorder.stop();
    }

private:
    void finishOnce()
    {
        if (m_finished)
            return;
        m_finished = true;
        emit finished();
    }

    QMediaCaptureSession m_session;
    QAudioInput m_input;
    QMediaRecorder m_recorder;
    bool m_stopping = false;
    bool m_finished = false;
};

class QtVoiceMemoPlayer final : public VoiceMemoPlayer {
public:
    QtVoiceMemoPlayer()
    {
        m_player.setAudioOutput(&m_output);
        connect(&m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia || status == QMediaPlayer::InvalidMedia)
                emit finished();
        });
        connect(&m_player, &QMediaPlayer::errorOccurred, this, [this] { emit finished(); });
    }

    bool play(const QString& path) override
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        m_player.setSource(QUrl::fromLocalFile(path));
        m_player.play();
        return m_player.error() == QMediaPlayer::NoError;
    }

    void stop() override { m_player.stop(); }

private:
    QMediaPlayer m_player;
    QAudioOutput m_output;
};

} // namespace

void promoteAacEncoder()
{
    // GStreamer ranks its libav AAC encoder below what Qt Multimedia will pick, so without this no
    // MPEG-4 audio with AAC could be recorded. Read when GStreamer starts, so this runs before any
    // camera, microphone or player is touched; a rank the user set for it wins.
    QByteArray ranks = qgetenv("GST_PLUGIN_FEATURE_RANK");
    if (ranks.contains("avenc_aac"))
        return;
    if (!ranks.isEmpty())
        ranks += ',';
    qputenv("GST_PLUGIN_FEATURE_RANK", ranks + "avenc_aac:primary");
}

QString defaultVoiceMemosFolder()
{
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome)) {
        const QString home = QDir::homePath();
        if (!home.isEmpty() && QDir(home).exists())
            dataHome = QDir(home).filePath(QStringLiteral(".local/share"));
    }
    if (dataHome.isEmpty()) {
        const std::optional<QString> temp = platform::AppPaths::privateTempDir();
        if (!temp)
            return {};
        dataHome = *temp;
    }
    return QDir(dataHome).filePath(QStringLiteral("Tessarine/VoiceMemos"));
}

VoiceMemoBackends systemVoiceMemoBackends()
{
    promoteAacEncoder();
    VoiceMemoBackends backends;
    backends.makeRecorder = [] { return std::make_unique<QtVoiceMemoRecorder>(); };
    backends.makePlayer = [] { return std::make_unique<QtVoiceMemoPlayer>(); };
    backends.microphoneGranted = [] { return !QMediaDevices::audioInputs().isEmpty(); };
    backends.recordingUnavailableReason = []() -> std::optional<QString> {
        if (voiceMemoFormat().isSupported(QMediaFormat::Encode))
            return std::nullopt;
        return QStringLiteral("Recording needs GStreamer's AAC encoder and MP4 muxer (gstreamer1.0-libav, "
                              "gstreamer1.0-plugins-good).");
    };
    backends.watchInputDevices = [](QObject* owner, std::function<void()> changed) {
        auto* devices = new QMediaDevices(owner);
        QObject::connect(devices, &QMediaDevices::audioInputsChanged, owner, std::move(changed));
    };
    backends.revealFile = [](const QString& path) { platform::Workspace::shared().revealInFileManager(path); };
    backends.folder = defaultVoiceMemosFolder();
    return backends;
}

} // namespace tessarine::widgets::media
