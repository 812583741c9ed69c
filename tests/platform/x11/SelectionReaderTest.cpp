// The selection reader against real owners: Qt, GTK 3 and Tk programs, texts large enough for the
// incremental protocol each of them speaks, and an owner that takes the clipboard and never answers.
#include "platform/x11/SelectionReader.h"
#include "support/OutsidePrograms.h"
#include "support/WaitUntil.h"

#include "support/X11Session.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <thread>
#include <xcb/xcb.h>

using tessarine::platform::readSelection;
using tessarine::platform::SelectionContents;
using tessarine::platform::SelectionReadLimits;
using tessarine::testing::X11Session;
using namespace std::chrono_literals;

namespace {

const QStringList kClipboardTypes = {QStringLiteral("x-kde-passwordManagerHint"), QStringLiteral("text/uri-list"),
                                     QStringLiteral("x-special/gnome-copied-files"), QStringLiteral("image/png"),
                                     QStringLiteral("image/*")};

// One-, two-, three- and four-byte characters in turn, so a cut by bytes would land inside one. Tk 8.6
// keeps characters beyond the first plane as broken surrogates and sends them as such, so its texts
// stay within that plane.
QString mixedText(qsizetype atLeast, bool beyondFirstPlane = true)
{
    const QString pattern = beyondFirstPlane ? QStringLiteral("a é € 😀 Ж\n") : QStringLiteral("a é € ✓ Ж\n");
    QString text;
    text.reserve(atLeast + pattern.size());
    while (text.size() < atLeast)
        text += pattern;
    return text;
}

// Where two texts part, for a failure message that a person can act on.
std::string firstDifference(const QString& actual, const QString& expected)
{
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    const auto around = [at](const QString& text) {
        QString part;
        for (qsizetype i = std::max<qsizetype>(0, at - 4); i < std::min(text.size(), at + 6); ++i)
            part += QStringLiteral("%1 ").arg(text[i].unicode(), 4, 16, QLatin1Char('0'));
        return part.toStdString();
    };
    return "first difference at " + std::to_string(at) + ": got " + around(actual) + "| expected " + around(expected);
}

enum class Toolkit { qt, gtk, tk };

const char* toolkitName(Toolkit toolkit)
{
    switch (toolkit) {
    case Toolkit::qt:
        return "Qt";
    case Toolkit::gtk:
        return "GTK 3";
    case Toolkit::tk:
        return "Tk";
    }
    return "?";
}

// Another program that holds the clipboard until it is let go.
class ClipboardOwner {
public:
    ~ClipboardOwner()
    {
        m_process.closeWriteChannel();
        tessarine::testing::endProgram(m_process);
    }

    // Starts the owner; true once it says it owns the selection.
    bool start(const QString& program, const QStringList& arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(program, arguments);
        if (!X11Session::waitUntil(
                [this] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }))
            return false;
        return m_process.readLine().trimmed() == "owning";
    }

    // Copies the text with the toolkit's own clipboard.
    bool copyText(Toolkit toolkit, const QString& file)
    {
        switch (toolkit) {
        case Toolkit::qt:
            return start(QStringLiteral(TESSARINE_CLIPBOARD_OWNER),
                         {QStringLiteral("--own"), QStringLiteral("--type"), QStringLiteral("text/plain"), file});
        case Toolkit::gtk:
            return start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(TESSARINE_GTK_CLIPBOARD_OWNER), file});
        case Toolkit::tk:
            return start(QStringLiteral("wish"), {QStringLiteral(TESSARINE_TK_CLIPBOARD_OWNER), file});
        }
        return false;
    }

private:
    QProcess m_process;
};

class SelectionReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        session = X11Session::current();
        ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
        ASSERT_TRUE(folder.isValid());
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(bytes), bytes.size());
        return file.fileName();
    }

    SelectionContents read(const SelectionReadLimits& limits = {})
    {
        return readSelection(session->display(), kClipboardTypes, limits);
    }

    X11Session* session = nullptr;
    QTemporaryDir folder;
};

