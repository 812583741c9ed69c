#include "widgets/media/VoiceMemoManager.h"

#include "platform/paths/AppPaths.h"
#include "platform/work/WorkerPool.h"
#include "platform/workspace/Workspace.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <gst/gst.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

Q_LOGGING_CATEGORY(lcVoiceMemoAudio, "tessarine.voicememo.audio", QtInfoMsg)

namespace tessarine::widgets::media {

namespace {

// The desktop's default microphone, held to one channel at 44,100 Hz, encoded as AAC at a high rate
// and written as MPEG-4 audio. Before a recording starts the queue keeps the last seconds heard, leaking
// the oldest, so a record press the main thread got to late still starts the memo when it was made; once
// a recording runs it holds the sound until a stop press that late could still end the memo before it,
// and seconds more, so an encoder held up on a busy machine never makes the microphone drop any. The
// file's sink joins once a recording starts.
constexpr char kRecordingPipeline[] =
    "autoaudiosrc ! queue name=hold leaky=downstream max-size-time=3000000000 max-size-buffers=0 max-size-bytes=0 ! "
    "audioconvert ! audioresample ! audio/x-raw,channels=1,rate=44100 ! avenc_aac bitrate=128000 ! mp4mux name=mux";
// How late a press may be handled and still be honoured (as voiceMemoPressTime believes a timestamp).
constexpr GstClockTime kLatestPress = 2 * GST_SECOND;
constexpr GstClockTime kRecordingQueue = 10 * GST_SECOND;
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

// Why nothing can be recorded here, once the workers have looked; none until then, and when recording
// works.
std::mutex g_unavailableMutex;
std::optional<QString> g_unavailable;

std::optional<QString> missingRecordingElements()
{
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
}

// Loads what a recording's pipeline is made of, once, on a worker, and looks for what is missing.
// GStreamer's start reads (and may rebuild) its plugin registry from the disk, which takes seconds on
// a loaded machine. The first pipeline of a run otherwise loads the encoder and the sound source's
// plugins as it starts, most of a second on a loaded machine, and the microphone is heard only after
// that: the first words of the first memo were lost.
void prepareRecordingOnce()
{
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        platform::workerPool().start([] {
            const std::optional<QString> missing = missingRecordingElements();
            {
                std::lock_guard lock(g_unavailableMutex);
                g_unavailable = missing;
            }
            if (missing)
                return;
            for (const char* name : {"autoaudiosrc", "pulsesrc", "queue", "audioconvert", "audioresample", "avenc_aac",
                                     "mp4mux", "filesink"}) {
                if (GstElement* element = gst_element_factory_make(name, nullptr))
                    gst_object_unref(element);
            }
        });
    });
}

// What a recording's error says, in the words a user reads after "The memo could not be saved: ".
QString failureText(const GError* error)
{
    if (!error)
        return QStringLiteral("the recording stopped");
    if (error->domain == GST_RESOURCE_ERROR && error->code == GST_RESOURCE_ERROR_NO_SPACE_LEFT)
        return QStringLiteral("there is no space left on the disk");
    if (error->domain == GST_RESOURCE_ERROR
        && (error->code == GST_RESOURCE_ERROR_WRITE || error->code == GST_RESOURCE_ERROR_OPEN_WRITE))
        return QStringLiteral("the file could not be written (%1)").arg(QString::fromUtf8(error->message));
    return QString::fromUtf8(error->message);
}

