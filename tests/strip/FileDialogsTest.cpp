// The file chooser made ahead in idle turns: never seen by the user, gone once made, and the user's own
// chooser state (the folder it last opened in, its history) as it was.

#include "strip/FileDialogs.h"

#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QSettings>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

// Every chooser window the toolkit is asked to show.
class ShownChoosers : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QFileDialog*>(watched))
            ++count;
        return false;
    }
};

QVariantMap chooserState()
{
    QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
    settings.beginGroup(QStringLiteral("FileDialog"));
    QVariantMap state;
    for (const QString& key : settings.allKeys())
        state.insert(key, settings.value(key));
    return state;
}

int choosersAlive()
{
    int alive = 0;
    for (QWidget* widget : QApplication::allWidgets())
        alive += qobject_cast<QFileDialog*>(widget) ? 1 : 0;
    return alive;
}

TEST(FileDialogsMadeAhead, AreNeverShownGoAwayAndLeaveTheUsersLastFolderAndHistory)
{
    tessarine::testing::TempHome home;
    const QString lastFolder = home.file(QStringLiteral("Projects/site"));
    ASSERT_TRUE(QDir().mkpath(lastFolder));
    {
        // The user's own last chooser, which opened in a folder of theirs.
        QFileDialog earlier(nullptr, QString(), lastFolder);
        earlier.setOption(QFileDialog::DontUseNativeDialog);
    }
    const QVariantMap before = chooserState();
    ASSERT_TRUE(before.contains(QStringLiteral("lastVisited")));

    ShownChoosers shown;
    qApp->installEventFilter(&shown);
    QObject context;
    bool done = false;
    tessarine::strip::prepareFileDialogsWhenIdle(&context, 0, [&] { done = true; });
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return done; }));
    qApp->removeEventFilter(&shown);

    EXPECT_EQ(shown.count, 0);
    EXPECT_EQ(choosersAlive(), 0);
    EXPECT_EQ(chooserState(), before);
}

} // namespace
