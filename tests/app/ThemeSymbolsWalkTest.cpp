// The configure window walked page by page, and every widget kind's pages, strip item and popover and
// the tray menu, in both looks, over an icon theme whose every symbol file is a FIFO. Drawing a theme
// symbol on the GUI thread opens such a file and waits for a writer (a theme on a stalled network share
// does the same); the workers refuse it and draw the fallback theme's. A feeder thread unblocks any
// reader and notes the file, so a symbol drawn on the GUI thread fails the test by name instead of
// hanging it.
#include "OneWidgetStrip.h"
#include "app/TrayMenuContent.h"
#include "configure/ConfigureAppearance.h"
#include "configure/ConfigureNotifications.h"
#include "configure/FocusGroupAndWidgetListPanel.h"
#include "configure/SettingsView.h"
#include "platform/FifoIconTheme.h"
#include "platform/IconThemeGuard.h"
#include "platform/symbols/SymbolMap.h"
#include "support/ControlsInPlace.h"
#include "support/ShownPixels.h"

#include <QAbstractButton>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QSet>

#include <iostream>
#include <memory>

namespace tessarine::app {
namespace {

using namespace configure;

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

// A theme named "Fifos" holding a FIFO for every theme name the symbol map draws from.
class FifoTheme : public platform::testing::FifoIconTheme {
public:
    FifoTheme() : FifoIconTheme(QStringLiteral("Fifos"), QStringLiteral("actions"), symbolThemeNames()) {}
};

using tessarine::testing::showsSomething;

// The buttons' icons and the labels' pictures under `root` that show nothing once every drawing is done,
// each named by its place in the tree.
QStringList blankSymbols(const QWidget* root)
{
    QStringList blank;
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(root) && !button->icon().isNull()
            && !showsSomething(button->icon().pixmap(button->iconSize()).toImage()))
            blank << tessarine::testing::objectPath(button);
    }
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (label->isVisibleTo(root) && !label->pixmap().isNull() && !showsSomething(label->pixmap().toImage()))
            blank << tessarine::testing::objectPath(label);
    }
    return blank;
}

// The files of `theme` opened since `before`, put to `place` in `found`.
void noteOpened(const FifoTheme& theme, QSet<QString>& before, const QString& place, QStringList& found)
{
    for (const QString& file : theme.opened()) {
        if (!before.contains(file))
            found << place + QStringLiteral(": ") + file;
        before.insert(file);
    }
}

class ThemeSymbolsWalkTest : public EveryWidgetTest {};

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
            const QStringList blank = blankSymbols(&view);
            EXPECT_TRUE(blank.isEmpty()) << page->toStdString() << ": " << blank.join(u' ').toStdString();
        }
    }
}