// The sound that passes from the microphone towards the file, judged by when it was heard. The
// microphone's thread fills the queue; the queue's thread lets through what was heard between the two
// presses, taking sound out of the queue only once a recording has started and, while it runs, only once
// a late stop press could no longer fall before it.
struct SoundGate {
    static constexpr GstClockTime kNone = GST_CLOCK_TIME_NONE;
    // Sound heard before this running time is dropped; none: no recording yet.
    std::atomic<GstClockTime> keepFrom{kNone};
    // Sound heard from this running time on ends the recording; none: not stopping.
    std::atomic<GstClockTime> keepUntil{kNone};
    // The end of the last sound heard, and of the last let through.
    std::atomic<GstClockTime> heardTo{0};
    std::atomic<GstClockTime> keptTo{0};
    std::atomic<GstClockTime> firstKept{kNone};
    std::atomic<bool> heard{false};
    std::atomic<bool> ended{false};
    // Wakes the queue's thread when sound arrives, the presses come or the pipeline closes.
    std::mutex mutex;
    std::condition_variable wake;
    bool closing = false;

    // A new pipeline starts with nothing heard and no recording.
    void reset()
    {
        std::lock_guard lock(mutex);
        keepFrom = kNone;
        keepUntil = kNone;
        heardTo = 0;
        keptTo = 0;
        firstKept = kNone;
        heard = false;
        ended = false;
        closing = false;
    }

    template <typename Change>
    void change(Change&& apply)
    {
        {
            std::lock_guard lock(mutex);
            apply();
        }
        wake.notify_all();
    }

    // On the microphone's side of the queue: everything heard goes in until a buffer heard at or after the
    // stop comes, which shows all the sound before the stop has arrived; the end of the stream follows it
    // into the queue, so the file closes once that sound has been written.
    static GstPadProbeReturn arrive(GstPad* pad, GstPadProbeInfo* info, gpointer data)
    {
        auto* gate = static_cast<SoundGate*>(data);
        gate->heard = true;
        if (gate->ended)
            return GST_PAD_PROBE_DROP;
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        const GstClockTime at = GST_BUFFER_PTS(buffer);
        if (!GST_CLOCK_TIME_IS_VALID(at))
            return GST_PAD_PROBE_OK;
        const GstClockTime until = gate->keepUntil;
        if (until != kNone && at >= until) {
            gate->ended = true;
            gst_pad_send_event(pad, gst_event_new_eos());
            return GST_PAD_PROBE_DROP;
        }
        const GstClockTime length = GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0;
        gate->change([&] { gate->heardTo = at + length; });
        return GST_PAD_PROBE_OK;
    }

    // On the encoder's side: passes what was heard between the presses (a buffer that spans a press is
    // kept whole).
    static GstPadProbeReturn leave(GstPad*, GstPadProbeInfo* info, gpointer data)
    {
        auto* gate = static_cast<SoundGate*>(data);
        GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        const GstClockTime at = GST_BUFFER_PTS(buffer);
        if (!GST_CLOCK_TIME_IS_VALID(at))
            return GST_PAD_PROBE_DROP;
        const GstClockTime length = GST_BUFFER_DURATION_IS_VALID(buffer) ? GST_BUFFER_DURATION(buffer) : 0;
        {
            std::unique_lock lock(gate->mutex);
            gate->wake.wait(lock, [&] {
                if (gate->closing || gate->keepUntil != kNone)
                    return true;
                if (gate->keepFrom == kNone)
                    return false;
                return at + length <= gate->keepFrom || gate->heardTo >= at + length + kLatestPress;
            });
            if (gate->closing)
                return GST_PAD_PROBE_DROP;
        }
        const GstClockTime until = gate->keepUntil;
        if (at + length <= gate->keepFrom || (until != kNone && at >= until))
            return GST_PAD_PROBE_DROP;
        GstClockTime none = kNone;
        gate->firstKept.compare_exchange_strong(none, at);
        gate->keptTo = at + length;
        return GST_PAD_PROBE_OK;
    }
};

