// The whole program beside the program that holds the clipboard, a GTK editor and a Tk program, each
// holding 900 KB: clicks in its text, two a second, read nothing from it, its copies made with a key
// and from its menu still reach the history, and a copy gesture in the Tk program that copied nothing
// new reads no more than the first part of its text.
#include "platform/defaults/FilePreferencesStorage.h"
#include "support/OutsidePrograms.h"
#include "support/ProgramUnderTest.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "support/X11Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using tessarine::testing::X11Session;

namespace {

// A program run beside the program under test, talked to over its input and output lines.
class Helper {
public:
    Helper(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.start(program, arguments);
    }
    ~Helper()
    {
        m_process.closeWriteChannel();
        tessarine::testing::endProgram(m_process);
    }
    // The last line so far that starts with `word`, split at its spaces; empty before one came.
    QList<QByteArray> last(const QByteArray& word)
    {
        m_output += m_process.readAllStandardOutput();
        QList<QByteArray> found;
        for (const QByteArray& line : m_output.split('\n')) {
            if (line.startsWith(word + ' ') || line == word)
                found = line.trimmed().split(' ');
        }
        return found;
    }
    // How many times it has served the clipboard.
    int served()
    {
        const QList<QByteArray> line = last("served");
        return line.size() == 2 ? line[1].toInt() : 0;
    }
    // Asks where something is ("text", or "menu", answered as "posted") and waits for the answer.
    std::optional<QPoint> where(const QByteArray& ask, const QByteArray& answer)
    {
        const int before = int(m_output.count('\n'));
        m_process.write(ask + '\n');
        QList<QByteArray> line;
        const bool answered = X11Session::waitUntil([&] {
            line = last(answer);
            return int(m_output.count('\n')) > before && line.size() == 3;
        });
        if (!answered)
            return std::nullopt;
        return QPoint(line[1].toInt(), line[2].toInt());
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

struct Owner {
    const char* name;
    QString program;
    QStringList arguments;
    QString title;
    // The characters it holds at first, and those of its copies with a key and from its menu.
    int held;
    int keyCopy;
    int menuCopy;
    // It keeps the clipboard: a copy gesture is the only sign of a new copy.
    bool keeps;
};

class ClipboardOwnerProgramTest : public ::testing::Test {
protected:
    static constexpr const char* kLeftUnread = "the rest was left unread";
    static constexpr const char* kEntered = "entered the history";

    void SetUp() override
    {
        session = X11Session::current();
        ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
        // A new user's strip, the clipboard among its seven widgets.
        const QByteArray groups =
            R"([{"id":"fg-work","name":"Work","widgetIds":["pomodoro","timer","calendar","weather",)"
            R"("clipboard","git","systemmonitor"]},{"id":"fg-focus","name":"Focus","widgetIds":[]},)"
            R"({"id":"fg-dev","name":"Dev","widgetIds":[]},{"id":"fg-personal","name":"Personal",)"
            R"("widgetIds":[]},{"id":"fg-play","name":"Play","widgetIds":[]}])";
        const QString preferences = home.configHome() + QStringLiteral("/vantorel.Tessarine/preferences.json");
        QDir().mkpath(QFileInfo(preferences).path());
        ASSERT_TRUE(tessarine::platform::FilePreferencesStorage(preferences)
                        .save({{"focusGroups", groups}, {"focusGroup.activeId", QStringLiteral("fg-work")}}));
        QProcessEnvironment environment = session->environment();
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("tessarine.clipboard.debug=true"));
        program.setProcessEnvironment(environment);
        program.start(tessarine::testing::programUnderTest(QStringLiteral(TESSARINE_PROGRAM)), {});
        ASSERT_TRUE(program.waitForStarted(tessarine::testing::kEventBoundMs));
        ASSERT_TRUE(X11Session::waitUntil([&] { return said("Copy gestures are watched"); })) << log.toStdString();
    }

    void TearDown() override { tessarine::testing::endProgram(program); }

    bool said(const QByteArray& words) { return timesSaid(words) > 0; }
    qsizetype timesSaid(const QByteArray& words)
    {
        log += program.readAllStandardError();
        return log.count(words);
    }
    // The history took in a copy of `length` characters.
    bool recorded(int length)
    {
        return X11Session::waitUntil(
            [&] { return said("A copy of " + QByteArray::number(length) + " characters entered the history"); });
    }

    // Ten clicks, two a second, at `place`; then as long again as the history's last look after a
    // gesture, so that a read one started has been served.
    bool clickTenTimes(QPoint place)
    {
        const bool clicked =
            session->xdotool({QStringLiteral("mousemove"), QString::number(place.x()), QString::number(place.y()),
                              QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("10"),
                              QStringLiteral("--delay"), QStringLiteral("500"), QStringLiteral("1")},
                             60000);
        QTest::qWait(2000);
        return clicked;
    }

    // Control held as a hand holds it, C pressed meanwhile.
    bool pressControlC()
    {
        if (!session->xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl")}))
            return false;
        QTest::qWait(300);
        const bool pressed = session->xdotool({QStringLiteral("key"), QStringLiteral("c")});
        return session->xdotool({QStringLiteral("keyup"), QStringLiteral("ctrl")}) && pressed;
    }

    tessarine::testing::TempHome home;
    X11Session* session = nullptr;
    QProcess program;
    QByteArray log;
};

TEST_F(ClipboardOwnerProgramTest, ClicksInTheOwnersTextReadNothingAndItsCopiesReachTheHistory)
{
    // 9,000 lines of 100 characters: an editor's copied log.
    const QString held = home.path() + QStringLiteral("/held.txt");
    {
        QFile file(held);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int line = 0; line < 9000; ++line)
            file.write(QByteArray(99, 'l') + '\n');
    }
    const std::vector<Owner> owners = {
        {"a GTK editor, which takes the clipboard again for each copy",
         QStringLiteral("/usr/bin/python3"),
         {QStringLiteral(TESSARINE_APP_TESTS_DIR "/GtkCopyingEditor.py"), held, QStringLiteral("1111"),
          QStringLiteral("2222")},
         QStringLiteral("gtk-editor"),
         900000,
         1111,
         2222,
         false},
        {"a Tk program, which keeps the clipboard and changes what it holds",
         QStringLiteral("wish"),
         {QStringLiteral(TESSARINE_APP_TESTS_DIR "/TkKeepingEditor.tcl"), QStringLiteral("3333"),
          QStringLiteral("44444")},
         QStringLiteral("tk-editor"),
         27300 * 33,
         3333,
         44444,
         true},
    };
    for (const Owner& row : owners) {
        SCOPED_TRACE(row.name);
        Helper owner(row.program, row.arguments, session->environment());
        ASSERT_TRUE(X11Session::waitUntil([&] { return !owner.last("owning").isEmpty(); })) << "it took no clipboard";
        ASSERT_TRUE(recorded(row.held)) << "its first copy was not read";
        ASSERT_TRUE(session->xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--name"),
                                      row.title, QStringLiteral("windowactivate"), QStringLiteral("--sync")}));
        const std::optional<QPoint> text = owner.where("text", "text");
        ASSERT_TRUE(text.has_value());

