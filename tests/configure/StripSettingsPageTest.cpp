/*
 * Drives the strip settings page, its live preview, the sidebar and the update notice through real
 * Qt widgets, and checks what the user's action leaves behind. Most tests act on a control found
 * by object name, then read the result from the settings store or the focus groups, from the list
 * of posted notifications, and from the widgets again. Stores and notifications are read straight
 * after the action, while preview geometry is read after settle() or a bounded wait, because
 * layout follows later. The dark-look tests go further and grab widgets into images to measure
 * contrast between pixels. Widget registrations made by a test are shared beyond it, so those
 * tests reset them at their end.
 */
#include "configure/SeparatorSettingsView.h"

#include "ConfigureFixture.h"
#include "configure/ConfigureNotifications.h"
#include "configure/ConfigureAppearance.h"
#include "configure/ConfigureSelection.h"
#include "configure/FocusGroupAndWidgetListPanel.h"
#include "configure/MenuBarPreviewSection.h"
#include "configure/PreviewStrip.h"
#include "configure/SettingsView.h"
#include "configure/WidgetSettingsContent.h"
#include "configure/WidgetSettingsPanel.h"
#include "feed/AppStatusManager.h"
#include "settings/FormControls.h"
#include "settings/SettingDeclaration.h"
#include "settings/SettingsNotifications.h"
#include "settings/WidgetCatalogue.h"
#include "strip/StripNotifications.h"
#include "support/LoopbackHttpServer.h"
#include "support/WaitUntil.h"

#include <QAccessible>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::configure {
namespace {

using settings::TessarineBarPosition;
using settings::TessarineStripAppearance;
using testing::ConfigureTest;
using testing::contrastBetween;
using testing::luminance;

// Each test starts with the whole settings window open on the strip settings page. Group fg-a
// holds pomodoro, timer and weather in that order and fg-b is empty; the expected orders and item
// counts below build on this.
class StripPageTest : public ConfigureTest {
protected:
    StripPageTest()
    {
        // The groups come before the view, so the first preview is already laid out with the three
        // widgets.
        useGroups({{"fg-a", "A", {"pomodoro", "timer", "weather"}}, {"fg-b", "B", {}}}, "fg-a");
        view = std::make_unique<SettingsView>(*services);
        view->resize(1100, 900);
        view->show();
        view->selection().setSelectedWidgetId(kSettingsPageId);
        settle();
        // Drops what was posted during set-up, so that a later posted.contains() can only be met
        // by the test's own action.
        posted.clear();
    }

    // Searches the whole window by object name and type, so a line edit and a slider may share a
    // stem. A missing control is recorded as a failure but still returned as null; callers use the
    // result at once, so the name must exist. Where absence is the expected result, call findChild
    // directly.
    template <typename T>
    T* find(const QString& name) const
    {
        T* control = view->findChild<T*>(name);
        EXPECT_NE(control, nullptr) << name.toStdString();
        return control;
    }

    // Frames are in the strip's own coordinates, keyed by "widget-" plus the widget id. The hash
    // is a copy: call this again after a change, or keep one to compare with the state before it.
    QHash<QString, QRectF> frames() const { return view->preview()->strip()->itemFrames(); }