// The running time of `pipeline` when `at` was, on its clock (the system's monotonic clock, as the
// presses are): when what the microphone heard then is stamped. Never before the pipeline started.
GstClockTime runningTimeAt(GstElement* pipeline, std::chrono::steady_clock::time_point at)
{
    GstClock* clock = gst_element_get_clock(pipeline);
    if (!clock)
        return 0;
    const GstClockTime now = gst_clock_get_time(clock);
    gst_object_unref(clock);
    const auto ago = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - at);
    const GstClockTime back = ago.count() > 0 ? GstClockTime(ago.count()) : 0;
    const GstClockTime then = now > back ? now - back : 0;
    const GstClockTime base = gst_element_get_base_time(pipeline);
    return then > base ? then - base : 0;
}

// A press as far back as the open microphone still holds, and never in the future.
GstClockTime pressRunningTime(GstElement* pipeline, std::chrono::steady_clock::time_point pressedAt)
{
    const auto now = std::chrono::steady_clock::now();
    const auto earliest = now - std::chrono::nanoseconds(kLatestPress);
    return runningTimeAt(pipeline, std::clamp(pressedAt, earliest, now));
}

// Runs `work` on the main thread while `guard` lives.
void onMainThread(QPointer<QObject> guard, std::function<void()> work)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [guard = std::move(guard), work = std::move(work)] {
            if (guard)
                work();
        },
        Qt::QueuedConnection);
}

// The desktop's microphones, listed on a worker by GStreamer's device monitor and kept up to date as
// devices come and go. Listing asks the sound server, which may answer late or not at all, so the
// main thread only ever reads the last count.
class MicrophoneWatch {
public:
    static MicrophoneWatch& shared()
    {
        static auto* const watch = new MicrophoneWatch;
        return *watch;
    }

    // The microphones seen; -1 while the first listing has not come.
    int count() const { return m_count; }

    // On a worker: lists the microphones again when none were seen, starting the watch afresh when the
    // sound server could not be reached before (it starts after the program, or was restarted).
    int relistIfNone()
    {
        std::lock_guard lock(m_startMutex);
        if (m_count > 0 || !m_monitor)
            return m_count;
        if (!m_started)
            m_started = gst_device_monitor_start(m_monitor);
        recount();
        return m_count;
    }

    // From the main thread: asks for relistIfNone on a worker, a few seconds apart at most.
    void relistSoonIfNone()
    {
        if (m_count != 0)
            return;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        qint64 last = m_lastRelistMs;
        if (now - last < kRelistEveryMs || !m_lastRelistMs.compare_exchange_strong(last, now))
            return;
        platform::workerPool().start([this] { relistIfNone(); });
    }

    // Calls `changed` on the main thread, while `owner` lives, whenever the count may have changed.
    void listen(QObject* owner, std::function<void()> changed)
    {
        m_listeners.emplace_back(QPointer<QObject>(owner), std::move(changed));
    }

private:
    MicrophoneWatch()
    {
        platform::workerPool().start([this] { start(); });
    }

    void start()
    {
        std::lock_guard lock(m_startMutex);
        if (!startGStreamer()) {
            setCount(0);
            return;
        }
        m_monitor = gst_device_monitor_new();
        gst_device_monitor_add_filter(m_monitor, "Audio/Source", nullptr);
        GstBus* bus = gst_device_monitor_get_bus(m_monitor);
        // Device messages come on the sound server's threads; the count is taken afresh on a worker.
        gst_bus_set_sync_handler(
            bus,
            +[](GstBus*, GstMessage* message, gpointer data) {
                const GstMessageType type = GST_MESSAGE_TYPE(message);
                if (type == GST_MESSAGE_DEVICE_ADDED || type == GST_MESSAGE_DEVICE_REMOVED) {
                    auto* watch = static_cast<MicrophoneWatch*>(data);
                    platform::workerPool().start([watch] { watch->recount(); });
                }
                gst_message_unref(message);
                return GST_BUS_DROP;
            },
            this, nullptr);
        gst_object_unref(bus);
        m_started = gst_device_monitor_start(m_monitor);
        if (!m_started)
            qCWarning(lcVoiceMemoAudio) << "The microphones could not be listed; they are listed again at a press";
        recount();
    }