TEST_F(SelectionReaderTest, TextOfEachToolkitArrivesWhole)
{
    // Small enough to arrive in one property, and large enough for GTK and Tk to send it in increments.
    for (const Toolkit toolkit : {Toolkit::qt, Toolkit::gtk, Toolkit::tk}) {
        const bool beyondFirstPlane = toolkit != Toolkit::tk;
        const std::vector<std::pair<const char*, QString>> texts = {
            {"a line", beyondFirstPlane ? QStringLiteral("Grüße, €5 and 😀 from the clipboard")
                                        : QStringLiteral("Grüße, €5 and ✓ from the clipboard")},
            {"300 KB", mixedText(150 * 1024, beyondFirstPlane)},
        };
        for (const auto& [what, text] : texts) {
            SCOPED_TRACE(std::string(toolkitName(toolkit)) + ", " + what);
            const QString file = writeFile(QStringLiteral("copied.txt"), text.toUtf8());
            ClipboardOwner owner;
            ASSERT_TRUE(owner.copyText(toolkit, file));
            const SelectionContents contents = read();
            EXPECT_TRUE(contents.answered);
            EXPECT_TRUE(contents.offered.contains(QStringLiteral("UTF8_STRING")))
                << contents.offered.join(u' ').toStdString();
            ASSERT_TRUE(contents.text.has_value());
            EXPECT_EQ(contents.text->size(), text.size());
            EXPECT_TRUE(*contents.text == text) << firstDifference(*contents.text, text);
            EXPECT_FALSE(contents.textCut);
            EXPECT_TRUE(contents.data.isEmpty());
        }
    }
}

// A huge copy costs its first part only: the transfer stops once the bound is passed, one character
// beyond it is kept to tell the text was longer, and a character is never split.
TEST_F(SelectionReaderTest, HugeTextIsCutAtTheBoundAsItArrives)
{
    struct Case {
        Toolkit toolkit;
        qsizetype length;
        qsizetype bound;
    };
    const std::vector<Case> cases = {
        {Toolkit::qt, 30 << 20, 1 << 20}, // about 40 MB of UTF-8, which Qt sends in increments of megabytes
        {Toolkit::gtk, 2 << 20, 300000},
        {Toolkit::tk, 1 << 20, 100001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toolkitName(c.toolkit));
        const QString text = mixedText(c.length, c.toolkit != Toolkit::tk);
        const QString file = writeFile(QStringLiteral("huge.txt"), text.toUtf8());
        ClipboardOwner owner;
        ASSERT_TRUE(owner.copyText(c.toolkit, file));
        SelectionReadLimits limits;
        limits.maxTextLength = c.bound;
        limits.deadline = 20s;
        const SelectionContents contents = read(limits);
        EXPECT_TRUE(contents.answered);
        ASSERT_TRUE(contents.text.has_value());
        EXPECT_TRUE(contents.textCut);
        ASSERT_EQ(contents.text->size(), c.bound + 1);
        EXPECT_TRUE(*contents.text == text.left(c.bound + 1)) << firstDifference(*contents.text, text);
    }
}

