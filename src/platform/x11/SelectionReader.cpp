#include "platform/x11/SelectionReader.h"

#include "platform/unicode/ClipboardTextDecoder.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QLoggingCategory>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <poll.h>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

Q_LOGGING_CATEGORY(lcSelection, "tessarine.x11.selection", QtInfoMsg)

namespace tessarine::platform {
namespace {

struct SelectionReplyFree {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T>
using SelectionReply = std::unique_ptr<T, SelectionReplyFree>;

// Where the bytes of one conversion go, chunk by chunk.
class SelectionSink {
public:
    virtual ~SelectionSink() = default;
    // How many bytes of a property that arrives whole are worth fetching.
    virtual qsizetype byteBound() const = 0;
    // An incremental transfer announced (at least) this many bytes; false when they are not wanted.
    virtual bool expect(qint64 size) = 0;
    // False when nothing more is wanted: the transfer stops there.
    virtual bool take(const char* bytes, qsizetype size, xcb_atom_t type) = 0;
    // The owner had more than was fetched of a property that arrived whole.
    virtual void moreWasOffered() = 0;
    // The first increment of a transfer, before it is taken; false leaves the transfer there.
    virtual bool firstIncrement(qint64 /*announced*/, QByteArrayView /*bytes*/) { return true; }
};

// Bytes of a type other than text: kept only when the whole of them fits the bound.
class SelectionBytesSink final : public SelectionSink {
public:
    explicit SelectionBytesSink(qsizetype bound) : m_bound(bound) {}
    qsizetype byteBound() const override { return m_bound + 1; }
    bool expect(qint64 size) override
    {
        m_overflow = size > m_bound;
        return !m_overflow;
    }
    bool take(const char* bytes, qsizetype size, xcb_atom_t) override
    {
        if (m_bytes.size() + size > m_bound) {
            m_overflow = true;
            m_bytes.clear();
            return false;
        }
        m_bytes.append(bytes, size);
        return true;
    }
    void moreWasOffered() override
    {
        m_overflow = true;
        m_bytes.clear();
    }
    bool overflow() const { return m_overflow; }
    QByteArray take() { return std::move(m_bytes); }

private:
    qsizetype m_bound;
    QByteArray m_bytes;
    bool m_overflow = false;
};

// A text, decoded as it arrives and cut once it passes the bound, so a huge copy costs no more than
// its first part.
class SelectionTextSink final : public SelectionSink {
public:
    SelectionTextSink(qsizetype maxLength, xcb_atom_t latin1Type, std::optional<SelectionFirstPart> unless = {})
        : m_maxLength(maxLength), m_latin1Type(latin1Type), m_unless(unless)
    {
    }
    // A UTF-16 unit takes at most three bytes of UTF-8 (four bytes make two units).
    qsizetype byteBound() const override { return (m_maxLength + 1) * 3 + 4; }
    bool expect(qint64) override { return true; }
    bool take(const char* bytes, qsizetype size, xcb_atom_t type) override
    {
        // Only as much of a large increment is decoded as the bound can still take; the rest follows
        // only when that part decoded to fewer characters than it could (bytes that are no UTF-8).
        const qsizetype wanted = std::min(size, (m_maxLength + 1 - m_text.size()) * 3 + 4);
        append(bytes, wanted, type);
        if (m_text.size() <= m_maxLength && wanted < size)
            append(bytes + wanted, size - wanted, type);
        if (m_text.size() <= m_maxLength)
            return true;
        m_text.truncate(m_maxLength + 1);
        m_cut = true;
        return false;
    }
    void moreWasOffered() override
    {
        // The bytes fetched already hold more than the bound, so the text was cut by `take`.
        m_cut = true;
    }
    bool firstIncrement(qint64 announced, QByteArrayView bytes) override
    {
        m_firstPart = SelectionFirstPart{announced, qHash(bytes)};
        m_firstPartSeen = m_unless == m_firstPart;
        return !m_firstPartSeen;
    }
    bool cut() const { return m_cut; }
    const std::optional<SelectionFirstPart>& firstPart() const { return m_firstPart; }
    bool firstPartSeen() const { return m_firstPartSeen; }
    QString take()
    {
        if (!m_cut)
            m_text += m_decoder.finish();
        return std::move(m_text);
    }

private:
    void append(const char* bytes, qsizetype size, xcb_atom_t type)
    {
        if (type == m_latin1Type)
            m_text += QString::fromLatin1(bytes, size);
        else
            m_text += m_decoder.decode(QByteArrayView(bytes, size));
    }