    void recount()
    {
        int found = 0;
        GList* devices = gst_device_monitor_get_devices(m_monitor);
        for (GList* item = devices; item; item = item->next) {
            auto* device = GST_DEVICE(item->data);
            // A speaker's monitor is not a microphone.
            GstStructure* properties = gst_device_get_properties(device);
            const gchar* kind = properties ? gst_structure_get_string(properties, "device.class") : nullptr;
            if (!kind || g_strcmp0(kind, "monitor") != 0)
                ++found;
            if (properties)
                gst_structure_free(properties);
        }
        g_list_free_full(devices, gst_object_unref);
        setCount(found);
    }

    void setCount(int found)
    {
        if (m_count.exchange(found) == found)
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this] {
                std::erase_if(m_listeners, [](const auto& listener) { return listener.first.isNull(); });
                const auto listeners = m_listeners;
                for (const auto& [owner, changed] : listeners) {
                    if (owner)
                        changed();
                }
            },
            Qt::QueuedConnection);
    }

    static constexpr qint64 kRelistEveryMs = 3000;

    std::atomic<int> m_count{-1};
    std::atomic<qint64> m_lastRelistMs{0};
    // Held while the watch starts or lists again.
    std::mutex m_startMutex;
    GstDeviceMonitor* m_monitor = nullptr;
    bool m_started = false;
    // Touched on the main thread only.
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> m_listeners;
};

// A pipeline that talks to the sound server, and the line its jobs run on: opening it, the stop,
// closing it, done in order, one job at a time, on the workers. The sound server takes its time over
// each on a busy machine, most of a second, and may not answer at all; the main thread only posts the
// jobs and reads what the bus says. A job holds its session while it runs, so a recorder or a player
// that has gone leaves its closing to the line.
class SoundServerSession {
public:
    virtual ~SoundServerSession()
    {
        std::lock_guard lock(m_busMutex);
        if (m_bus)
            gst_object_unref(m_bus);
    }

    // Runs `job` after every job posted before it.
    void post(std::function<void()> job)
    {
        std::lock_guard lock(m_line->mutex);
        m_line->jobs.push_back(std::move(job));
        if (m_line->running)
            return;
        m_line->running = true;
        platform::workerPool().start([line = m_line] { line->run(); });
    }

    // Pops the bus's next end or error without waiting; null when there is none (or no pipeline).
    GstMessage* nextMessage()
    {
        std::lock_guard lock(m_busMutex);
        if (!m_bus)
            return nullptr;
        return gst_bus_pop_filtered(m_bus, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    }

protected:
    // On the line: the pipeline's bus becomes the one nextMessage() reads.
    void takeBus()
    {
        std::lock_guard lock(m_busMutex);
        if (m_bus)
            gst_object_unref(m_bus);
        m_bus = gst_element_get_bus(m_pipeline);
    }

    // On the line: stops the pipeline, which closes the device and any file, and lets it go.
    void closePipeline()
    {
        if (!m_pipeline)
            return;
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        {
            std::lock_guard lock(m_busMutex);
            if (m_bus)
                gst_object_unref(m_bus);
            m_bus = nullptr;
        }
        gst_object_unref(m_pipeline);
        m_pipeline = nullptr;
    }

    // Touched on the line only.
    GstElement* m_pipeline = nullptr;

private:
    struct Line {
        std::mutex mutex;
        std::deque<std::function<void()>> jobs;
        bool running = false;

        void run()
        {
            for (;;) {
                std::function<void()> job;
                {
                    std::lock_guard lock(mutex);
                    if (jobs.empty()) {
                        running = false;
                        return;
                    }
                    job = std::move(jobs.front());
                    jobs.pop_front();
                }
                job();
            }
        }
    };

    std::shared_ptr<Line> m_line = std::make_shared<Line>();
    std::mutex m_busMutex;
    GstBus* m_bus = nullptr;
};

// What one recorder asks of GStreamer and the sound server: the microphone's opening, the file's start,
// the stop and the closing.
class RecordingSession : public SoundServerSession {
public:
    // The microphone is open and delivering sound.
    bool isOpen() const { return m_open && gate.heard; }

