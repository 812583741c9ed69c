#include "widgets/media/VoiceMemoManager.h"

#include "platform/paths/AppPaths.h"
#include "platform/work/WorkerPool.h"
#include "platform/workspace/Workspace.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>

#include <gst/gst.h>

#include <mutex>

Q_LOGGING_CATEGORY(lcVoiceMemoAudio, "tessarine.voicememo.audio", QtInfoMsg)

namespace tessarine::widgets::media {

namespace {

// The desktop's default microphone, held to one channel at 44,100 Hz, encoded as AAC at a high rate
// and written as MPEG-4 audio. The queue holds seconds of sound, so an encoder held up on a busy
// machine never makes the microphone drop any.
constexpr char kRecordingPipeline[] =
    "autoaudiosrc ! queue max-size-time=10000000000 max-size-buffers=0 max-size-bytes=0 ! audioconvert ! "
    "audioresample ! audio/x-raw,channels=1,rate=44100 ! avenc_aac bitrate=128000 ! mp4mux ! filesink name=file";
// What the pipeline needs beyond GStreamer's core.
constexpr const char* kRecordingElements[] = {"autoaudiosrc", "audioconvert", "audioresample", "avenc_aac", "mp4mux"};

bool startGStreamer()
{
    static const bool started = [] {
        GError* error = nullptr;
        const bool ok = gst_init_check(nullptr, nullptr, &error);
        if (!ok)
            qCWarning(lcVoiceMemoAudio) << "GStreamer could not start:" << (error ? error->message : "");
        g_clear_error(&error);
        return ok;
    }();
    return started;
}

// Loads what a recording's pipeline is made of, once, on a worker. The first pipeline of a run otherwise
// loads the encoder and the sound source's plugins as it starts, most of a second on a loaded machine,
// and the microphone is heard only after that: the first words of the first memo were lost.
void prepareRecordingOnce()
{
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        platform::workerPool().start([] {
            if (!startGStreamer())
                return;
            for (const char* name : {"autoaudiosrc", "pulsesrc", "queue", "audioconvert", "audioresample", "avenc_aac",
                                     "mp4mux", "filesink"}) {
                if (GstElement* element = gst_element_factory_make(name, nullptr))
                    gst_object_unref(element);
            }
        });
    });
}

// One recording into one file, on a GStreamer pipeline of its own. Qt Multimedia's recorder is not
// used: on this Qt it records two channels whatever is asked, and on a busy machine some of its
// recordings came out empty.
class GStreamerVoiceMemoRecorder final : public VoiceMemoRecorder {
public:
    GStreamerVoiceMemoRecorder()
    {
        m_busPoll.setInterval(50);
        connect(&m_busPoll, &QTimer::timeout, this, [this] { readBus(); });
    }

    ~GStreamerVoiceMemoRecorder() override { release(); }

    bool record(const QString& path, QString* error) override
    {
        const auto fail = [&](const QString& why) {
            if (error)
                *error = why;
            release();
            return false;
        };
        if (QMediaDevices::defaultAudioInput().isNull())
            return fail(QStringLiteral("No microphone was found."));
        if (!startGStreamer())
            return fail(QStringLiteral("Recording needs GStreamer, which could not start."));
        GError* parseError = nullptr;
        m_pipeline = gst_parse_launch(kRecordingPipeline, &parseError);
        if (parseError || !m_pipeline) {
            const QString why = QString::fromUtf8(parseError ? parseError->message : "no pipeline");
            g_clear_error(&parseError);
            return fail(QStringLiteral("Recording could not be set up: ") + why);
        }
        // The microphone's own buffer, which the sound server fills, holds a second rather than a fifth of
        // one: a source thread held up that long on a busy machine would otherwise lose what overflowed.
        g_signal_connect(m_pipeline, "deep-element-added",
                         G_CALLBACK(+[](GstBin*, GstBin*, GstElement* element, gpointer) {
                             if (GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SOURCE)
                                 && g_object_class_find_property(G_OBJECT_GET_CLASS(element), "buffer-time"))
                                 g_object_set(element, "buffer-time", kSourceBufferMicroseconds, nullptr);
                         }),
                         nullptr);
        // The path is set as a property, never put into the pipeline's text.
        GstElement* file = gst_bin_get_by_name(GST_BIN(m_pipeline), "file");
        g_object_set(file, "location", QFile::encodeName(path).constData(), nullptr);
        gst_object_unref(file);
        if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            return fail(QStringLiteral("The microphone could not be opened."));
        m_busPoll.start();
        return true;
    }

    double currentTime() const override
    {
        gint64 position = 0;
        if (m_pipeline && gst_element_query_position(m_pipeline, GST_FORMAT_TIME, &position) && position > 0)
            m_lastPosition = double(position) / double(GST_SECOND);
        return m_lastPosition;
    }

    void stop() override
    {
        if (m_stopping)
            return;
        m_stopping = true;
        if (!m_pipeline || m_failed) {
            QMetaObject::invokeMethod(
                this, [this] { finishOnce(); }, Qt::QueuedConnection);
            return;
        }
        currentTime();
        // The end of the stream makes the muxer write the file's index, without which it would not play.
        gst_element_send_event(m_pipeline, gst_event_new_eos());
        m_stopDeadline.setRemainingTime(kStopWaitMs);
    }

private:
    static constexpr int kStopWaitMs = 5000;
    static constexpr gint64 kSourceBufferMicroseconds = 1000000;

    void readBus()
    {
        if (!m_pipeline)
            return;
        GstBus* bus = gst_element_get_bus(m_pipeline);
        while (GstMessage* message = gst_bus_pop_filtered(bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR))) {
            const bool ended = GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
            if (!ended) {
                GError* error = nullptr;
                gst_message_parse_error(message, &error, nullptr);
                qCWarning(lcVoiceMemoAudio) << "Recording failed:" << (error ? error->message : "");
                g_clear_error(&error);
                m_failed = true;
            }
            gst_message_unref(message);
            if (m_stopping && (ended || m_failed)) {
                gst_object_unref(bus);
                finishOnce();
                return;
            }
        }
        gst_object_unref(bus);
        if (m_stopping && m_stopDeadline.hasExpired()) {
            qCWarning(lcVoiceMemoAudio) << "The recording did not end within" << kStopWaitMs << "ms";
            finishOnce();
        }
    }

    void release()
    {
        m_busPoll.stop();
        if (!m_pipeline)
            return;
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
    }

    void finishOnce()
    {
        if (m_finished)
            return;
        m_finished = true;
        release();
        emit finished();
    }

    GstElement* m_pipeline = nullptr;
    QTimer m_busPoll;
    QDeadlineTimer m_stopDeadline;
    mutable double m_lastPosition = 0;
    bool m_stopping = false;
    bool m_failed = false;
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
    VoiceMemoBackends backends;
    prepareRecordingOnce();
    backends.makeRecorder = [] { return std::make_unique<GStreamerVoiceMemoRecorder>(); };
    backends.makePlayer = [] { return std::make_unique<QtVoiceMemoPlayer>(); };
    backends.microphoneGranted = [] { return !QMediaDevices::audioInputs().isEmpty(); };
    backends.recordingUnavailableReason = []() -> std::optional<QString> {
        bool present = startGStreamer();
        for (const char* element : kRecordingElements) {
            if (!present)
                break;
            GstElementFactory* factory = gst_element_factory_find(element);
            present = factory != nullptr;
            if (factory)
                gst_object_unref(factory);
        }
        if (present)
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