    // As a member of the derived fixture, the view is destroyed before the members of
    // ConfigureTest, whose services it was built on.
    std::unique_ptr<SettingsView> view;
};

TEST_F(StripPageTest, SeparatorEditStoresPostsAndRedrawsThePreview)
{
    // Timer is the second item, so a separator drawn between it and pomodoro shows as a larger
    // left edge.
    const double before = frames().value("widget-timer").left();
    find<QCheckBox>("separatorsEnabled")->click();
    EXPECT_TRUE(widgetSettings->separatorsEnabled());
    // Reads the raw key as well as the getter, to show that the value was written to the defaults
    // under this name and not just held in memory.
    EXPECT_EQ(defaults->boolValue("separatorsEnabled"), true);
    EXPECT_TRUE(posted.contains(settings::tessarineWidgetSettingsDidChange));
    EXPECT_TRUE(find<QWidget>("separatorStyle")->isVisibleTo(view.get()));
    settle();
    EXPECT_GT(frames().value("widget-timer").left(), before) << "the preview now draws a separator before timer";

    // A segment's object name is its control's name, a colon and the visible title, so changing a
    // title also changes the name that is looked up here.
    find<QPushButton>("separatorStyle:Bullet (•)")->click();
    EXPECT_EQ(widgetSettings->separatorStyle(), settings::SeparatorStyle::bullet);

    auto* spacing = find<QSlider>("widgetSpacing");
    // The slider counts positions, not points: position 0 stores a spacing of 2, and the label
    // shows the stored number with its unit.
    spacing->setValue(0); // 2 pt
    EXPECT_EQ(widgetSettings->widgetSpacing(), 2);
    EXPECT_EQ(find<QLabel>("widgetSpacing.value")->text(), "2 pt");
    settle();
    // Separators are still on, so timer need not return to its old place; at the smallest spacing
    // it only has to stay within 20 of it.
    EXPECT_LT(frames().value("widget-timer").left(), before + 20);
    ConfigureTest::saveScreenshot(*view, "strip-settings");
}

TEST_F(StripPageTest, StyleRowsFollowTheStripStyle)
{
    // Both pointers are used again after the style has changed, so the page has to hide and show
    // these rows, not delete and rebuild them.
    auto* showBackground = find<QCheckBox>("tessarineShowBackground");
    auto* dockPadding = find<QSlider>("tessarineDockPadding");
    find<QPushButton>("tessarineStripAppearance:Dock")->click();
    EXPECT_EQ(store->tessarineStripAppearance(), TessarineStripAppearance::dock);
    // Either notification will do; the test does not fix which of the two announces a style
    // change.
    EXPECT_TRUE(posted.contains(settings::tessarineSettingsDidChange)
                || posted.contains(settings::tessarineWidgetSettingsDidChange));
    // isVisibleTo asks whether a row is hidden within the window, so a row that is merely scrolled
    // out of sight still counts as visible.
    EXPECT_FALSE(showBackground->isVisibleTo(view.get()));
    EXPECT_TRUE(dockPadding->isVisibleTo(view.get()));

    find<QPushButton>("tessarineStripAppearance:Notch")->click();
    // setChecked gives a known state whatever the box showed before, where click would flip it.
    // The background must be on for the next checks: otherwise a hidden radius or colour row would
    // say nothing about the notch style or the system colour.
    showBackground->setChecked(true);
    EXPECT_TRUE(store->tessarineShowBackground());
    EXPECT_FALSE(find<QSlider>("tessarineBackgroundCornerRadius")->isVisibleTo(view.get()))
        << "no radius in the notch style";
    EXPECT_FALSE(find<QWidget>("tessarineBackgroundColor")->isVisibleTo(view.get()))
        << "matching the menu bar by default";
    // The colour row needs both the background on and the system match off; this removes the last
    // condition that hid it.
    find<QCheckBox>("tessarineBackgroundUseSystem")->setChecked(false);
    EXPECT_FALSE(store->tessarineBackgroundUseSystem());
    EXPECT_TRUE(find<QWidget>("tessarineBackgroundColor")->isVisibleTo(view.get()));

    // Bottom cannot carry the notch: the store turns the style back to minimal and the picker follows.
    find<QPushButton>("tessarineBarPosition:Bottom")->click();
    EXPECT_EQ(store->tessarineBarPosition(), TessarineBarPosition::bottom);
    EXPECT_EQ(store->tessarineStripAppearance(), TessarineStripAppearance::minimal);
    EXPECT_TRUE(find<QPushButton>("tessarineStripAppearance:Minimal")->isChecked());
    EXPECT_FALSE(find<QPushButton>("tessarineStripAppearance:Notch")->isChecked());
    // The same slider was hidden under the notch with the background on, so its return shows that
    // the rows followed the store's own change of style, not just a click on the style picker.
    EXPECT_TRUE(find<QSlider>("tessarineBackgroundCornerRadius")->isVisibleTo(view.get()));

    // Set on the store directly, so the picker has to follow a change it did not make. With the
    // bar on the left, neither Top nor Bottom may stay checked.
    store->setTessarineBarPosition(TessarineBarPosition::left);
    EXPECT_FALSE(find<QPushButton>("tessarineBarPosition:Top")->isChecked());
    EXPECT_FALSE(find<QPushButton>("tessarineBarPosition:Bottom")->isChecked());

    // A vertical strip cannot take the dock style; the picker keeps showing what the store kept.
    find<QPushButton>("tessarineStripAppearance:Dock")->click();
    EXPECT_EQ(store->tessarineStripAppearance(), TessarineStripAppearance::minimal);
    // A click checks a checkable button by itself. The stored style was minimal and stays minimal,
    // so the picker has to be put right even though the value did not change.
    EXPECT_FALSE(find<QPushButton>("tessarineStripAppearance:Dock")->isChecked());
    // Clicking the segment that is already chosen must leave it checked; a plain checkable button
    // would switch itself off here.
    find<QPushButton>("tessarineStripAppearance:Minimal")->click();
    EXPECT_TRUE(find<QPushButton>("tessarineStripAppearance:Minimal")->isChecked());
}

TEST_F(StripPageTest, PreviewFollowsTheMenuBarLook)
{
    // The section asks for the look through a callback that reads this variable by reference, so
    // the test can change the answer later. It is declared before the section and so outlives it.
    bool dark = true;
    MenuBarPreviewSection section(*services, [&] { return dark; });
    section.setFocusGroupId("fg-a");
    store->setTessarineNotchBackground(true);
    store->setTessarineBackgroundPerWidget(false);
    // A fixed size makes the sampled point predictable: (20, 40) is near the left end and half way
    // down a height of 80, on the backdrop.
    section.resize(700, 80);
    section.show();
    settle();
    EXPECT_TRUE(section.isDark());
    EXPECT_TRUE(section.strip()->look().notchLook);
    const QImage image = section.grab().toImage();
    EXPECT_LT(QColor(image.pixel(20, 40)).lightness(), 60) << "the dark backdrop";
    ConfigureTest::saveScreenshot(section, "preview-dark-notch");

    dark = false;
    // Changing the variable announces nothing by itself, so the notification is posted by hand. No
    // settle() follows, so isDark() must give the new answer at once.
    center.post(strip::tessarineMenuBarAppearanceDidChange);
    EXPECT_FALSE(section.isDark());
    // Lightness runs from 0 to 255. Below 60 for dark and above 200 for light leaves room for a
    // tinted backdrop while the two can't be confused.
    EXPECT_GT(QColor(section.grab().toImage().pixel(20, 40)).lightness(), 200);
}

TEST_F(StripPageTest, OffsetsClampToTheScreenAndScaleReadsAsPercent)
{
    auto* field = find<QLineEdit>("tessarineOffsetX");
    // setText does not emit editingFinished, which is what a person's Return or a loss of focus
    // would cause, so the test emits it to commit the text.
    field->setText("99999");
    emit field->editingFinished();
    // 99999 is cut to 1512, and -5000 below to -1512, so the limit is the same on both sides. The
    // field and the slider must both show the clamped number, not what was typed.
    EXPECT_EQ(store->tessarineOffsetX(), 1512);
    // The locale may add a group separator, giving 1,512 in US English, so the expected text is
    // built with the same locale and not written out.
    EXPECT_EQ(field->text(), QLocale().toString(1512.0, 'f', 0));
    EXPECT_EQ(find<QSlider>("tessarineOffsetX.slider")->value(), 1512);
    field->setText("-5000");
    emit field->editingFinished();
    EXPECT_EQ(store->tessarineOffsetX(), -1512);
    field->setText("garbage");
    emit field->editingFinished();
    // Text that is no number leaves the last stored value alone; it does not turn into 0.
    EXPECT_EQ(store->tessarineOffsetX(), -1512);

    find<QSlider>("tessarineMenuBarScale")->setValue(1); // one 0.25 step above 1
    // Position 1 means 1 + 1 × 0.25 = 1.25, shown as 125%. Quarters are exact in binary floating
    // point, so comparing with == is sound.
    EXPECT_EQ(store->tessarineMenuBarScale(), 1.25);
    EXPECT_EQ(find<QLabel>("tessarineMenuBarScale.value")->text(), "125%");
    EXPECT_EQ(SeparatorSettingsView::scaleText(3), "300%");
    EXPECT_FALSE(find<QWidget>("updateNotice")->isVisibleTo(view.get())) << "no status feed, no notice";
}

TEST_F(StripPageTest, PreviewDragReordersAndRemoveTakesAWidgetOut)
{
    PreviewStrip* strip = view->preview()->strip();
    // Keeps the frames from before the drag; the later events are aimed at these places even while
    // the strip moves its items about.
    const auto f = frames();
    ASSERT_EQ(f.size(), 3);
    const QPointF start = f.value("widget-pomodoro").center();
    // One pixel beyond the centre of the last item, at the height where the drag began, so that
    // pomodoro is dropped after weather and not before it.
    const QPointF end(f.value("widget-weather").center().x() + 1, start.y());

    // Delivers each event directly and at once, so the strip's state can be checked between two of
    // them. Points are in strip coordinates, and the buttons argument tells what is held down
    // after the event: nothing, on release.
    auto send = [strip](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, strip->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(strip, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // A small first move starts the drag before the long one, so the dragged item can be checked
    // while it is still near its own place.
    send(QEvent::MouseMove, start + QPointF(8, 0), Qt::LeftButton);
    // The dragged item is named with the "widget-" prefix, as in frames(), while keyboardItemId()
    // and the focus groups use the bare id.
    EXPECT_EQ(strip->draggingBarItemId(), "widget-pomodoro");
    send(QEvent::MouseMove, end, Qt::LeftButton);
    ConfigureTest::saveScreenshot(*view->preview(), "preview-dragging");
    send(QEvent::MouseButtonRelease, end, Qt::NoButton);
    EXPECT_TRUE(strip->draggingBarItemId().isEmpty());
    // Pomodoro leaves the front and the others close up, so pomodoro, timer, weather becomes
    // timer, weather, pomodoro.
    EXPECT_EQ(focusGroups->widgetIdsForGroup("fg-a"), QStringList({"timer", "weather", "pomodoro"}));
    EXPECT_TRUE(posted.contains(settings::tessarineWidgetSettingsDidChange));

    // A drag that starts outside every item does nothing.
    posted.clear();
    // Only the starting point counts: the second point may well lie over an item, yet nothing is
    // picked up. That no notification was posted shows that the order was not written again.
    strip->dragChanged(QPointF(-50, -50), QPointF(200, 10));
    strip->dragEnded();
    EXPECT_TRUE(posted.isEmpty());

    strip->removeWidget("weather");
    settle();
    EXPECT_EQ(focusGroups->widgetIdsForGroup("fg-a"), QStringList({"timer", "pomodoro"}));
    EXPECT_EQ(frames().size(), 2);
}

// Without a mouse: Tab reaches the preview, Left and Right choose an item, Alt+Left and Alt+Right move
// it, and a screen reader hears the chosen item and its place after each key.
TEST_F(StripPageTest, KeyboardChoosesAndMovesPreviewItems)
{
    PreviewStrip* strip = view->preview()->strip();
    // A widget only has keyboard focus in the active window, and activation comes from the window
    // system some time later, hence the bounded wait.
    view->activateWindow();
    strip->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return strip->hasFocus(); }));
    // Focus alone chooses the first item, before any key is pressed.
    EXPECT_EQ(strip->keyboardItemId(), "pomodoro");
    // Asks the accessibility interface anew each time, the way a screen reader does, so it hears
    // the name as it is after the latest key.
    auto spoken = [strip] { return QAccessible::queryAccessibleInterface(strip)->text(QAccessible::Name); };
    EXPECT_TRUE(spoken().contains("1 of 3")) << spoken().toStdString();