    // On the line: opens the microphone unless it is open; false with the reason when it cannot.
    bool open(QString* error)
    {
        const auto fail = [&](const QString& why) {
            if (error)
                *error = why;
            close();
            return false;
        };
        if (m_pipeline)
            return true;
        if (MicrophoneWatch::shared().relistIfNone() == 0)
            return fail(QStringLiteral("No microphone was found."));
        if (!startGStreamer())
            return fail(QStringLiteral("Recording needs GStreamer, which could not start."));
        gate.reset();
        GError* parseError = nullptr;
        m_pipeline = gst_parse_launch(kRecordingPipeline, &parseError);
        if (parseError || !m_pipeline) {
            const QString why = QString::fromUtf8(parseError ? parseError->message : "no pipeline");
            g_clear_error(&parseError);
            return fail(QStringLiteral("Recording could not be set up: ") + why);
        }
        // The presses are dated on the monotonic clock; so is the sound. The microphone stamps what it
        // hears against it ("skew": by the samples it delivers, placed on this clock when the first arrive).
        GstClock* monotonic = gst_system_clock_obtain();
        gst_pipeline_use_clock(GST_PIPELINE(m_pipeline), monotonic);
        gst_object_unref(monotonic);
        // The microphone's own buffer, which the sound server fills, holds a second rather than a fifth of
        // one: a source thread held up that long on a busy machine would otherwise lose what overflowed.
        g_signal_connect(m_pipeline, "deep-element-added",
                         G_CALLBACK(+[](GstBin*, GstBin*, GstElement* element, gpointer) {
                             if (!GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SOURCE))
                                 return;
                             GObjectClass* type = G_OBJECT_GET_CLASS(element);
                             if (g_object_class_find_property(type, "buffer-time"))
                                 g_object_set(element, "buffer-time", kSourceBufferMicroseconds, nullptr);
                             if (g_object_class_find_property(type, "slave-method"))
                                 gst_util_set_object_arg(G_OBJECT(element), "slave-method", "skew");
                         }),
                         nullptr);
        GstElement* hold = gst_bin_get_by_name(GST_BIN(m_pipeline), "hold");
        GstPad* entry = gst_element_get_static_pad(hold, "sink");
        gst_pad_add_probe(entry, GST_PAD_PROBE_TYPE_BUFFER, &SoundGate::arrive, &gate, nullptr);
        gst_object_unref(entry);
        GstPad* exit = gst_element_get_static_pad(hold, "src");
        gst_pad_add_probe(exit, GST_PAD_PROBE_TYPE_BUFFER, &SoundGate::leave, &gate, nullptr);
        gst_object_unref(exit);
        gst_object_unref(hold);
        takeBus();
        if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
            return fail(QStringLiteral("The microphone could not be opened."));
        m_open = true;
        return true;
    }