TEST_F(SelectionReaderTest, PicturesAndFileListsArriveWithinTheirBounds)
{
    QImage picture(300, 200, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray png;
    {
        QFile out(folder.filePath(QStringLiteral("picture.png")));
        ASSERT_TRUE(picture.save(&out, "PNG"));
    }
    QFile pngFile(folder.filePath(QStringLiteral("picture.png")));
    ASSERT_TRUE(pngFile.open(QIODevice::ReadOnly));
    png = pngFile.readAll();
    const QByteArray uris = "file:///home/user/report.pdf\r\nfile:///home/user/photo.jpg\r\n";
    const QString uriFile = writeFile(QStringLiteral("uris"), uris);

    ClipboardOwner owner;
    ASSERT_TRUE(owner.start(QStringLiteral(TESSARINE_CLIPBOARD_OWNER),
                            {QStringLiteral("--own"), QStringLiteral("--type"), QStringLiteral("image/png"),
                             pngFile.fileName(), QStringLiteral("--type"), QStringLiteral("text/uri-list"), uriFile}));
    const auto valueOf = [](const SelectionContents& contents, const QString& type) -> std::optional<QByteArray> {
        for (const auto& [name, bytes] : contents.data) {
            if (name == type)
                return bytes;
        }
        return std::nullopt;
    };

    const SelectionContents contents = read();
    ASSERT_TRUE(contents.answered);
    EXPECT_EQ(valueOf(contents, QStringLiteral("image/png")), png);
    EXPECT_EQ(valueOf(contents, QStringLiteral("text/uri-list")), uris);
    // The PNG stands for every picture type the owner offers besides it.
    EXPECT_EQ(std::count_if(contents.data.cbegin(), contents.data.cend(),
                            [](const auto& entry) { return entry.first.startsWith(QLatin1String("image/")); }),
              1);

    // Over its bound, a picture is left out whole, never kept cut.
    SelectionReadLimits limits;
    limits.maxImageBytes = png.size() - 1;
    const SelectionContents bounded = read(limits);
    EXPECT_TRUE(bounded.answered);
    EXPECT_FALSE(valueOf(bounded, QStringLiteral("image/png")).has_value());
    EXPECT_EQ(valueOf(bounded, QStringLiteral("text/uri-list")), uris);
}

// A program that took the clipboard and then stopped answering (hung, or stopped in a debugger).
class SilentOwner {
public:
    explicit SilentOwner(const QByteArray& display)
    {
        m_connection = xcb_connect(display.constData(), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const auto cookie = xcb_intern_atom(m_connection, 0, 9, "CLIPBOARD");
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(m_connection, cookie, nullptr);
        xcb_set_selection_owner(m_connection, window, atom->atom, XCB_CURRENT_TIME);
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, atom->atom), nullptr);
        m_owning = owner && owner->owner == window;
        std::free(owner);
        std::free(atom);
    }
    ~SilentOwner() { xcb_disconnect(m_connection); }
    bool owning() const { return m_owning; }

private:
    xcb_connection_t* m_connection = nullptr;
    bool m_owning = false;
};

TEST_F(SelectionReaderTest, OwnerThatNeverAnswersIsGivenUpAfterItsSilence)
{
    SilentOwner owner(session->display());
    ASSERT_TRUE(owner.owning());
    SelectionReadLimits limits;
    limits.silence = 300ms;
    QElapsedTimer elapsed;
    elapsed.start();
    const SelectionContents contents = read(limits);
    // Bounded by the silence, with room for a loaded machine: the point is that it ends at all.
    EXPECT_LT(elapsed.elapsed(), 5000);
    EXPECT_FALSE(contents.answered);
    EXPECT_FALSE(contents.text.has_value());
    EXPECT_TRUE(contents.data.isEmpty());
}

// An owner that sends a text in small increments with a pause before each, as a program starved of
// CPU does, on a thread of its own. With `silentAfter`, its first transfer stops after that many
// increments (the owner hung mid-way), while later requests are still served whole.
class PacedOwner {
public:
    struct Pace {
        qsizetype increment = 1000;
        std::chrono::milliseconds pause{0};
        std::optional<int> silentAfter;
    };

    PacedOwner(const QByteArray& display, const QByteArray& selection, QByteArray text, Pace pace)
        : m_text(std::move(text)), m_pace(pace)
    {
        m_connection = xcb_connect(display.constData(), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_selection = atom(selection);
        m_targets = atom("TARGETS");
        m_utf8 = atom("UTF8_STRING");
        m_incr = atom("INCR");
        xcb_set_selection_owner(m_connection, m_window, m_selection, XCB_CURRENT_TIME);
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_selection), nullptr);
        m_owning = owner && owner->owner == m_window;
        std::free(owner);
        if (m_owning)
            m_thread = std::thread([this] { serve(); });
    }

    ~PacedOwner()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        xcb_disconnect(m_connection);
    }

    PacedOwner(const PacedOwner&) = delete;
    PacedOwner& operator=(const PacedOwner&) = delete;

    bool owning() const { return m_owning; }

