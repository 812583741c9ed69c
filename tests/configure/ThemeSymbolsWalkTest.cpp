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
#include "platform/FifoIconTheme.h"
#include "platform/IconThemeGuard.h"
#include "platform/symbols/SymbolMap.h"

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QSet>

namespace tessarine::configure::testing {
namespace {

// Every theme name the symbol map draws from, and its symbolic form.
QStringList symbolThemeNames()
{
    QSet<QString> names;
    for (const QString& symbol : platform::knownSymbolNames()) {
        if (const QString name = platform::themeIconNameForSymbol(symbol); !name.isEmpty())
            names << name << name + QStringLiteral("-symbolic");
    }
    return QStringList(names.cbegin(), names.cend());
}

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
    // A theme holding a FIFO for every theme name the symbol map draws from.
    platform::testing::FifoIconTheme theme(QStringLiteral("Fifos"), QStringLiteral("actions"), symbolThemeNames());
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