    // On the line: keeps the sound heard from `pressedAt` on into `path`, opening the microphone first
    // when it is not open; false with the reason when it cannot.
    bool record(const QString& path, std::chrono::steady_clock::time_point pressedAt, QString* error)
    {
        const auto fail = [&](const QString& why) {
            if (error)
                *error = why;
            close();
            return false;
        };
        if (!open(error))
            return false;
        GstElement* file = gst_element_factory_make("filesink", "file");
        if (!file)
            return fail(QStringLiteral("Recording needs GStreamer's file sink, which is missing."));
        // The path is set as a property, never put into the pipeline's text.
        g_object_set(file, "location", QFile::encodeName(path).constData(), "async", FALSE, nullptr);
        gst_bin_add(GST_BIN(m_pipeline), file);
        GstElement* mux = gst_bin_get_by_name(GST_BIN(m_pipeline), "mux");
        const bool linked = mux && gst_element_link(mux, file);
        if (mux)
            gst_object_unref(mux);
        if (!linked || !gst_element_sync_state_with_parent(file))
            return fail(QStringLiteral("The memo's file could not be opened: ") + path);
        // From now on the queue stops leaking: it holds what the encoder has yet to take.
        GstElement* hold = gst_bin_get_by_name(GST_BIN(m_pipeline), "hold");
        g_object_set(hold, "leaky", 0, "max-size-time", guint64(kRecordingQueue), nullptr);
        gst_object_unref(hold);
        // Kept from the press on, whenever the machine got round to it, as far back as the queue holds.
        const GstClockTime from = pressRunningTime(m_pipeline, pressedAt);
        gate.change([&] { gate.keepFrom = from; });
        return true;
    }

    // On the line: the sound heard up to the press goes into the file; the end of the stream, sent once it
    // has, makes the muxer write the file's index, without which it would not play.
    void stop(std::chrono::steady_clock::time_point pressedAt)
    {
        if (!m_pipeline)
            return;
        const GstClockTime until = pressRunningTime(m_pipeline, pressedAt);
        gate.change([&] { gate.keepUntil = std::max<GstClockTime>(until, gate.keepFrom); });
    }

    // On the line: ends the stream from the microphone's side, for a microphone that delivers nothing
    // more (it went away).
    void endStream()
    {
        if (!m_pipeline || gate.ended.exchange(true))
            return;
        GstElement* hold = gst_bin_get_by_name(GST_BIN(m_pipeline), "hold");
        GstPad* entry = gst_element_get_static_pad(hold, "sink");
        gst_pad_send_event(entry, gst_event_new_eos());
        gst_object_unref(entry);
        gst_object_unref(hold);
    }

    // On the line: closes the microphone and the file.
    void close()
    {
        m_open = false;
        if (!m_pipeline)
            return;
        // The queue's thread may be waiting for a recording that will not come.
        gate.change([this] { gate.closing = true; });
        closePipeline();
    }

    // Read by the streaming threads, the line and the main thread.
    SoundGate gate;

private:
    static constexpr gint64 kSourceBufferMicroseconds = 1000000;

    std::atomic<bool> m_open{false};
};

// One memo played through GStreamer: the speaker opens and closes on the session's line, as the
// microphone does, since the sound server takes its time over both.
class PlaybackSession : public SoundServerSession {
public:
    // On the line: starts playing `path`; false when it cannot start at all.
    bool start(const QString& path)
    {
        if (!startGStreamer())
            return false;
        m_pipeline = gst_element_factory_make("playbin", nullptr);
        if (!m_pipeline)
            return false;
        // The path is handed over as a property, never put into a pipeline's text.
        g_object_set(m_pipeline, "uri", QUrl::fromLocalFile(path).toEncoded().constData(), nullptr);
        takeBus();
        return gst_element_set_state(m_pipeline, GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE;
    }

    // On the line.
    void close() { closePipeline(); }
};

// One recording into one file, on a GStreamer pipeline of its own. Qt Multimedia's recorder is not
// used: on this Qt it records two channels whatever is asked, and on a busy machine some of its
// recordings came out empty.
//
// What is said between the two presses is kept whatever the machine's load: the microphone may be
// opened before the press (prepare), the pipeline runs on the system's monotonic clock, on which the
// presses are dated too, and the sound is judged by when it was heard, not by when a busy machine got
// round to it. (On the sound server's own clock, which settles for a second or more after the device
// opens, a press just after the opening dropped the memo's first half second.) At the stop the file is
// closed only once the sound heard up to the stop has reached it. Everything that asks the sound
// server, the file's opening and closing too, runs on the session's line, never on the main thread.
class GStreamerVoiceMemoRecorder final : public VoiceMemoRecorder {
public:
    GStreamerVoiceMemoRecorder()
    {
        m_busPoll.setInterval(50);
        connect(&m_busPoll, &QTimer::timeout, this, [this] { readBus(); });
    }

