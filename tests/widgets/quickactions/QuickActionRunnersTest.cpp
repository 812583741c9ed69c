// What running reaches out to, without a display: the key table both ways, menu titles and the shell.
#include "QuickActionsFixture.h"

#include "platform/accessibility/MenuInvoker.h"

#include "platform/x11/KeyInjector.h"
#include "support/WaitUntil.h"
#include "widgets/quickactions/QuickActionRecords.h"
#include "widgets/quickactions/ShellCommand.h"
#include "platform/workspace/LaunchFailures.h"

#include <QSet>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <algorithm>

using namespace tessarine;
using namespace tessarine::widgets::quickactions;

TEST(QuickActionKeys, everyNamedKeyRoundTripsThroughItsLinuxInputCode)
{
    QSet<quint32> evdevCodes;
    for (quint16 code = 0; code < 128; ++code) {
        const bool named = QuickActionShortcut::keyCodeName(code).has_value()
                           || QuickActionShortcut::specialKeyName(code) != QStringLiteral("Key");
        const auto evdev = platform::evdevForKeyCode(code);
        if (named) {
            ASSERT_TRUE(evdev) << "named key " << code << " has no Linux code";
        }
        if (!evdev)
            continue;
        EXPECT_FALSE(evdevCodes.contains(*evdev)) << "two keys share Linux code " << *evdev;
        evdevCodes.insert(*evdev);
        EXPECT_EQ(platform::keyCodeForEvdev(*evdev), code);
        EXPECT_LT(*evdev + platform::kX11KeycodeOffset, 256u) << "fits an X11 key code";
    }
    // A few fixed points of the position table (US layout: the A key, Return, Escape, the up arrow).
    EXPECT_EQ(platform::evdevForKeyCode(0), 30u);
    EXPECT_EQ(platform::evdevForKeyCode(36), 28u);
    EXPECT_EQ(platform::evdevForKeyCode(53), 1u);
    EXPECT_EQ(platform::evdevForKeyCode(126), 103u);
    EXPECT_FALSE(platform::keyCodeForEvdev(0));
    EXPECT_EQ(platform::mappedKeyCodes().size(), evdevCodes.size());
}