    // The rows form one sequence, and each starts from what the row before left behind. After
    // Right has chosen timer at place 2, Alt+Right swaps it with weather; timer stays chosen and
    // is now at 3 of 3. Moving or removing a row changes what the later ones should expect.
    const struct {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QStringList order;
        const char* chosen;
        const char* place;
    } steps[] = {
        {"Alt+Left at the start stays",
         Qt::Key_Left,
         Qt::AltModifier,
         {"pomodoro", "timer", "weather"},
         "pomodoro",
         "1 of 3"},
        {"Right chooses the next", Qt::Key_Right, Qt::NoModifier, {"pomodoro", "timer", "weather"}, "timer", "2 of 3"},
        {"Alt+Right moves it on", Qt::Key_Right, Qt::AltModifier, {"pomodoro", "weather", "timer"}, "timer", "3 of 3"},
        {"Alt+Right at the end stays",
         Qt::Key_Right,
         Qt::AltModifier,
         {"pomodoro", "weather", "timer"},
         "timer",
         "3 of 3"},
        {"Alt+Left moves it back", Qt::Key_Left, Qt::AltModifier, {"pomodoro", "timer", "weather"}, "timer", "2 of 3"},
        {"Left chooses the one before",
         Qt::Key_Left,
         Qt::NoModifier,
         {"pomodoro", "timer", "weather"},
         "pomodoro",
         "1 of 3"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        QTest::keyClick(strip, step.key, step.modifiers);
        settle();
        EXPECT_EQ(focusGroups->widgetIdsForGroup("fg-a"), step.order);
        EXPECT_EQ(strip->keyboardItemId(), step.chosen);
        EXPECT_TRUE(spoken().contains(QString::fromLatin1(step.place))) << spoken().toStdString();
        // A move changes the group and so the preview. Were focus lost on the way, a person's next
        // key would go elsewhere.
        EXPECT_TRUE(strip->hasFocus()) << "the strip keeps the keys";
    }
    EXPECT_EQ(frames().size(), 3);
    ConfigureTest::saveScreenshot(*view->preview(), "preview-keyboard");
}

// An item that grows after the preview laid it out (a note typed, a title arrived) is shown whole.
TEST_F(StripPageTest, PreviewFollowsAnItemThatGrew)
{
    // The label belongs to the strip, which may delete it when it rebuilds. A QPointer then turns
    // null, where a plain pointer would dangle.
    QPointer<QLabel> note;
    settings::registerWidgetViews(QStringLiteral("timer"),
                                  {{}, {}, [&note](const settings::StripViewContext&, QWidget* parent) {
                                       note = new QLabel(QStringLiteral("kb"), parent);
                                       return note.data();
                                   }});
    PreviewStrip* strip = view->preview()->strip();
    // The preview was laid out before the registration above, so it has to be built again to take
    // up the new view.
    strip->rebuild();
    settle();
    ASSERT_FALSE(note.isNull());
    const double before = frames().value("widget-timer").width();
    note->setText(QStringLiteral("kb note, and then some more"));
    // Nobody calls rebuild() this time: the strip has to notice by itself that the label wants
    // more room, which may take a few turns of the event loop.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return frames().value("widget-timer").width() > before; }))
        << "the preview kept the item at its old width";
    EXPECT_GE(note->width(), note->sizeHint().width()) << "the item is cut";
    const QRectF weather = frames().value("widget-weather");
    EXPECT_GE(weather.left(), frames().value("widget-timer").right()) << "the next item was not moved along";
    ConfigureTest::saveScreenshot(*view->preview(), "preview-grown-item");
    // The registered function holds a reference to this test's local pointer, so it must be gone
    // before a later test builds a strip.
    settings::resetWidgetViewRegistrations();
}

TEST_F(StripPageTest, LongGroupScrollsSoEveryItemStaysReachable)
{
    // Takes at most the first 16 pickable widgets. Whether they are enough to overflow is not
    // assumed but asserted below, once they are laid out.
    QStringList ids;
    for (const settings::AnyTessarineWidget& widget : settings::pickableWidgets()) {
        if (ids.size() < 16)
            ids << widget.id();
    }
    // Replaces the groups while the window is open, so the preview has to pick up the longer group
    // without being reopened.
    useGroups({{"fg-a", "A", ids}, {"fg-b", "B", {}}}, "fg-a");
    settle();
    QScrollArea* scroll = view->preview()->scrollArea();
    PreviewStrip* strip = view->preview()->strip();
    ASSERT_EQ(frames().size(), ids.size());
    EXPECT_EQ(view->width(), 1100) << "the preview must not widen the window";
    ASSERT_GT(strip->width(), scroll->viewport()->width()) << "the test needs more items than fit";

    // Scrolled to its end, the last item is wholly in view.
    scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
    settle();
    const QRectF last = frames().value(QStringLiteral("widget-") + ids.last());
    // The frame is in strip coordinates, and mapTo takes off the scrolled distance. With a strip
    // 1500 wide in a viewport of 1000, the scroll bar ends at 500, and an item at 1460 appears at
    // 960.
    const QRect shown(strip->mapTo(scroll->viewport(), last.topLeft().toPoint()), last.size().toSize());
    EXPECT_TRUE(scroll->viewport()->rect().contains(shown));
    ConfigureTest::saveScreenshot(*view, "preview-scrolled");
}

// The strongest contrast ratio (1 to 21) between any drawn pixel of a region and the colour behind it,
// read at the region's top-left corner: how well its text or symbol stands out.
double contrastAgainstBackground(const QImage& image, QRect region = {})
{
    // A default QRect is null and stands for the whole image.
    if (region.isNull())
        region = image.rect();
    // The corner pixel must be plain background. If a region began on a letter or a border,
    // everything would be measured against that colour instead.
    const double background = luminance(image.pixelColor(region.topLeft()));
    // 1 means no contrast at all, so a region where nothing was drawn keeps this value and fails
    // the thresholds used below.
    double best = 1;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const double l = luminance(image.pixelColor(x, y));
            // The WCAG formula, with the lighter luminance on top whichever of the two it is.
            // White on black gives (1 + 0.05) / (0 + 0.05) = 21, the top of the scale.
            best = std::max(best, (std::max(l, background) + 0.05) / (std::min(l, background) + 0.05));
        }
    }
    return best;
}

