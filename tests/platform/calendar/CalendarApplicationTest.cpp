/*
 * Checks how a desktop entry's Exec line is split into arguments, how the default calendar program
 * is picked and what happens when it does not start. Recorder takes the desktop's place: its
 * services point the lookup at folders in a temporary home and note starts and opened URLs, so no
 * real program runs. The second test is one running story in which later steps need the files
 * written by earlier ones.
 */
#include "platform/calendar/CalendarApplication.h"
#include "platform/calendar/IcsCalendarLibrary.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace tessarine::platform;
using tessarine::testing::TempHome;

namespace {

// A failed ASSERT leaves this helper but not the test that called it.
void writeFile(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// The lambdas made in services() capture this, so the recorder has to outlive what it hands out.
// startSucceeds is read when a start is attempted, not when services() is called, and a failed
// start is recorded too.
struct Recorder {
    QList<QStringList> started;
    QList<QUrl> opened;
    bool startSucceeds = true;

    CalendarOpeningServices services(const TempHome& home)
    {
        CalendarOpeningServices s;
        s.associationFolders = {home.configHome(), home.dataHome() + "/applications"};
        s.applicationFolders = {home.dataHome() + "/applications"};
        s.startDetached = [this](const QString& program, const QStringList& arguments) {
            started.append(QStringList{program} + arguments);
            return startSucceeds;
        };
        s.openUrl = [this](const QUrl& url) { opened.append(url); };
        return s;
    }
};

} // namespace

TEST(CalendarApplication, ExecLinesBecomeArgumentListsWithoutFieldCodes)
{
    // A field code inside an argument vanishes without taking the argument along ("--name=%c"
    // gives "--name="), a code standing alone leaves no argument, and a line with no program left
    // gives nullopt.
    const struct {
        QString exec;
        std::optional<QStringList> arguments;
    } cases[] = {
        {"evolution -c calendar %U", QStringList{"evolution", "-c", "calendar"}},
        {"\"/opt/My Calendar/bin/cal\" --name=%c %f", QStringList{"/opt/My Calendar/bin/cal", "--name="}},
        {"cal \"quote \\\" inside\" 100%%", QStringList{"cal", "quote \" inside", "100%"}},
        {"cal\\sapp arg;with;semicolons", QStringList{"cal", "app", "arg;with;semicolons"}}, // \s is a plain space
        {"cal $(rm -rf ~) `x`", QStringList{"cal", "$(rm", "-rf", "~)", "`x`"}},             // never a shell
        {"\"unterminated", std::nullopt},
        {"%U", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(execArguments(c.exec), c.arguments) << c.exec.toStdString();
}

TEST(CalendarApplication, TheDefaultHandlerOfCalendarsIsStartedElseTheCalendarsFolderOpens)
{
    TempHome home;
    Recorder recorder;
    const QString apps = home.dataHome() + "/applications/";
    writeFile(apps + "org.example.Planner.desktop",
              "[Desktop Entry]\nName=Planner\nExec=planner --calendar %u\nMimeType=text/calendar;\n");
    writeFile(apps + "org.example.Agenda.desktop",
              "[Desktop Entry]\nName=Agenda\nExec=agenda\nMimeType=text/plain;text/calendar;\n");

    // No association file: an application that lists the type (first by name).
    EXPECT_EQ(defaultCalendarApplication(recorder.services(home)), QStringLiteral("org.example.Agenda.desktop"));

    // The user's chosen default wins; an entry that no longer exists is passed over.
    writeFile(home.configHome() + "/mimeapps.list",
              "[Added Associations]\ntext/calendar=org.example.Agenda.desktop;\n"
              "[Default Applications]\ntext/calendar=gone.desktop;org.example.Planner.desktop;\n");
    // gone.desktop comes first in the list but has no file, so the choice falls to Planner, even
    // though [Added Associations] names Agenda.
    EXPECT_EQ(defaultCalendarApplication(recorder.services(home)), QStringLiteral("org.example.Planner.desktop"));
    openCalendarApplication(recorder.services(home));
    // No file is handed over, so the lone %u drops out.
    EXPECT_EQ(recorder.started, (QList<QStringList>{{"planner", "--calendar"}}));
    EXPECT_TRUE(recorder.opened.isEmpty());

    // It fails to start: the folder the calendars are read from opens instead, created for the user.
    recorder.startSucceeds = false;
    openCalendarApplication(recorder.services(home));
    EXPECT_EQ(recorder.opened, (QList<QUrl>{QUrl::fromLocalFile(programCalendarsFolder())}));
    EXPECT_TRUE(QFileInfo(programCalendarsFolder()).isDir());
    EXPECT_TRUE(programCalendarsFolder().startsWith(home.dataHome()));
}