        int before = owner.served();
        ASSERT_TRUE(clickTenTimes(*text));
        EXPECT_EQ(owner.served() - before, 0) << "ten clicks in its text were served as reads of the clipboard";

        ASSERT_TRUE(pressControlC());
        EXPECT_TRUE(recorded(row.keyCopy)) << "its copy with Control-C is not in the history";

        const std::optional<QPoint> copyItem = owner.where("menu", "posted");
        ASSERT_TRUE(copyItem.has_value());
        // Held as a hand holds it: a menu that closes on the release is seen while the button is down.
        ASSERT_TRUE(session->xdotool({QStringLiteral("mousemove"), QString::number(copyItem->x()),
                                      QString::number(copyItem->y()), QStringLiteral("mousedown"), QStringLiteral("1"),
                                      QStringLiteral("sleep"), QStringLiteral("0.5"), QStringLiteral("mouseup"),
                                      QStringLiteral("1")}));
        EXPECT_TRUE(recorded(row.menuCopy)) << "its copy from its menu is not in the history";

        if (row.keeps) {
            // Control-C once more, with the same text selected: the look it causes asks the owner for the
            // first part of its text only, and nothing new enters the history.
            QTest::qWait(1500);
            const qsizetype leftBefore = timesSaid(kLeftUnread);
            const qsizetype copiesBefore = timesSaid(kEntered);
            ASSERT_TRUE(pressControlC());
            EXPECT_TRUE(X11Session::waitUntil([&] { return timesSaid(kLeftUnread) > leftBefore; }))
                << "a copy gesture that copied nothing new read the whole text again";
            QTest::qWait(1500);
            EXPECT_EQ(timesSaid(kEntered), copiesBefore);
        }

        // After its own copies, its text clicked again.
        QTest::qWait(1500);
        before = owner.served();
        ASSERT_TRUE(clickTenTimes(*text));
        EXPECT_EQ(owner.served() - before, 0) << "ten clicks after its copies were served as reads";
    }
}

} // namespace