    qsizetype m_maxLength;
    xcb_atom_t m_latin1Type;
    std::optional<SelectionFirstPart> m_unless;
    unicode::ClipboardTextDecoder m_decoder;
    QString m_text;
    bool m_cut = false;
    std::optional<SelectionFirstPart> m_firstPart;
    bool m_firstPartSeen = false;
};

// One connection, one window that receives the conversions, and the bounds shared by all of them.
class SelectionTransfer {
public:
    enum class Outcome { done, refused, failed };

    SelectionTransfer(const QByteArray& displayName, const SelectionReadLimits& limits)
        : m_silence(limits.silence), m_deadline(limits.deadline)
    {
        int screenNumber = 0;
        m_connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), &screenNumber);
        if (!m_connection || xcb_connection_has_error(m_connection))
            return;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (!screens.rem)
            return;
        m_window = xcb_generate_id(m_connection);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screens.data->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
    }

    ~SelectionTransfer()
    {
        if (!m_connection)
            return;
        // An owner that sent increments still turns to the window once the last one is taken (xsel
        // stops watching it then); were it destroyed at once, the owner would die of the error. The
        // window stays a while on a connection of its own.
        if (m_incremental)
            closeLater(m_connection);
        else
            xcb_disconnect(m_connection);
    }

    SelectionTransfer(const SelectionTransfer&) = delete;
    SelectionTransfer& operator=(const SelectionTransfer&) = delete;

    bool ready() const { return m_window != XCB_NONE && !xcb_connection_has_error(m_connection); }
    xcb_connection_t* connection() const { return m_connection; }
    bool timedOut() const { return m_deadline.hasExpired(); }

