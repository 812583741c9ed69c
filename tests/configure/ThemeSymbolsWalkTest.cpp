// The configure window walked page by page, in both looks, over an icon theme whose every symbol file
// is a FIFO. Drawing a theme symbol on the GUI thread opens such a file and waits for a writer (a theme
// on a stalled network share does the same); the workers refuse it and draw the fallback theme's. A
// feeder thread unblocks any reader and notes the file, so a symbol drawn on the GUI thread fails the
// test by name instead of hanging it.
#include "ConfigureFixture.h"

#include "configure/ConfigureAppearance.h"
#include "configure/ConfigureNotifications.h"
#include "configure/FocusGroupAndWidgetListPanel.h"
#include "configure/SettingsView.h"
#include "platform/IconThemeGuard.h"
#include "platform/symbols/SymbolMap.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessarine::configure::testing {
namespace {

// A theme named "Fifos" holding a FIFO for every theme name the symbol map draws from.
class FifoTheme {
public:
    FifoTheme()
    {
        const QString folder = m_root.path() + QStringLiteral("/Fifos/scalable/actions");
        QDir().mkpath(folder);
        QFile index(m_root.path() + QStringLiteral("/Fifos/index.theme"));
        if (index.open(QIODevice::WriteOnly))
            index.write("[Icon Theme]\nName=Fifos\nInherits=hicolor\nDirectories=scalable/actions\n\n"
                        "[scalable/actions]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n");
        QSet<QString> names;
        for (const QString& symbol : platform::knownSymbolNames()) {
            if (const QString name = platform::themeIconNameForSymbol(symbol); !name.isEmpty())
                names << name << name + QStringLiteral("-symbolic");
        }
        for (const QString& name : std::as_const(names)) {
            const QString path = folder + u'/' + name + QStringLiteral(".svg");
            if (::mkfifo(QFile::encodeName(path).constData(), 0600) == 0)
                m_fifos.append(path);
        }
        m_feeder = std::thread([this] { feed(); });
    }
    ~FifoTheme()
    {
        m_stop = true;
        m_feeder.join();
    }
    FifoTheme(const FifoTheme&) = delete;
    FifoTheme& operator=(const FifoTheme&) = delete;

    QString root() const { return m_root.path(); }
    qsizetype size() const { return m_fifos.size(); }
    // The files some reader opened, by name.
    QStringList opened() const
    {
        QMutexLocker lock(&m_mutex);
        return QStringList(m_opened.cbegin(), m_opened.cend());
    }

private:
    // Opening a FIFO to write without blocking succeeds only while a reader waits in its open; closing
    // it again hands that reader an empty file.
    void feed()
    {
        while (!m_stop) {
            for (const QString& path : std::as_const(m_fifos)) {
                const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
                if (fd < 0)
                    continue;
                ::close(fd);
                QMutexLocker lock(&m_mutex);
                m_opened.insert(QFileInfo(path).fileName());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    QTemporaryDir m_root;
    QStringList m_fifos;
    std::thread m_feeder;
    std::atomic<bool> m_stop = false;
    mutable QMutex m_mutex;
    QSet<QString> m_opened;
};

// Whether a picture shows anything at all.
bool showsSomething(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
        }
    }
    return false;
}

class ThemeSymbolsWalkTest : public ConfigureTest {};

TEST_F(ThemeSymbolsWalkTest, EveryPageOpensWithoutDrawingASymbolOnTheGuiThreadAndShowsThemOnceDrawn)
{
    FifoTheme theme;
    ASSERT_GT(theme.size(), 100) << "the symbol map names the theme files it draws from";
    platform::testing::IconThemeGuard guard(QStringLiteral("Fifos"), QStringLiteral("breeze"));
    QIcon::setThemeSearchPaths(QStringList{theme.root()} + QIcon::themeSearchPaths());

    useGroups({{"fg-a", "A", {"pomodoro", "timer", "weather"}}, {"fg-b", "B", {}}}, "fg-a");
    SettingsView view(*services);
    view.resize(1100, 900);
    view.show();

    // Every page the sidebar offers, found from its rows, and the two pages of its own buttons.
    QList<std::optional<QString>> pages{std::nullopt, kFocusGroupsPageId, kSettingsPageId};
    for (const QWidget* row : view.sidebar()->findChildren<QWidget*>()) {
        if (row->objectName().startsWith(QStringLiteral("row:")))
            pages.append(row->objectName().mid(4));
    }
    ASSERT_GT(pages.size(), 10) << "the sidebar lists the widgets";

    for (const ColorScheme look : {ColorScheme::light, ColorScheme::dark}) {
        view.setPalette(AppearanceResolver::paletteFor(look));
        for (const std::optional<QString>& page : std::as_const(pages)) {
            view.selection().setSelectedWidgetId(page);
            QCoreApplication::processEvents();
            // Painted at once, as the window's first paint after a switch is.
            view.grab();
        }
        EXPECT_TRUE(theme.opened().isEmpty()) << "drawn on the GUI thread: " << theme.opened().join(u' ').toStdString();

        // Once drawn, every symbol a label or button was handed shows.
        for (const std::optional<QString>& page :
             {std::optional<QString>(kSettingsPageId), std::optional<QString>(kFocusGroupsPageId)}) {
            view.selection().setSelectedWidgetId(page);
            settle();
            for (const QAbstractButton* button : view.findChildren<QAbstractButton*>()) {
                if (button->isVisibleTo(&view) && !button->icon().isNull()) {
                    EXPECT_TRUE(showsSomething(button->icon().pixmap(button->iconSize()).toImage()))
                        << button->objectName().toStdString() << " on " << page->toStdString();
                }
            }
            for (const QLabel* label : view.findChildren<QLabel*>()) {
                if (label->isVisibleTo(&view) && !label->pixmap().isNull()) {
                    EXPECT_TRUE(showsSomething(label->pixmap().toImage()))
                        << label->objectName().toStdString() << " on " << page->toStdString();
                }
            }
        }
    }
}

} // namespace
} // namespace tessarine::configure::testing
