// What every widget's page says names this desktop's places and programs: its file manager, its
// settings, its mount root, never another system's.

#include "app/WidgetModules.h"
#include "app/WidgetRegistrations.h"
#include "configure/ConfigureFixture.h"
#include "configure/WidgetSettingsContent.h"
#include "settings/WidgetCatalogue.h"
#include "support/TempHome.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace tessarine::app {
namespace {

// The words that name another system's file manager, settings, search, volumes, sharing, tasks or
// menu strip. A program's own menu bar is a thing on this desktop too, but a page never speaks of one.
const QRegularExpression& foreignWords()
{
    // The pattern is compiled once, on the first call, and shared by each later search. Case is
    // ignored, so "finder" counts as well as "Finder", while the word boundaries keep a longer
    // word such as "pathfinder" from matching.
    static const QRegularExpression words(
        QStringLiteral("\\b(Finder|System Settings|macOS|Mac OS|Spotlight|AirDrop|Macintosh|Apple Reminders|Safari|"
                       "menu bar|/Volumes)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    return words;
}

// Collects the words of the widget and of its whole subtree, whether shown or hidden, since
// findChildren() walks the children without asking if they are visible. A kind of widget that
// keeps its words somewhere else than in the properties read here needs its own branch, or its
// words go unchecked.
QStringList textsOf(const QWidget& root)
{
    QStringList texts;
    // findChildren() returns descendants only, so the root is put in by hand.
    QList<const QWidget*> widgets{&root};
    for (const QWidget* child : root.findChildren<QWidget*>())
        widgets.append(child);
    for (const QWidget* widget : widgets) {
        texts << widget->toolTip() << widget->accessibleName();
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts << label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts << button->text();
        if (const auto* box = qobject_cast<const QGroupBox*>(widget))
            texts << box->title();
        if (const auto* field = qobject_cast<const QLineEdit*>(widget))
            texts << field->placeholderText();
        if (const auto* picker = qobject_cast<const QComboBox*>(widget)) {
            for (int i = 0; i < picker->count(); ++i)
                texts << picker->itemText(i);
        }
    }
    // A null QString equals an empty one, so this drops both the unset and the blank texts.
    texts.removeAll(QString());
    return texts;
}

class OnScreenWordsTest : public configure::testing::ConfigureTest {
protected:
    // Runs before the fixture base is torn down, so the registrations made over its services are
    // gone while those services still exist.
    ~OnScreenWordsTest() override
    {
        settings::resetWidgetViewRegistrations();
        configure::resetWidgetPageRegistrations();
    }

    testing::TempHome home;
};

TEST_F(OnScreenWordsTest, EveryPageDashboardAndDescriptionNamesThisDesktopsThings)
{
    WidgetModules modules(
        QStringLiteral(TESSARINE_TEST_MODULE_DIR), [this] { return services->pageServices(); },
        [this](const settings::WidgetRegistrar& registrar) { applyWidgetRegistrations(registrar, *services); });
    modules.scan();
    modules.loadAll(settings::ModuleNeed::everything);

    // Counts the pages that were really built. Without it the loops would pass just as well with
    // no module found or no page made.
    int pages = 0;
    for (const WidgetModules::Module& module : modules.modules()) {
        for (const settings::WidgetCatalogueRow& row : module.catalogue) {
            EXPECT_FALSE(row.description.contains(foreignWords()))
                << row.id.toStdString() << ": " << row.description.toStdString();
            configure::WidgetSettingsContent content(row.id, *services);
            for (configure::WidgetDetailTab tab :
                 {configure::WidgetDetailTab::settings, configure::WidgetDetailTab::dashboard}) {
                // A kind that is no dashboard widget is read on its settings tab alone.
                if (tab == configure::WidgetDetailTab::dashboard && !configure::isDashboardWidget(row.id))
                    continue;
                content.setSelectedTab(tab);
                // The tab is chosen and settled before the page is counted and its texts are
                // gathered, so that both belong to this tab.
                settle();
                if (content.page())
                    ++pages;
                for (const QString& text : textsOf(content))
                    EXPECT_FALSE(text.contains(foreignWords())) << row.id.toStdString() << ": " << text.toStdString();
            }
        }
    }
    EXPECT_GE(pages, 25) << "the modules' pages were built";
}

} // namespace
} // namespace tessarine::app