// Grabs the widget with its children but not the parents painted behind it. Where the row
// underneath matters, the two helpers below grab the window or the list's viewport instead.
double contrastAgainstBackground(QWidget* widget)
{
    return contrastAgainstBackground(widget->grab().toImage());
}

// A section row's name alone, right of its symbol (a light symbol beside dark text would pass a
// whole-row measure), as the window shows it: the row behind the button is part of the picture.
double textContrast(QPushButton* button)
{
    QWidget* window = button->window();
    const QImage image = window->grab(QRect(button->mapTo(window, QPoint()), button->size())).toImage();
    // Skips the symbol: with an icon 16 wide the name's region starts at 12 + 16 + 2 = 30. The
    // region keeps the full height, so its corner lies above the letters, on the row's background.
    const int textStart = 12 + button->iconSize().width() + 2;
    return contrastAgainstBackground(image, QRect(textStart, 0, image.width() - textStart, image.height()));
}

// The selected widget row's name over the selection the list draws under it.
double selectedNameContrast(QListWidget* list)
{
    QListWidgetItem* item = list->currentItem();
    // With nothing selected the result is 0, less than any real ratio, so the caller's check fails
    // with its own message.
    if (!item)
        return 0;
    QWidget* viewport = list->viewport();
    const QRect itemRect = list->visualItemRect(item);
    const QImage image = viewport->grab(itemRect).toImage();
    auto* name = list->itemWidget(item)->findChild<QLabel*>(QStringLiteral("name"));
    // Both positions are in viewport coordinates, while the image starts at the row's corner. A
    // row at y 120 with its name at y 126 gives y 6 in the image.
    const QRect nameRect(name->mapTo(viewport, QPoint()) - itemRect.topLeft(), name->size());
    // Clipping keeps the pixel loop inside the image should the label reach past its row.
    return contrastAgainstBackground(image, nameRect.intersected(image.rect()));
}