    std::vector<xcb_atom_t> atoms(const QList<QByteArray>& names) const
    {
        std::vector<xcb_intern_atom_cookie_t> cookies;
        cookies.reserve(names.size());
        for (const QByteArray& name : names)
            cookies.push_back(xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.constData()));
        std::vector<xcb_atom_t> result;
        result.reserve(names.size());
        for (const auto cookie : cookies) {
            SelectionReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookie, nullptr));
            result.push_back(reply ? reply->atom : XCB_NONE);
        }
        return result;
    }

    QStringList atomNames(const std::vector<xcb_atom_t>& atoms) const
    {
        std::vector<xcb_get_atom_name_cookie_t> cookies;
        cookies.reserve(atoms.size());
        for (const xcb_atom_t atom : atoms)
            cookies.push_back(xcb_get_atom_name(m_connection, atom));
        QStringList names;
        for (const auto cookie : cookies) {
            SelectionReply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(m_connection, cookie, nullptr));
            if (reply)
                names.append(QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                                 xcb_get_atom_name_name_length(reply.get())));
        }
        return names;
    }

    bool hasOwner(xcb_atom_t selection) const
    {
        SelectionReply<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr));
        return reply && reply->owner != XCB_NONE;
    }

    // Asks the owner to convert `selection` to `target` into `property` of our window, and feeds what
    // arrives to `sink`, whole or in increments.
    Outcome convert(xcb_atom_t selection, xcb_atom_t target, xcb_atom_t property, xcb_atom_t incrType,
                    SelectionSink& sink)
    {
        xcb_convert_selection(m_connection, m_window, selection, target, property, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
        SelectionReply<xcb_generic_event_t> event(waitForEvent(
            [&](const xcb_generic_event_t* candidate) {
                if ((candidate->response_type & 0x7f) != XCB_SELECTION_NOTIFY)
                    return false;
                const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(candidate);
                return notify->requestor == m_window && notify->selection == selection && notify->target == target;
            },
            nextWord()));
        if (!event) {
            reportGivenUp();
            return Outcome::failed;
        }
        if (reinterpret_cast<const xcb_selection_notify_event_t*>(event.get())->property == XCB_NONE)
            return Outcome::refused;

        const uint32_t words = uint32_t(std::min<qsizetype>(sink.byteBound() / 4 + 1, UINT32_MAX / 4));
        SelectionReply<xcb_get_property_reply_t> first(property_(property, false, words));
        if (!first)
            return Outcome::failed;
        if (first->type != incrType) {
            const int length = xcb_get_property_value_length(first.get());
            if (sink.take(static_cast<const char*>(xcb_get_property_value(first.get())), length, first->type)
                && first->bytes_after > 0)
                sink.moreWasOffered();
            xcb_delete_property(m_connection, m_window, property);
            xcb_flush(m_connection);
            return Outcome::done;
        }

        qint64 announced = 0;
        if (first->format == 32 && xcb_get_property_value_length(first.get()) >= 4)
            announced = *static_cast<const uint32_t*>(xcb_get_property_value(first.get()));
        // Deleting the announcement asks for the first increment; each deletion after that for the next.
        m_incremental = true;
        xcb_delete_property(m_connection, m_window, property);
        xcb_flush(m_connection);
        if (!sink.expect(announced)) {
            drainIncrements(property);
            return Outcome::done;
        }
        for (bool first = true;; first = false) {
            SelectionReply<xcb_generic_event_t> change(waitForEvent(newValueOf(property), nextWord()));
            if (!change) {
                reportGivenUp();
                drainIncrements(property);
                return Outcome::failed;
            }
            // An increment larger than the whole bound is enough to end the transfer, so no more of it
            // is fetched; the rest of it is then dropped with the increments that follow.
            SelectionReply<xcb_get_property_reply_t> chunk(property_(property, false, words));
            if (!chunk)
                return Outcome::failed;
            const int length = xcb_get_property_value_length(chunk.get());
            const auto* bytes = static_cast<const char*>(xcb_get_property_value(chunk.get()));
            // Left undeleted, the increment asks for no next one.
            if (first && length > 0 && !sink.firstIncrement(announced, QByteArrayView(bytes, length)))
                return Outcome::done;
            xcb_delete_property(m_connection, m_window, property);
            xcb_flush(m_connection);
            if (length == 0)
                return Outcome::done;
            if (!sink.take(bytes, length, chunk->type)) {
                drainIncrements(property);
                return Outcome::done;
            }
            if (chunk->bytes_after > 0) {
                sink.moreWasOffered();
                drainIncrements(property);
                return Outcome::done;
            }
        }
    }

private:
    // How long the rest of a transfer that is dropped may take: a copy of hundreds of megabytes drains
    // in seconds; each of its increments is awaited as long as any answer of the owner.
    static constexpr std::chrono::milliseconds kDrainWait{60000};
    // How long the window of a transfer made in increments outlives the read.
    static constexpr std::chrono::seconds kLingerAfterIncrements{10};

    // When the owner's next word is due: its silence is bounded from each request, and a read that is
    // answered steadily still ends at the deadline.
    QDeadlineTimer nextWord() const
    {
        const QDeadlineTimer silence(m_silence);
        return silence.deadline() < m_deadline.deadline() ? silence : m_deadline;
    }

    void reportGivenUp() const
    {
        if (m_deadline.hasExpired())
            qCInfo(lcSelection) << "Gave up reading the selection: it was still arriving at the read's deadline";
        else
            qCInfo(lcSelection) << "Gave up reading the selection: its owner was silent for" << m_silence.count()
                                << "ms";
    }

    // Matches the event that says the owner put a new value (the next increment) in `property`.
    std::function<bool(const xcb_generic_event_t*)> newValueOf(xcb_atom_t property) const
    {
        return [window = m_window, property](const xcb_generic_event_t* candidate) {
            if ((candidate->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                return false;
            const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(candidate);
            return notify->window == window && notify->atom == property && notify->state == XCB_PROPERTY_NEW_VALUE;
        };
    }

    // Takes the rest of an incremental transfer that is no longer wanted and drops it unread, once the
    // deletion that asks for the next increment has been sent. An owner cannot be told to stop: one whose
    // requestor goes away mid-way dies of the error (xclip) or waits for ever (xsel), and with it goes
    // the copy for every program. Each increment is sized without being fetched, and deleted.
    void drainIncrements(xcb_atom_t property)
    {
        const QDeadlineTimer whole(kDrainWait);
        for (;;) {
            QDeadlineTimer next(m_silence);
            if (whole.deadline() < next.deadline())
                next = whole;
            SelectionReply<xcb_generic_event_t> change(waitForEvent(newValueOf(property), next));
            if (!change) {
                qCWarning(lcSelection) << "The selection's owner stopped sending the rest of a transfer that was"
                                       << "given up";
                return;
            }
            SelectionReply<xcb_get_property_reply_t> size(property_(property, false, 0));
            xcb_delete_property(m_connection, m_window, property);
            xcb_flush(m_connection);
            if (!size || size->bytes_after == 0)
                return;
        }
    }

    xcb_get_property_reply_t* property_(xcb_atom_t property, bool remove, uint32_t words) const
    {
        return xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, remove, m_window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, words), nullptr);
    }

    // The first event that matches, or null at the deadline or when the connection breaks. Other events
    // are dropped.
    xcb_generic_event_t* waitForEvent(const std::function<bool(const xcb_generic_event_t*)>& matches,
                                      const QDeadlineTimer& deadline) const
    {
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                if (matches(event))
                    return event;
                std::free(event);
            }
            if (xcb_connection_has_error(m_connection))
                return nullptr;
            const qint64 remaining = deadline.remainingTime();
            if (remaining == 0)
                return nullptr;
            pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            const int timeout = remaining < 0 ? -1 : int(std::min<qint64>(remaining, INT_MAX));
            if (::poll(&descriptor, 1, timeout) < 0 && errno != EINTR)
                return nullptr;
        }
    }

    // Closes connections a while after they are handed over, on a thread of its own.
    static void closeLater(xcb_connection_t* connection)
    {
        struct Closer {
            std::mutex mutex;
            std::condition_variable wake;
            std::deque<std::pair<std::chrono::steady_clock::time_point, xcb_connection_t*>> queue;
        };
        // Never destroyed: the thread may still wait when the program ends, and the connections close
        // with the process then.
        static Closer* closer = [] {
            auto* made = new Closer;
            std::thread([made] {
                std::unique_lock lock(made->mutex);
                for (;;) {
                    made->wake.wait(lock, [made] { return !made->queue.empty(); });
                    const auto [when, connection] = made->queue.front();
                    if (made->wake.wait_until(lock, when) == std::cv_status::no_timeout)
                        continue;
                    made->queue.pop_front();
                    xcb_disconnect(connection);
                }
            }).detach();
            return made;
        }();
        {
            const std::lock_guard lock(closer->mutex);
            closer->queue.emplace_back(std::chrono::steady_clock::now() + kLingerAfterIncrements, connection);
        }
        closer->wake.notify_one();
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    std::chrono::milliseconds m_silence;
    QDeadlineTimer m_deadline;
    bool m_incremental = false;
};