    ~GStreamerVoiceMemoRecorder() override
    {
        if (!m_closing)
            m_session->post([session = m_session] { session->close(); });
    }

    bool prepare() override
    {
        if (!m_preparing) {
            m_preparing = true;
            m_session->post([session = m_session] {
                QString ignored;
                session->open(&ignored);
            });
            m_busPoll.start();
        }
        return true;
    }

    bool isPrepared() const override { return m_session->isOpen(); }

    bool record(const QString& path, QString*, std::chrono::steady_clock::time_point pressedAt) override
    {
        m_recording = true;
        m_busPoll.start();
        m_session->post([session = m_session, guard = QPointer<QObject>(this), recorder = this, path, pressedAt] {
            QString error;
            if (!session->record(path, pressedAt, &error)) {
                onMainThread(guard, [recorder, error] {
                    recorder->m_startFailed = true;
                    if (!recorder->m_stopping) {
                        emit recorder->couldNotStart(error);
                        return;
                    }
                    // Already stopped: the memo that never started is judged, and the reason said, now.
                    recorder->m_failure = error;
                    recorder->finishOnce();
                });
            }
        });
        return true;
    }

    double currentTime() const override
    {
        // What has been heard since the press: the file lags it while a late stop could still come.
        const SoundGate& gate = m_session->gate;
        const GstClockTime from = gate.keepFrom;
        const GstClockTime to = std::min<GstClockTime>(gate.heardTo, gate.keepUntil);
        if (from == SoundGate::kNone || to <= from)
            return 0;
        return double(to - from) / double(GST_SECOND);
    }

    void stop(std::chrono::steady_clock::time_point pressedAt) override
    {
        if (m_stopping)
            return;
        m_stopping = true;
        if (m_failed || !m_recording || m_startFailed) {
            finishOnce();
            return;
        }
        m_session->post([session = m_session, pressedAt] { session->stop(pressedAt); });
        m_stopDeadline.setRemainingTime(kStopWaitMs);
        m_drainDeadline.setRemainingTime(kDrainWaitMs);
    }

    QString failure() const override { return m_failure; }

private:
    static constexpr int kStopWaitMs = 8000;
    // A microphone that delivers nothing more after the stop (it went away) ends the stream from here.
    static constexpr int kDrainWaitMs = 3000;

    void readBus()
    {
        if (m_closing)
            return;
        while (GstMessage* message = m_session->nextMessage()) {
            const bool ended = GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
            if (!ended && !m_failed) {
                GError* error = nullptr;
                gst_message_parse_error(message, &error, nullptr);
                qCWarning(lcVoiceMemoAudio) << "Recording failed:" << (error ? error->message : "");
                const QString why = failureText(error);
                g_clear_error(&error);
                if (!m_recording) {
                    // A microphone opened ahead of a press that failed is simply closed; the press opens
                    // it again and says why when it cannot.
                    gst_message_unref(message);
                    m_session->post([session = m_session] { session->close(); });
                    return;
                }
                m_failure = why;
                m_failed = true;
                if (!m_stopping)
                    emit failed(m_failure);
            }
            gst_message_unref(message);
            if (m_stopping && (ended || m_failed)) {
                finishOnce();
                return;
            }
        }
        if (m_stopping && m_drainDeadline.hasExpired() && !m_drainAsked) {
            m_drainAsked = true;
            qCWarning(lcVoiceMemoAudio) << "The microphone delivered nothing after the stop; ending the recording";
            m_session->post([session = m_session] { session->endStream(); });
        }
        if (m_stopping && m_stopDeadline.hasExpired()) {
            qCWarning(lcVoiceMemoAudio) << "The recording did not end within" << kStopWaitMs << "ms";
            finishOnce();
        }
    }