private:
    struct Transfer {
        xcb_window_t requestor = XCB_NONE;
        xcb_atom_t property = XCB_NONE;
        qsizetype offset = 0;
        int sent = 0;
        bool silent = false;
        bool finished = false;
        std::optional<std::chrono::steady_clock::time_point> due;
    };

    xcb_atom_t atom(const QByteArray& name) const
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(name.size()), name.constData()), nullptr);
        const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return result;
    }

    void answer(const xcb_selection_request_event_t& request)
    {
        const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.time = request.time;
        notify.requestor = request.requestor;
        notify.selection = request.selection;
        notify.target = request.target;
        notify.property = property;
        if (request.target == m_targets) {
            const xcb_atom_t offered[] = {m_targets, m_utf8};
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32, 2,
                                offered);
        } else if (request.target == m_utf8) {
            const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(m_connection, request.requestor, XCB_CW_EVENT_MASK, &events);
            const uint32_t size = uint32_t(m_text.size());
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, request.requestor, property, m_incr, 32, 1, &size);
            Transfer transfer;
            transfer.requestor = request.requestor;
            transfer.property = property;
            m_transfers.push_back(transfer);
        } else {
            notify.property = XCB_NONE;
        }
        xcb_send_event(m_connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&notify));
        xcb_flush(m_connection);
    }

    // Puts the next increment in place; an empty one ends the transfer.
    void sendNext(Transfer& transfer, bool first)
    {
        const qsizetype size = std::min(m_pace.increment, m_text.size() - transfer.offset);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, transfer.requestor, transfer.property, m_utf8, 8,
                            uint32_t(size), m_text.constData() + transfer.offset);
        xcb_flush(m_connection);
        transfer.offset += size;
        transfer.finished = size == 0;
        transfer.silent = first && m_pace.silentAfter && ++transfer.sent >= *m_pace.silentAfter;
    }

    void serve()
    {
        using Clock = std::chrono::steady_clock;
        while (!m_stop) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const uint8_t type = event->response_type & 0x7f;
                if (type == XCB_SELECTION_REQUEST) {
                    answer(*reinterpret_cast<const xcb_selection_request_event_t*>(event));
                } else if (type == XCB_PROPERTY_NOTIFY) {
                    const auto* notify = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                    for (Transfer& transfer : m_transfers) {
                        if (notify->state == XCB_PROPERTY_DELETE && transfer.requestor == notify->window
                            && transfer.property == notify->atom && !transfer.finished && !transfer.silent)
                            transfer.due = Clock::now() + m_pace.pause;
                    }
                }
                std::free(event);
            }
            if (xcb_connection_has_error(m_connection))
                return;
            auto wake = Clock::now() + std::chrono::milliseconds(50);
            for (size_t i = 0; i < m_transfers.size(); ++i) {
                Transfer& transfer = m_transfers[i];
                if (transfer.due && *transfer.due <= Clock::now()) {
                    transfer.due.reset();
                    sendNext(transfer, i == 0);
                } else if (transfer.due) {
                    wake = std::min(wake, *transfer.due);
                }
            }
            pollfd descriptor{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            const auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(wake - Clock::now());
            ::poll(&descriptor, 1, int(std::max<qint64>(0, timeout.count())));
        }
    }

    QByteArray m_text;
    Pace m_pace;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_selection = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_utf8 = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    bool m_owning = false;
    std::vector<Transfer> m_transfers;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

// An owner is given up when it stays silent, not when its transfer is long: one starved of CPU that
// keeps sending is read whole, one that stops mid-way or keeps sending past the read's deadline is
// given up without a cut text, and the owner still serves the next read whole. Each row reads the
// selection one of the program's readers reads: the clipboard, the middle-click paste and a drop.
TEST_F(SelectionReaderTest, OwnerIsGivenUpWhenSilentNotWhenSlow)
{
    struct Case {
        const char* name;
        QByteArray selection;
        PacedOwner::Pace pace;
        std::chrono::milliseconds silence;
        std::chrono::milliseconds deadline;
        bool readWhole;
    };
    // 40 increments with a tenth of a second before each: the transfer outlasts a three-second silence
    // bound, while each pause is a thirtieth of it; in 20 increments it still outlasts a deadline of 1 s.
    const std::vector<Case> cases = {
        {"slow but steady", QByteArrayLiteral("CLIPBOARD"), {1000, 100ms, std::nullopt}, 3s, 60s, true},
        {"silent after three increments", QByteArrayLiteral("PRIMARY"), {1000, 0ms, 3}, 1s, 60s, false},
        {"steady past the read's deadline",
         QByteArrayLiteral("XdndSelection"),
         {2000, 100ms, std::nullopt},
         60s,
         1s,
         false},
    };
    const QString text = mixedText(20000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PacedOwner owner(session->display(), c.selection, text.toUtf8(), c.pace);
        ASSERT_TRUE(owner.owning());
        SelectionReadLimits limits;
        limits.silence = c.silence;
        limits.deadline = c.deadline;
        QElapsedTimer elapsed;
        elapsed.start();
        const SelectionContents contents = readSelection(session->display(), {}, limits, c.selection);
        EXPECT_TRUE(contents.answered);
        EXPECT_FALSE(contents.textCut);
        if (c.readWhole) {
            ASSERT_TRUE(contents.text.has_value());
            EXPECT_TRUE(*contents.text == text) << firstDifference(*contents.text, text);
            continue;
        }
        EXPECT_FALSE(contents.text.has_value());
        // Given up by the bound the row sets, far before the other one.
        EXPECT_LT(elapsed.elapsed(), 30000);

        // The owner is left able to serve: the next read takes the whole text.
        const SelectionContents next = readSelection(session->display(), {}, {}, c.selection);
        ASSERT_TRUE(next.text.has_value());
        EXPECT_TRUE(*next.text == text) << firstDifference(*next.text, text);
    }
}