// The text targets, best first: UTF-8 where the owner offers it, Latin-1 otherwise.
const QList<QByteArray> kSelectionTextTargets = {QByteArrayLiteral("UTF8_STRING"),
                                                 QByteArrayLiteral("text/plain;charset=utf-8"),
                                                 QByteArrayLiteral("STRING"), QByteArrayLiteral("text/plain")};

} // namespace

SelectionContents readSelection(const QByteArray& displayName, const QStringList& types,
                                const SelectionReadLimits& limits, const QByteArray& selection)
{
    SelectionContents contents;
    SelectionTransfer transfer(displayName, limits);
    if (!transfer.ready()) {
        qCDebug(lcSelection) << "No X display to read the selection from";
        return contents;
    }
    enum AtomIndex { kSelection, kTargets, kIncr, kTargetsProperty };
    const std::vector<xcb_atom_t> fixed =
        transfer.atoms({selection, QByteArrayLiteral("TARGETS"), QByteArrayLiteral("INCR"),
                        QByteArrayLiteral("TESSARINE_SELECTION_TARGETS")});
    if (!transfer.hasOwner(fixed[kSelection])) {
        contents.answered = true;
        return contents;
    }

    // Every conversion lands in a property of its own, so a late increment of one that was given up on
    // never mixes into the next.
    SelectionBytesSink targetSink(64 * 1024);
    const auto targetsOutcome =
        transfer.convert(fixed[kSelection], fixed[kTargets], fixed[kTargetsProperty], fixed[kIncr], targetSink);
    if (targetsOutcome == SelectionTransfer::Outcome::failed)
        return contents;
    contents.answered = true;
    QList<QByteArray> textTargets;
    QList<QByteArray> dataTargets;
    if (targetsOutcome == SelectionTransfer::Outcome::done && !targetSink.overflow()) {
        const QByteArray list = targetSink.take();
        std::vector<xcb_atom_t> offered(size_t(list.size()) / sizeof(xcb_atom_t));
        std::memcpy(offered.data(), list.constData(), offered.size() * sizeof(xcb_atom_t));
        contents.offered = transfer.atomNames(offered);
        for (const QByteArray& target : kSelectionTextTargets) {
            if (contents.offered.contains(QString::fromLatin1(target)))
                textTargets.append(target);
        }
        bool explicitImage = false;
        for (const QString& type : types) {
            if (type == QLatin1String("image/*")) {
                if (explicitImage)
                    continue;
                const auto picture =
                    std::find_if(contents.offered.cbegin(), contents.offered.cend(), [&types](const QString& name) {
                        return name.startsWith(QLatin1String("image/")) && !types.contains(name);
                    });
                if (picture != contents.offered.cend())
                    dataTargets.append(picture->toLatin1());
            } else if (contents.offered.contains(type)) {
                dataTargets.append(type.toLatin1());
                explicitImage = explicitImage || type.startsWith(QLatin1String("image/"));
            }
        }
    } else {
        // An owner without a list of targets still answers for text, as the oldest programs do.
        textTargets = {QByteArrayLiteral("UTF8_STRING"), QByteArrayLiteral("STRING")};
    }

    QList<QByteArray> names = dataTargets + textTargets;
    const qsizetype targetCount = names.size();
    for (qsizetype i = 0; i < targetCount; ++i)
        names.append("TESSARINE_SELECTION_" + QByteArray::number(i));
    names.append(QByteArrayLiteral("STRING"));
    const std::vector<xcb_atom_t> atoms = transfer.atoms(names);
    const xcb_atom_t latin1 = atoms.back();

    bool imageRead = false;
    for (qsizetype i = 0; i < dataTargets.size() && !transfer.timedOut(); ++i) {
        const bool image = dataTargets[i].startsWith("image/");
        if (image && imageRead)
            continue;
        SelectionBytesSink sink(image ? limits.maxImageBytes : limits.maxOtherBytes);
        if (transfer.convert(fixed[kSelection], atoms[size_t(i)], atoms[size_t(targetCount + i)], fixed[kIncr], sink)
                != SelectionTransfer::Outcome::done
            || sink.overflow()) {
            if (sink.overflow())
                qCInfo(lcSelection) << "Left out the selection's" << dataTargets[i] << "over its size bound";
            continue;
        }
        imageRead = imageRead || image;
        contents.data.append({QString::fromLatin1(dataTargets[i]), sink.take()});
    }
    for (qsizetype i = 0; i < textTargets.size() && !transfer.timedOut(); ++i) {
        const qsizetype index = dataTargets.size() + i;
        SelectionTextSink sink(limits.maxTextLength, latin1, limits.unlessFirstPartIs);
        const auto outcome = transfer.convert(fixed[kSelection], atoms[size_t(index)],
                                              atoms[size_t(targetCount + index)], fixed[kIncr], sink);
        if (outcome == SelectionTransfer::Outcome::refused)
            continue;
        contents.textFirstPart = sink.firstPart();
        if (sink.firstPartSeen()) {
            contents.firstPartSeen = true;
            break;
        }
        // A text broken off mid-way is not the text that was copied, unless it was cut anyway.
        if (outcome == SelectionTransfer::Outcome::done || sink.cut()) {
            contents.textCut = sink.cut();
            contents.text = sink.take();
        }
        break;
    }
    return contents;
}

} // namespace tessarine::platform
