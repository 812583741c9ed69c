/*
 * Operates the settings page through its own controls, found by object name, and checks what
 * reaches the settings. One step goes the other way: a setting written directly must update the
 * page already on screen. All steps share one page and store, so each starts from the state the
 * last one left.
 */
#include "widgets/desk/ClipboardSettingsPage.h"

#include "DeskViewFixture.h"
#include "widgets/desk/ClipboardSettings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QSpinBox>

namespace tessarine::widgets::desk::testing {
namespace {

using ClipboardSettingsPageTest = DeskViewTest;

TEST_F(ClipboardSettingsPageTest, StepperBoundsAndTheMagnifyToggleFollowingCollapse)
{
    ClipboardSettingsPage page(store);
    page.resize(700, 1000);
    page.show();
    // The pointer argument is never read; callers pass a typed null only so that T can be deduced.
    const auto find = [&page]<typename T>(T*, const char* name) {
        T* control = page.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    };
    auto* magnify = find(static_cast<QCheckBox*>(nullptr), "clipboardMagnifyOnHover");
    EXPECT_TRUE(magnify->isVisibleTo(&page));

    find(static_cast<QCheckBox*>(nullptr), "clipboardCollapsed")->click();
    EXPECT_EQ(defaults->boolValue("clipboard.collapsed"), true);
    EXPECT_FALSE(magnify->isVisibleTo(&page)) << "nothing to magnify on one icon";
    clipboardSettings::collapsed.set(store, false);
    EXPECT_TRUE(magnify->isVisibleTo(&page)) << "follows a change made elsewhere";

    auto* images = find(static_cast<QSpinBox*>(nullptr), "clipboardWidgetImageCount");
    // The spin box clamps what it is given, so 0 is stored as 1 and, below, 25 as 20.
    images->setValue(0);
    EXPECT_EQ(clipboardSettings::widgetImageCount.get(store), 1) << "strip counts stop at 1";
    images->setValue(25);
    EXPECT_EQ(clipboardSettings::widgetImageCount.get(store), 20);
    auto* history = find(static_cast<QSpinBox*>(nullptr), "clipboardCountTables");
    history->setValue(0);
    // The fallback of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(defaults->integer("clipboard.count.tables", -1), 0) << "history limits can be 0";
    EXPECT_EQ(find(static_cast<QLabel*>(nullptr), "clipboardCountTables.value")->text(), "0");
    // The value labels took new texts: let the rows lay out again before the picture.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    saveScreenshot(page, QStringLiteral("clipboard-settings"));
}

} // namespace
} // namespace tessarine::widgets::desk::testing