// In the dark look the sidebar's section rows, the widget symbols and the steppers stay readable; a
// light field or a dark symbol on the dark window is what a person could not read.
TEST_F(StripPageTest, DarkLookKeepsTheSidebarSymbolsAndSteppersReadable)
{
    // A widget's page is its folder's; this one has the controls such pages are made of: switches and
    // steppers with their symbols.
    static const settings::DeclaredSetting<bool> collapsed{"darkPageCollapsed", "darkpage.collapsed", false};
    // The declarations are static so that the page function below, which captures nothing, can use
    // them.
    static const settings::DeclaredSetting<qint64> images{"darkPageImages", "darkpage.images", 5};
    static const settings::DeclaredSetting<qint64> texts{"darkPageTexts", "darkpage.texts", 5};
    registerWidgetSettingsPage(QStringLiteral("clipboard"), [](ConfigureServices& pageServices, QWidget* parent) {
        auto* page = new QWidget(parent);
        auto* layout = new QVBoxLayout(page);
        const auto bare = [](qint64 value) { return QString::number(value); };
        auto* section = settings::makeSection(QStringLiteral("Display"), page);
        settings::addRow(section, settings::makeToggle(QStringLiteral("Collapse clipboard"),
                                                       collapsed.model(pageServices.store), "value"));
        settings::addRow(section, settings::makeStepperRow(QStringLiteral("photo"), QStringLiteral("Images"),
                                                           images.model(pageServices.store), "value", 0, 20, 1, bare));
        settings::addRow(section, settings::makeStepperRow(QStringLiteral("doc.text"), QStringLiteral("Text"),
                                                           texts.model(pageServices.store), "value", 0, 20, 1, bare));
        layout->addWidget(section);
        return page;
    });
    useReadableIndicators();
    view->setPalette(AppearanceResolver::paletteFor(ColorScheme::dark));
    // The page is chosen after the registration and the palette, so it is built by the function
    // above and in the dark colours.
    view->selection().setSelectedWidgetId(QStringLiteral("clipboard"));
    settle();
    ConfigureTest::saveScreenshot(*view, "dark-clipboard");

    // 4.5 is the WCAG minimum for normal text and 3.0 the one for symbols and parts of controls;
    // the checks below use whichever fits.
    for (const char* name : {"focusGroupsButton", "settingsButton"})
        EXPECT_GE(textContrast(find<QPushButton>(name)), 4.5) << name;
    EXPECT_GE(selectedNameContrast(find<QListWidget>("widgetList")), 4.5) << "selected widget row";
    // Looked up inside this row, since a name as general as "icon" need not be unique in the
    // window.
    auto* symbol = find<QWidget>("row:clipboard")->findChild<QWidget*>("icon");
    ASSERT_NE(symbol, nullptr);
    EXPECT_GE(contrastAgainstBackground(symbol), 3.0) << "widget symbol";

    // A check box's square, not its label, against the window.
    for (QCheckBox* check : view->findChildren<QCheckBox*>()) {
        // Hidden boxes and boxes without a label are passed over; the label also serves to name
        // the box when a check fails.
        if (!check->isVisibleTo(view.get()) || check->text().isEmpty())
            continue;
        QStyleOptionButton option;
        option.initFrom(check);
        // The style itself says where it paints the square, so the test holds for whichever style
        // is in use.
        const QRect square = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
        const QImage image = check->grab().toImage();
        // Grows the square by one pixel so that the corner sample falls on the window just outside
        // it. A square at (0, 2) grows to start at (-1, 1) and is clipped to (0, 1), which is
        // still above it.
        const QRect around = square.adjusted(-1, -1, 1, 1).intersected(image.rect());
        EXPECT_GE(contrastAgainstBackground(image, around), 3.0) << check->text().toStdString();
    }

    const auto steppers = view->findChildren<QSpinBox*>();
    // Without this, a page lacking steppers would pass, as the loop would have nothing to check.
    ASSERT_FALSE(steppers.isEmpty()) << "the clipboard page has steppers";
    for (QSpinBox* stepper : steppers) {
        const QImage image = stepper->grab().toImage();
        // A quarter of the way in and half way down lies within the field and away from the arrows
        // at its end. 128 is the middle of the lightness scale.
        EXPECT_LT(image.pixelColor(image.width() / 4, image.height() / 2).lightness(), 128)
            << "a light field in the dark window: " << stepper->objectName().toStdString();
        // The symbol is optional, so a stepper without one is judged by its field alone.
        if (auto* rowSymbol = stepper->parentWidget()->findChild<QLabel*>("rowSymbol")) {
            EXPECT_GE(contrastAgainstBackground(rowSymbol), 3.0) << stepper->objectName().toStdString();
        }
    }
    resetWidgetPageRegistrations();
}

