#include "platform/process/KeptChild.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <memory>

namespace {

using tessarine::platform::KeptChild;

bool alive(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// A watch prints a line at each change: each is told on the event loop, and the child ends when its
// owner lets it go, though nobody waits for it there.
TEST(KeptChild, TellsWhatItPrintsAndEndsWhenLetGo)
{
    tessarine::testing::TempHome home;
    const QString pidFile = home.file("child.pid");
    const QString script = QStringLiteral("echo $$ > '%1'; echo changed; exec sleep 600").arg(pidFile);
    auto child = std::make_unique<KeptChild>(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), script});
    QSignalSpy printed(child.get(), &KeptChild::printed);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !printed.isEmpty(); }));
    EXPECT_EQ(printed.first().size(), 0);
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const pid_t pid = pid_t(file.readAll().trimmed().toInt());
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(alive(pid));

    child.reset();
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !alive(pid); })) << "the child " << pid << " is still there";
}

} // namespace