// Menu titles as toolkits report them over the accessibility bus, against what a person types.
TEST(QuickActionMenuTitles, aTitleMatchesAsTheMenuReadsOnScreen)
{
    struct Case {
        const char* reported;
        const char* typed;
        bool matches;
    };
    const QList<Case> cases{
        {"New Window", "New Window", true},
        {"New Window      ", "New Window", true},       // GTK 3 pads its menu items' names
        {"New Window      Ctrl+N", "New Window", true}, // and lays accelerators out with spaces
        {"Open\tCtrl+O", "Open", true},                 // Qt separates them with a tab
        {"_File", "File", true},                        // mnemonic marks, either toolkit's
        {"&File", "File", true},
        {"Save _As…", "Save As...", true},
        {"Save As...", "Save As…", true},
        {"  Find and Replace  ", "find and replace", true}, // case, as the original platform compares
        {"Rock && Roll", "Rock & Roll", true},
        {"New Window", "New Windows", false},
        {"New", "New Window", false},
        {"Export", "", false},
        {"", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::menuTitleMatches(QString::fromUtf8(c.reported), QString::fromUtf8(c.typed)), c.matches)
            << c.reported << " / " << c.typed;
}

TEST(QuickActionShell, zshThenAnAbsoluteShellVariableThenTheSystemShell)
{
    struct Case {
        QStringList executables;
        QString shellVariable;
        QString expected;
    };
    const QList<Case> cases{
        {{"/bin/zsh", "/bin/bash"}, "/bin/bash", "/bin/zsh"},
        {{"/bin/bash"}, "/bin/bash", "/bin/bash"},
        {{"/bin/bash"}, "bash", "/bin/sh"},
        {{}, "/usr/bin/fish", "/bin/sh"},
        {{"/bin/bash"}, "", "/bin/sh"},
    };
    for (const Case& c : cases) {
        const auto exists = [&](const QString& path) { return c.executables.contains(path); };
        EXPECT_EQ(shellProgramFor(exists, c.shellVariable), c.expected) << c.shellVariable.toStdString();
    }
}

TEST(QuickActionShell, theCommandReachesTheShellAsOneArgumentAndIsNotAwaited)
{
    tessarine::testing::TempHome home;
    // A stand-in shell that writes down how many arguments it got and the command it was given.
    const QString shell = home.file(QStringLiteral("shell"));
    const QString out = home.file(QStringLiteral("out"));
    {
        QFile script(shell);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(
            QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '%1.part'\nprintf '%s' \"$2\" >> '%1.part'\n"
                           "mv '%1.part' '%1'\n")
                .arg(out)
                .toUtf8());
    }
    QFile::setPermissions(shell, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString command = QStringLiteral("echo \"it's $HOME\"; rm -rf nothing\nexit 0");
    ASSERT_TRUE(startShellCommand(shell, command));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return QFile::exists(out); }));
    QFile result(out);
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(result.readAll()), QStringLiteral("2\n-c\n") + command);

    // The real shell runs it later, after a delay, while this returns at once.
    const QString later = home.file(QStringLiteral("later"));
    ASSERT_TRUE(startShellCommand(QStringLiteral("/bin/sh"), QStringLiteral("sleep 0.3; echo done > '%1'").arg(later)));
    EXPECT_FALSE(QFile::exists(later));
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return QFile::exists(later); }));

    EXPECT_FALSE(startShellCommand(home.file(QStringLiteral("no-such-shell")), QStringLiteral("true")));
}

// A command the shell cannot run is said where the user looks, once the shell has ended: a program it
// names is not installed (status 127) or cannot be run (126). A command that runs, or fails in its own
// way, is its own business.
TEST(QuickActionShell, ACommandTheShellCannotRunIsSaid)
{
    struct Case {
        QString command;
        QString said; // empty: nothing
    };
    const QList<Case> cases{
        {QStringLiteral("tessarine-someprog-not-installed gui"),
         QStringLiteral("Could not run the action's command “tessarine-someprog-not-installed gui”: a program it names "
                        "is not installed")},
        {QStringLiteral("/dev/null"),
         QStringLiteral("Could not run the action's command “/dev/null”: a program it names cannot be run")},
        {QStringLiteral("true"), {}},
        {QStringLiteral("exit 3"), {}},
    };
    QSignalSpy said(&tessarine::platform::LaunchFailures::shared(), &tessarine::platform::LaunchFailures::failed);
    const auto heard = [&](const QString& message) {
        return std::any_of(said.cbegin(), said.cend(),
                           [&](const QList<QVariant>& signal) { return signal.at(0).toString() == message; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command.toStdString());
        said.clear();
        ASSERT_TRUE(startShellCommand(QStringLiteral("/bin/sh"), c.command));
        if (!c.said.isEmpty()) {
            EXPECT_TRUE(tessarine::testing::waitUntil([&] { return heard(c.said); }));
            continue;
        }
        // Nothing is said of it: a command that is said, started after it and ended after it, shows that
        // its end was heard meanwhile.
        const QString mark = QStringLiteral("sleep 0.2; tessarine-end-mark-not-installed");
        ASSERT_TRUE(startShellCommand(QStringLiteral("/bin/sh"), mark));
        ASSERT_TRUE(tessarine::testing::waitUntil([&] {
            return heard(QStringLiteral("Could not run the action's command “%1”: a program it names is not installed")
                             .arg(mark));
        }));
        for (const QList<QVariant>& signal : std::as_const(said))
            EXPECT_FALSE(signal.at(0).toString().contains(u'“' + c.command + u'”'))
                << signal.at(0).toString().toStdString();
    }
}