// In the dark look the chosen segment of each segmented control stands out from the others and its
// title stays readable, and the switch on the selected sidebar row keeps the dark look (a style sheet
// on the row drew it as a light box).
TEST_F(StripPageTest, DarkLookShowsTheChosenSegmentsAndTheSelectedRowsSwitch)
{
    useReadableIndicators();
    view->setPalette(AppearanceResolver::paletteFor(ColorScheme::dark));
    settle();
    ConfigureTest::saveScreenshot(*view, "dark-settings");
    for (const char* control : {"tessarineStripAppearance", "tessarineBarPosition"}) {
        SCOPED_TRACE(control);
        QPushButton* chosen = nullptr;
        QPushButton* other = nullptr;
        // Checked segments go to chosen and the rest to other, where each overwrites the one
        // before; one unchecked segment is enough for the comparison.
        for (QPushButton* segment : find<QWidget>(control)->findChildren<QPushButton*>())
            (segment->isChecked() ? chosen : other) = segment;
        ASSERT_NE(chosen, nullptr);
        ASSERT_NE(other, nullptr);
        const QImage chosenImage = chosen->grab().toImage();
        const QImage otherImage = other->grab().toImage();
        // Its accent hue sets it apart as well; the lightness alone must already differ plainly.
        EXPECT_GE(contrastBetween(chosenImage.pixelColor(5, 5), otherImage.pixelColor(5, 5)), 1.5)
            << "the chosen segment hardly differs from the others";
        // The inset of 5 puts the corner sample on the segment's fill and not on its border. A
        // segment of 60 by 24 is read over the 50 by 14 in its middle.
        EXPECT_GE(contrastAgainstBackground(chosenImage, chosenImage.rect().adjusted(5, 5, -5, -5)), 4.5)
            << "the chosen segment's title";
    }

    view->selection().setSelectedWidgetId(kFocusGroupsPageId);
    settle();
    ConfigureTest::saveScreenshot(*view, "dark-focus-groups");
    auto* toggle = find<QWidget>("focusGroupsRow")->findChild<QCheckBox*>(QStringLiteral("useFocusGroups"));
    ASSERT_NE(toggle, nullptr);
    QStyleOptionButton option;
    option.initFrom(toggle);
    const QRect square = toggle->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, toggle);
    const QImage image = toggle->grab().toImage();
    // Two pixels in from the square's corner lies past its outline, so this reads the fill of the
    // box.
    EXPECT_LT(image.pixelColor(square.left() + 2, square.top() + 2).lightness(), 128)
        << "a light box on the selected row in the dark window";
}

