// Every place in the program that starts an application, a program or a link goes through the
// workspace's launching functions, which say a failure on the strip (LaunchFailures). A direct call of
// the toolkit's or the system's starters elsewhere would fail with a log line at most: this walk over
// the sources names any such place, unless it is listed here with why its failure is said already.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

const QStringList kStarters{QStringLiteral("QDesktopServices::openUrl("), QStringLiteral("QProcess::startDetached("),
                            QStringLiteral("startDetachedProcess("), QStringLiteral("startDetachedInBackground(")};

// Places that call a starter directly, relative to src/, with the reason their failure is not silent.
const QMap<QString, QString> kAllowed{
    {QStringLiteral("platform/workspace/DesktopOpener.cpp"), QStringLiteral("the launching functions themselves")},
    {QStringLiteral("platform/workspace/DesktopWorkspace.cpp"), QStringLiteral("the launching functions themselves")},
    {QStringLiteral("platform/workspace/DetachedProcess.cpp"), QStringLiteral("the starter itself")},
    {QStringLiteral("platform/workspace/DetachedProcess.h"), QStringLiteral("the starter itself")},
    {QStringLiteral("widgets/desk/SearchTargets.cpp"),
     QStringLiteral("Chrome that does not start falls back to the desktop's handler, which says its failure")},
};

TEST(LaunchCallers, EveryStartOfAProgramOrLinkOutsideTheWorkspaceSaysItsFailure)
{
    const QDir src(QStringLiteral(TESSARINE_SOURCE_DIR));
    ASSERT_TRUE(src.exists()) << src.path().toStdString();
    QStringList found;
    QStringList walked;
    QDirIterator files(src.path(), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = src.relativeFilePath(path);
        walked.append(relative);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (const QString& starter : kStarters) {
            if (text.contains(starter) && !kAllowed.contains(relative))
                found.append(relative + QStringLiteral(": ") + starter);
        }
    }
    EXPECT_GT(walked.size(), 500) << "the walk found too few sources to be the program's";
    EXPECT_TRUE(found.isEmpty()) << "start these through platform::openWithDesktopHandler, startEntryWith or "
                                    "Workspace::launch, or say their failure with LaunchFailures:\n"
                                 << found.join(u'\n').toStdString();
    // A listed place that no longer calls a starter is dropped from the list.
    for (auto allowed = kAllowed.cbegin(); allowed != kAllowed.cend(); ++allowed) {
        QFile file(src.filePath(allowed.key()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << allowed.key().toStdString() << " is gone";
        const QString text = QString::fromUtf8(file.readAll());
        EXPECT_TRUE(std::any_of(kStarters.cbegin(), kStarters.cend(),
                                [&](const QString& starter) { return text.contains(starter); }))
            << allowed.key().toStdString() << " starts nothing any more";
    }
}

} // namespace