    // Closes the pipeline on the line and says the recording is over once the file is closed.
    void finishOnce()
    {
        if (m_closing)
            return;
        m_closing = true;
        m_busPoll.stop();
        const SoundGate& gate = m_session->gate;
        const auto seconds = [](GstClockTime t) { return t == SoundGate::kNone ? -1.0 : double(t) / GST_SECOND; };
        qCDebug(lcVoiceMemoAudio).nospace() << "Kept the sound heard from " << seconds(gate.firstKept) << " s to "
                                            << seconds(gate.keptTo) << " s of the pipeline's time; pressed at "
                                            << seconds(gate.keepFrom) << " s and " << seconds(gate.keepUntil) << " s";
        m_session->post([session = m_session, guard = QPointer<QObject>(this), recorder = this] {
            session->close();
            onMainThread(guard, [recorder] { emit recorder->finished(); });
        });
    }

    std::shared_ptr<RecordingSession> m_session = std::make_shared<RecordingSession>();
    QTimer m_busPoll;
    QDeadlineTimer m_stopDeadline;
    QDeadlineTimer m_drainDeadline;
    QString m_failure;
    bool m_preparing = false;
    bool m_recording = false;
    bool m_startFailed = false;
    bool m_stopping = false;
    bool m_failed = false;
    bool m_drainAsked = false;
    bool m_closing = false;
};

class GStreamerVoiceMemoPlayer final : public VoiceMemoPlayer {
public:
    GStreamerVoiceMemoPlayer()
    {
        m_busPoll.setInterval(50);
        connect(&m_busPoll, &QTimer::timeout, this, [this] { readBus(); });
    }

    ~GStreamerVoiceMemoPlayer() override { close(); }

    bool play(const QString& path) override
    {
        m_busPoll.start();
        m_session->post([session = m_session, guard = QPointer<QObject>(this), player = this, path] {
            if (session->start(path))
                return;
            session->close();
            qCWarning(lcVoiceMemoAudio) << "The memo could not be played";
            onMainThread(guard, [player] { player->end(); });
        });
        return true;
    }

    void stop() override { close(); }

private:
    void readBus()
    {
        while (GstMessage* message = m_session->nextMessage()) {
            if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
                GError* error = nullptr;
                gst_message_parse_error(message, &error, nullptr);
                qCWarning(lcVoiceMemoAudio) << "The memo could not be played:" << (error ? error->message : "");
                g_clear_error(&error);
            }
            gst_message_unref(message);
            end();
            return;
        }
    }

    // The memo reached its end or could not go on.
    void end()
    {
        if (m_closed)
            return;
        close();
        emit finished();
    }

    void close()
    {
        if (m_closed)
            return;
        m_closed = true;
        m_busPoll.stop();
        m_session->post([session = m_session] { session->close(); });
    }

    std::shared_ptr<PlaybackSession> m_session = std::make_shared<PlaybackSession>();
    QTimer m_busPoll;
    bool m_closed = false;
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
    backends.makePlayer = [] { return std::make_unique<GStreamerVoiceMemoPlayer>(); };
    MicrophoneWatch::shared();
    backends.microphoneGranted = [] {
        MicrophoneWatch& watch = MicrophoneWatch::shared();
        watch.relistSoonIfNone();
        return watch.count() > 0;
    };
    backends.recordingUnavailableReason = []() -> std::optional<QString> {
        std::lock_guard lock(g_unavailableMutex);
        return g_unavailable;
    };
    backends.watchInputDevices = [](QObject* owner, std::function<void()> changed) {
        MicrophoneWatch::shared().listen(owner, std::move(changed));
    };
    backends.revealFile = [](const QString& path) { platform::Workspace::shared().revealInFileManager(path); };
    backends.folder = defaultVoiceMemosFolder();
    return backends;
}

} // namespace tessarine::widgets::media