TEST_F(StripPageTest, SidebarPutsWidgetsOnTheFirstGroupWhileFocusGroupsAreOff)
{
    store->setUseFocusGroups(false);
    // The empty group is made active on purpose: if the sidebar wrote to the active group,
    // clipboard would land in fg-b and the checks on fg-a would fail.
    focusGroups->setActiveFocusGroupId("fg-b");
    auto* clipboard = find<QCheckBox>("enabled:clipboard");
    EXPECT_TRUE(clipboard->isVisibleTo(view.get()));
    EXPECT_TRUE(find<QCheckBox>("enabled:pomodoro")->isChecked());
    clipboard->click();
    // A newly ticked widget goes to the end, and unticking it restores the former order exactly.
    EXPECT_EQ(focusGroups->widgetIdsForGroup("fg-a"), QStringList({"pomodoro", "timer", "weather", "clipboard"}));
    clipboard->click();
    EXPECT_EQ(focusGroups->widgetIdsForGroup("fg-a"), QStringList({"pomodoro", "timer", "weather"}));
    EXPECT_EQ(view->effectiveFocusGroupId(), "fg-a") << "the preview shows the first group with focus groups off";

    find<QCheckBox>("useFocusGroups")->click();
    EXPECT_TRUE(store->useFocusGroups());
    EXPECT_FALSE(clipboard->isVisibleTo(view.get()));
    EXPECT_EQ(view->selection().selectedWidgetId(), kSettingsPageId) << "the switch leaves the selection alone";
    // This id gets no sidebar row, although the panel does have a widget page for it, as the
    // page-choice test below shows. Here findChild is called directly because null is the wanted
    // answer.
    for (const QString& hidden : {QStringLiteral("feednotices")})
        EXPECT_EQ(view->findChild<QWidget*>("row:" + hidden), nullptr);
}

// A screen reader hears from each row whether its widget is on the strip, and Space on a row puts it
// on or takes it off, as the row's check box does.
TEST_F(StripPageTest, SidebarRowsSayWhichWidgetsAreOnTheStripAndSpaceTicksThem)
{
    store->setUseFocusGroups(false);
    auto* list = find<QListWidget>("widgetList");
    QAccessibleInterface* listAccessible = QAccessible::queryAccessibleInterface(list);
    ASSERT_NE(listAccessible, nullptr);
    // Finds a row by the widget id kept in its UserRole data, so the test does not depend on the
    // order of the sidebar; null if there is none.
    const auto row = [&](const QString& id) -> QListWidgetItem* {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->data(Qt::UserRole).toString() == id)
                return list->item(i);
        }
        return nullptr;
    };
    const auto rowState = [&](const QString& id) {
        // The list has one column and no headers, so a cell's child index is its row number. A
        // missing cell yields a default state, which reads as unchecked.
        QAccessibleInterface* cell = listAccessible->child(list->row(row(id)));
        return cell ? cell->state() : QAccessible::State();
    };
    ASSERT_NE(row(QStringLiteral("pomodoro")), nullptr);
    EXPECT_TRUE(rowState(QStringLiteral("pomodoro")).checked);
    EXPECT_FALSE(rowState(QStringLiteral("clipboard")).checked);
    EXPECT_EQ(row(QStringLiteral("clipboard"))->checkState(), Qt::Unchecked);

    // The check box and the row agree, whichever is used.
    find<QCheckBox>("enabled:clipboard")->click();
    EXPECT_TRUE(rowState(QStringLiteral("clipboard")).checked);
    list->setFocus();
    // Space acts on the current row, so clipboard is made current first. The click above has just
    // put it on the strip, so the first Space takes it off and the second adds it again at the
    // end.
    list->setCurrentItem(row(QStringLiteral("clipboard")));
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(focusGroups->widgetIdsForGroup("fg-a"), QStringList({"pomodoro", "timer", "weather"}));
    EXPECT_FALSE(find<QCheckBox>("enabled:clipboard")->isChecked());
    EXPECT_FALSE(rowState(QStringLiteral("clipboard")).checked);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(focusGroups->widgetIdsForGroup("fg-a"), QStringList({"pomodoro", "timer", "weather", "clipboard"}));

    // With focus groups on, the groups' page says which widgets show; the rows claim nothing.
    store->setUseFocusGroups(true);
    EXPECT_FALSE(rowState(QStringLiteral("pomodoro")).checked);
    EXPECT_FALSE(row(QStringLiteral("pomodoro"))->flags() & Qt::ItemIsUserCheckable);
    QTest::keyClick(list, Qt::Key_Space);
    // Clipboard is still the current row and in the group, so a Space that still worked would have
    // removed it here.
    EXPECT_EQ(focusGroups->widgetIdsForGroup("fg-a"), QStringList({"pomodoro", "timer", "weather", "clipboard"}));
}