TEST_F(SelectionReaderTest, EmptyClipboardAndMissingDisplayAreAnsweredAtOnce)
{
    {
        // The owner leaves; the selection has none.
        SilentOwner owner(session->display());
        ASSERT_TRUE(owner.owning());
    }
    const SelectionContents empty = read();
    EXPECT_TRUE(empty.answered);
    EXPECT_FALSE(empty.text.has_value());
    EXPECT_TRUE(empty.offered.isEmpty());

    const SelectionContents unreachable = readSelection(QByteArrayLiteral(":9999"), kClipboardTypes, {});
    EXPECT_FALSE(unreachable.answered);
}

} // namespace

namespace {

// Whether any program owns the clipboard of `display`, asked on a connection of its own.
bool clipboardOwned(const QByteArray& display)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    const auto cookie = xcb_intern_atom(connection, 0, 9, "CLIPBOARD");
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection, cookie, nullptr);
    xcb_get_selection_owner_reply_t* owner =
        atom ? xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr)
             : nullptr;
    const bool owned = owner && owner->owner != XCB_NONE;
    std::free(owner);
    std::free(atom);
    xcb_disconnect(connection);
    return owned;
}

// The command-line owners that scripts and terminal users copy with: a copy far over the bound is given
// up part way, and the owner must come out of it whole: it serves the entire copy to the next reader and
// lets go cleanly when another program takes the clipboard. Both an increment over the bound (a text) and
// an announced size over it (a picture) are covered.
TEST_F(SelectionReaderTest, AbandonedTransferLeavesTheOwnerServingTheWholeCopy)
{
    const QString text = mixedText(18 << 20); // about 40 MB of UTF-8
    const QString textFile = writeFile(QStringLiteral("large.txt"), text.toUtf8());
    QByteArray picture(8 << 20, '\0');
    for (qsizetype i = 0; i < picture.size(); ++i)
        picture[i] = char((i * 7919) >> 3);
    const QString pictureFile = writeFile(QStringLiteral("large.png"), picture);

    struct Case {
        const char* name;
        QString program;
        QStringList arguments;
        QString input; // given on standard input
        QStringList readBack;
        QString expected;
        bool picture;
    };
    const QStringList xclipOut = {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")};
    const std::vector<Case> cases = {
        {"xclip, 40 MB of text",
         QStringLiteral("xclip"),
         {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet"), QStringLiteral("-i"),
          textFile},
         {},
         xclipOut,
         textFile,
         false},
        {"xsel, 40 MB of text",
         QStringLiteral("xsel"),
         {QStringLiteral("--clipboard"), QStringLiteral("--input"), QStringLiteral("--nodetach")},
         textFile,
         xclipOut,
         textFile,
         false},
        {"xclip, an 8 MB picture",
         QStringLiteral("xclip"),
         {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-quiet"), QStringLiteral("-t"),
          QStringLiteral("image/png"), QStringLiteral("-i"), pictureFile},
         {},
         xclipOut + QStringList{QStringLiteral("-t"), QStringLiteral("image/png")},
         pictureFile,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(clipboardOwned(session->display()));
        QProcess owner;
        owner.setProcessEnvironment(session->environment());
        if (!c.input.isEmpty())
            owner.setStandardInputFile(c.input);
        owner.start(c.program, c.arguments);
        ASSERT_TRUE(owner.waitForStarted(tessarine::testing::kEventBoundMs))
            << c.program.toStdString() << " is not installed";
        ASSERT_TRUE(X11Session::waitUntil([&] { return clipboardOwned(session->display()); }));

        SelectionReadLimits limits;
        limits.maxImageBytes = 1 << 20;
        limits.deadline = 30s;
        const SelectionContents contents = read(limits);
        ASSERT_TRUE(contents.answered);
        if (c.picture) {
            EXPECT_TRUE(contents.data.isEmpty());
        } else {
            ASSERT_TRUE(contents.text.has_value());
            EXPECT_TRUE(contents.textCut);
            EXPECT_EQ(contents.text->size(), limits.maxTextLength + 1);
        }

        // The owner is still there and still has all of it.
        ASSERT_EQ(owner.state(), QProcess::Running) << owner.readAllStandardError().toStdString();
        QProcess reader;
        reader.setProcessEnvironment(session->environment());
        reader.setStandardOutputFile(folder.filePath(QStringLiteral("read-back")));
        reader.start(QStringLiteral("xclip"), c.readBack);
        ASSERT_TRUE(reader.waitForFinished(60000));
        EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
        QFile readBack(folder.filePath(QStringLiteral("read-back")));
        QFile original(c.expected);
        ASSERT_TRUE(readBack.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
        EXPECT_EQ(readBack.size(), original.size());
        EXPECT_TRUE(readBack.readAll() == original.readAll());

        // Another program takes the clipboard: the owner lets go and ends on its own, without an error.
        {
            SilentOwner taker(session->display());
            ASSERT_TRUE(taker.owning());
            ASSERT_TRUE(owner.waitForFinished(tessarine::testing::kEventBoundMs)) << "the owner never let go";
        }
        const QByteArray errors = owner.readAllStandardError();
        EXPECT_EQ(owner.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(owner.exitCode(), 0) << errors.toStdString();
        EXPECT_FALSE(errors.contains("BadWindow")) << errors.toStdString();
    }
}

// A look after a copy gesture in a program that keeps the clipboard: a text sent in increments that
// begins as the last read's did is left after its first increment, and a text that only shares its
// first part, or only its size, is still read whole. The owner left mid-way still serves the next
// reader the whole text.
TEST_F(SelectionReaderTest, TextBeginningAsTheLastReadIsLeftAfterItsFirstPart)
{
    const QString held = mixedText(400 * 1024, false);
    struct Case {
        const char* name;
        QString text;
        bool left;
    };
    const std::vector<Case> cases = {
        {"the same text", held, true},
        {"the same beginning, longer", held + QStringLiteral("and a little more"), false},
        {"the same size, another beginning", QStringLiteral("b") + held.mid(1), false},
    };
    for (const Toolkit toolkit : {Toolkit::gtk, Toolkit::tk}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(toolkitName(toolkit)) + ", " + c.name);
            ClipboardOwner first;
            ASSERT_TRUE(first.copyText(toolkit, writeFile(QStringLiteral("held.txt"), held.toUtf8())));
            const SelectionContents whole = read();
            ASSERT_TRUE(whole.textFirstPart.has_value()) << "the text did not arrive in increments";
            ASSERT_TRUE(whole.text.has_value());
            EXPECT_EQ(whole.text->size(), held.size());

            std::optional<ClipboardOwner> second;
            if (c.text != held) {
                second.emplace();
                ASSERT_TRUE(second->copyText(toolkit, writeFile(QStringLiteral("next.txt"), c.text.toUtf8())));
            }
            SelectionReadLimits limits;
            limits.unlessFirstPartIs = whole.textFirstPart;
            const SelectionContents look = read(limits);
            EXPECT_TRUE(look.answered);
            EXPECT_EQ(look.firstPartSeen, c.left);
            if (c.left) {
                EXPECT_FALSE(look.text.has_value());
            } else {
                ASSERT_TRUE(look.text.has_value());
                EXPECT_TRUE(*look.text == c.text) << firstDifference(*look.text, c.text);
            }

            // Whatever the look left, the owner serves the next reader all of it.
            const SelectionContents again = read();
            ASSERT_TRUE(again.text.has_value());
            EXPECT_TRUE(*again.text == c.text) << firstDifference(*again.text, c.text);
        }
    }
}

} // namespace