TEST_F(ThemeSymbolsWalkTest, EveryWidgetsPagesItemAndPopoverAndTheTrayMenuDrawNoSymbolOnTheGuiThread)
{
    FifoTheme theme;
    ASSERT_GT(theme.size(), 100) << "the symbol map names the theme files it draws from";
    platform::testing::IconThemeGuard guard(QStringLiteral("Fifos"), QStringLiteral("breeze"));
    QIcon::setThemeSearchPaths(QStringList{theme.root()} + QIcon::themeSearchPaths());
    registerEveryWidget();
    tessarine::testing::ModalCloser closer;

    // Where a symbol was drawn on the GUI thread, by the place that drew it; the places whose symbols
    // still showed nothing once every drawing was done.
    QStringList drawnHere;
    QStringList blank;
    QSet<QString> opened;
    int pages = 0;
    QStringList views;
    QStringList popovers;
    OneWidgetSource source(*store);
    for (const bool dark : {false, true}) {
        const QPalette palette = AppearanceResolver::paletteFor(dark ? ColorScheme::dark : ColorScheme::light);
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        for (const settings::AnyTessarineWidget& widget : settings::widgetCatalogue()) {
            const QString id = widget.id();
            WidgetSettingsContent content(id, *services);
            content.setPalette(palette);
            content.resize(700, 900);
            for (const WidgetDetailTab tab : {WidgetDetailTab::settings, WidgetDetailTab::dashboard}) {
                if (tab == WidgetDetailTab::dashboard && !isDashboardWidget(id))
                    continue;
                content.setSelectedTab(tab);
                QCoreApplication::processEvents();
                content.grab();
                pages += content.page() ? 1 : 0;
                noteOpened(theme, opened, QStringLiteral("page of %1").arg(id), drawnHere);
                settle();
                tessarine::testing::saveScreenshot(content, QStringLiteral("theme-symbols/%1/%2-%3")
                                                                .arg(look, id,
                                                                     tab == WidgetDetailTab::settings
                                                                         ? QStringLiteral("settings")
                                                                         : QStringLiteral("dashboard")));
                for (const QString& place : blankSymbols(&content))
                    blank << QStringLiteral("page of %1 (%2): %3").arg(id, look, place);
            }

            // The kind's own view, as a window of its own shows it.
            if (const std::unique_ptr<QWidget> view{widget.makeView(nullptr)}) {
                views << id;
                view->setPalette(palette);
                view->resize(view->sizeHint().expandedTo(QSize(320, 200)));
                view->grab();
                noteOpened(theme, opened, QStringLiteral("view of %1").arg(id), drawnHere);
                settle();
                tessarine::testing::saveScreenshot(*view, QStringLiteral("theme-symbols/%1/%2-view").arg(look, id));
                for (const QString& place : blankSymbols(view.get()))
                    blank << QStringLiteral("view of %1 (%2): %3").arg(id, look, place);
            }

            source.id = id;
            ShownStrip strip(source, center, dark);
            strip.view->grab();
            noteOpened(theme, opened, QStringLiteral("strip item of %1").arg(id), drawnHere);
            const QPointer<strip::MagnifiableItem> item = strip.view->itemForWidgetId(id);
            if (!item)
                continue;
            const QPointer<strip::StripPopover> popover = openPopoverOf(item);
            QCoreApplication::processEvents();
            if (popover && popover->isVisible()) {
                popovers << id;
                popover->grab();
                noteOpened(theme, opened, QStringLiteral("popover of %1").arg(id), drawnHere);
                settle();
                tessarine::testing::saveScreenshot(*popover,
                                                   QStringLiteral("theme-symbols/%1/%2-popover").arg(look, id));
                for (const QString& place : blankSymbols(popover))
                    blank << QStringLiteral("popover of %1 (%2): %3").arg(id, look, place);
            }
            closePopovers();
            QCoreApplication::processEvents();
        }

        // The tray menu with its active group checked.
        TrayMenuInputs inputs;
        inputs.useFocusGroups = true;
        inputs.focusGroups = {{QStringLiteral("fg-a"), QStringLiteral("A"), {}},
                              {QStringLiteral("fg-b"), QStringLiteral("B"), {}}};
        inputs.activeFocusGroupId = QStringLiteral("fg-a");
        QMenu menu;
        menu.setPalette(palette);
        populateTrayMenu(menu, trayMenuEntries(inputs), {});
        menu.grab();
        noteOpened(theme, opened, QStringLiteral("tray menu"), drawnHere);
        settle();
        for (const QAction* action : menu.findChildren<QAction*>()) {
            if (!action->icon().isNull() && !showsSomething(action->icon().pixmap(16).toImage()))
                blank << QStringLiteral("tray menu (%1): %2").arg(look, action->objectName());
        }
    }
    EXPECT_TRUE(drawnHere.isEmpty()) << "drawn on the GUI thread:\n" << drawnHere.join(u'\n').toStdString();
    EXPECT_TRUE(blank.isEmpty()) << "still blank once drawn:\n" << blank.join(u'\n').toStdString();
    // The walk reached the pages and popovers.
    EXPECT_GE(pages, 50);
    EXPECT_GE(views.size(), 50) << views.join(u' ').toStdString();
    EXPECT_GE(popovers.size(), 30) << popovers.join(u' ').toStdString();
    std::cout << pages << " pages, " << views.size() << " views and " << popovers.size()
              << " popovers: " << popovers.join(u' ').toStdString() << '\n';
}

} // namespace
} // namespace tessarine::app