TEST_F(StripPageTest, PanelChoosesThePageForTheSelection)
{
    using Kind = WidgetSettingsPanel::PageKind;
    // An unset selection and an empty id both give the placeholder. Ids are matched by case, so
    // "Pomodoro" is unknown, and calendar gets its page although it is in neither group.
    const struct {
        std::optional<QString> selection;
        Kind kind;
    } cases[] = {{std::nullopt, Kind::placeholder}, {"focusgroups", Kind::focusGroups},
                 {"settings", Kind::stripSettings}, {"calendar", Kind::widget},
                 {"Pomodoro", Kind::placeholder},   {"", Kind::placeholder},
                 {"feednotices", Kind::widget}};
    for (const auto& c : cases) {
        view->selection().setSelectedWidgetId(c.selection);
        // Read without settle(), so the panel has to change its page while the selection is being
        // set.
        EXPECT_EQ(view->panel()->pageKind(), c.kind) << c.selection.value_or("<none>").toStdString();
    }
    view->selection().setSelectedWidgetId(std::nullopt);
    ConfigureTest::saveScreenshot(*view, "placeholder");
}

// Leaves the full window out: the page is built alone on a status manager of the test's choosing,
// so the running version and the feed's answer are both under control.
class UpdateNoticeTest : public ConfigureTest {
protected:
    // The feed address leads to the loopback server, and opening a URL only records it, so no
    // browser starts. Both callbacks use this fixture, so the manager must not outlive it.
    std::unique_ptr<feed::AppStatusManager> makeStatus(const QString& running)
    {
        feed::AppStatusManager::Options options;
        options.appVersion = running;
        options.downloadBaseURL = QStringLiteral("https://downloads.tessarine.test");
        options.feedURL = [this] { return server.url("/app-status.json").toString(); };
        options.openURL = [this](const QUrl& url) { opened.append(url); };
        return std::make_unique<feed::AppStatusManager>(*defaults, http, clock, std::move(options));
    }

    tessarine::testing::LoopbackHttpServer server;
    QList<QUrl> opened;
};

TEST_F(UpdateNoticeTest, ShowsANewerVersionFromTheFeedAndOpensItsDownload)
{
    server.route("GET", "/app-status.json",
                 tessarine::testing::ScriptedResponse::json(R"({"release":{"latestVersion":"2.4.0"}})"));
    auto status = makeStatus("2.3.1");
    // Set before the page is built, since the page receives the services in its constructor. The
    // manager is declared first and so outlives the page that uses it.
    services->appStatus = status.get();
    SeparatorSettingsView page(*services);
    // Works on a page not yet shown, because isVisibleTo only asks whether the notice itself is
    // hidden inside the page.
    EXPECT_FALSE(page.findChild<QWidget*>("updateNotice")->isVisibleTo(&page));
    page.show(); // showing the page refreshes the feed
    // The spy can be attached after show() because the server's reply is handled in the event
    // loop, which runs inside wait().
    QSignalSpy changed(status.get(), &feed::AppStatusManager::latestVersionFromFeedChanged);
    ASSERT_TRUE(changed.wait(tessarine::testing::kEventBoundMs));
    EXPECT_TRUE(page.findChild<QWidget*>("updateNotice")->isVisibleTo(&page));
    // The feed's 2.4.0 is newer than the running 2.3.1, so the title names the former and the
    // subtitle the latter.
    EXPECT_EQ(page.findChild<QLabel*>("updateTitle")->text(), "Update to Version 2.4.0");
    EXPECT_EQ(page.findChild<QLabel*>("updateSubtitle")->text(), QStringLiteral("You’re on version 2.3.1."));
    page.findChild<QPushButton*>("updateButton")->click();
    ASSERT_EQ(opened.size(), 1);
    // Checks only that the address carries the new version, which leaves the rest of the download
    // path free to change.
    EXPECT_TRUE(opened.first().toString().contains("2.4.0"));
}

} // namespace
} // namespace tessarine::configure
