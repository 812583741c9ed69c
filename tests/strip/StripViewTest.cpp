// The strip view offscreen: its size reports, the separators and group dividers, the magnifier, the
// message band, each edge and style. Every style is also saved as a PNG under the build folder
// (screenshots/strip-*.png) for a person to look at.
#include "FakeStripDataSource.h"

#include "platform/notifications/NotificationCenter.h"
#include "settings/WidgetCatalogue.h"
#include "strip/NotificationCapsule.h"
#include "strip/PopoverAnchor.h"
#include "strip/StripPopover.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "strip/StripBody.h"
#include "strip/StripItemChrome.h"
#include "strip/SymbolButton.h"
#include "strip/MagnifiableItem.h"
#include "strip/StripRow.h"
#include "strip/StripNotifications.h"
#include "strip/StripView.h"
#include "support/WaitUntil.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QGraphicsView>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

using namespace tessarine::strip;
using tessarine::settings::TessarineBarPosition;
using tessarine::strip::testing::FakeItemView;
using tessarine::strip::testing::FakeStripDataSource;

namespace {

const QSize kScreen(1440, 900);

// Counts the events of the given types that reach a widget.
class EventCounter : public QObject {
public:
    EventCounter(QWidget* widget, QList<QEvent::Type> types) : m_types(std::move(types))
    {
        widget->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (m_types.contains(event->type()))
            ++count;
        return false;
    }
    int count = 0;

private:
    QList<QEvent::Type> m_types;
};

class StripViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_reportToken = m_notifications.addObserver(
            tessarineMenuBarStripLayoutChanged,
            [this](const tessarine::platform::Notification& n) { reports.append(n.userInfo); });
        source.showIds({QStringLiteral("calendar"), QStringLiteral("weather"), QStringLiteral("git")});
    }

    // A view sized the way the panel would size it from the view's own last report.
    StripView& makeView()
    {
        m_backdrop = std::make_unique<QWidget>();
        m_backdrop->setAttribute(Qt::WA_DontShowOnScreen);
        view = new StripView(source, m_notifications, m_backdrop.get());
        view->setMainScreenSize(kScreen);
        view->setDarkAppearance(true);
        resizeToReport();
        m_backdrop->show();
        QCoreApplication::processEvents();
        resizeToReport();
        return *view;
    }

    void resizeToReport()
    {
        view->refreshNow();
        const StripSettings s = source.stripSettings;
        const double height = reports.isEmpty() ? 30.0 : reports.last().value("height").toDouble();
        QSize size;
        if (tessarine::settings::isVertical(s.barPosition)) {
            size = QSize(int(height), kScreen.height());
        } else if (isDockLayout(s)) {
            const double width = reports.isEmpty() ? 400.0 : reports.last().value("width", 400.0).toDouble();
            size = QSize(int(dockWidth(kScreen.width(), std::max(width, 120.0))), int(height));
        } else {
            size = QSize(kScreen.width(), int(height));
        }
        m_backdrop->resize(size);
        view->setGeometry(QRect(QPoint(0, 0), size));
        QCoreApplication::processEvents();
    }

    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            resizeToReport();
        }
    }

    QImage screenshot(const QString& name)
    {
        // A wallpaper-like backdrop so translucent parts read as such.
        QImage image(m_backdrop->size(), QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, image.width(), image.height());
        gradient.setColorAt(0, QColor(40, 90, 150));
        gradient.setColorAt(1, QColor(200, 120, 70));
        painter.fillRect(image.rect(), gradient);
        // A window cut to a shape shows only that shape on screen.
        const QRegion mask = m_backdrop->mask();
        m_backdrop->clearMask();
        if (!mask.isEmpty())
            painter.setClipRegion(mask);
        m_backdrop->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        if (!mask.isEmpty())
            m_backdrop->setMask(mask);
        painter.end();
        const QString dir = QStringLiteral(TESSARINE_BUILD_DIR "/screenshots");
        QDir().mkpath(dir);
        image.save(dir + QStringLiteral("/strip-") + name + QStringLiteral(".png"));
        return image;
    }

    // The overflow popover's shelf once it shows; null when it does not.
    static QWidget* waitForOverflowShelf()
    {
        QWidget* shelf = nullptr;
        const bool shown = tessarine::testing::waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (top->isVisible() && (shelf = top->findChild<QWidget*>(QStringLiteral("stripOverflowShelf"))))
                    return true;
            }
            return false;
        });
        return shown ? shelf : nullptr;
    }

    // The view made and settled, saved under `name`, and its row.
    StripRow* showRow(const QString& name)
    {
        makeView();
        settle();
        screenshot(name);
        return view->body()->findChild<StripRow*>();
    }

    int countChildren(const char* objectName) const
    {
        int count = 0;
        for (QWidget* w : view->body()->findChildren<QWidget*>()) {
            if (w->objectName() == QLatin1String(objectName) && w->isVisibleTo(view->body()))
                ++count;
        }
        return count;
    }

    FakeStripDataSource source;
    tessarine::platform::NotificationCenter m_notifications;
    QList<QVariantMap> reports;
    StripView* view = nullptr;

private:
    tessarine::platform::ObserverToken m_reportToken;
    std::unique_ptr<QWidget> m_backdrop;
};

TEST_F(StripViewTest, ThicknessIsThirtyTimesScaleAndAsMuchMoreWithAMessage)
{
    for (double scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        reports.clear();
        source.stripSettings.menuBarScale = scale;
        source.currentMessage.reset();
        makeView();
        ASSERT_FALSE(reports.isEmpty());
        EXPECT_DOUBLE_EQ(reports.last().value("height").toDouble(), 30 * scale);
        EXPECT_FALSE(reports.last().contains("width"));
        EXPECT_EQ(view->body()->findChild<QWidget*>("stripRow")->height(), qRound(30 * scale));

        source.currentMessage = QStringLiteral("Issue moved to Done");
        emit source.changed();
        settle();
        EXPECT_DOUBLE_EQ(reports.last().value("height").toDouble(), 60 * scale);
        ASSERT_NE(view->capsule(), nullptr);
        EXPECT_EQ(view->capsule()->geometry().top(), qRound(30 * scale + 4 * scale));
        EXPECT_LE(view->capsule()->width(), qRound(420 * scale));
        if (scale == 1.0) {
            // Let the capsule finish fading in (its fade effect goes when done), so the picture shows
            // what a person sees.
            ASSERT_TRUE(
                tessarine::testing::waitUntil([&] { return view->capsule() && !view->capsule()->graphicsEffect(); }));
            screenshot(QStringLiteral("message"));
        }

        source.currentMessage.reset();
        emit source.changed();
        settle();
        EXPECT_DOUBLE_EQ(reports.last().value("height").toDouble(), 30 * scale);
        EXPECT_EQ(view->capsule(), nullptr);
    }
}

// A notice wider than the pill's 420 points wraps onto more lines, and the band grows to hold them: the
// reason and the promise at its end show, on a strip with items and on one left empty (lost settings,
// where the notice is all the strip has to say), in the plain and the dock style. What is drawn is
// read back from the capsule's lines and its accessible text, and saved as a picture.
TEST_F(StripViewTest, ALongNoticeShowsWholeOnMoreLinesWithOrWithoutItems)
{
    const QString saveFailed = QStringLiteral(
        "Settings could not be saved: the folder /home/user/.config/vantorel.Tessarine cannot be made. Tessarine "
        "keeps your changes and saves them as soon as it can.");
    const QString keptAside = QStringLiteral(
        "Your preferences file is not JSON (unterminated object at offset 11); it was kept as "
        "/home/user/.config/vantorel.Tessarine/preferences.json.unreadable-20261215T140000Z and Tessarine "
        "started with its defaults.");
    struct Case {
        const char* name;
        bool dock;
        QStringList ids;
        QString message;
    } cases[] = {
        {"plain, three items", false, {"calendar", "weather", "git"}, saveFailed},
        {"plain, empty", false, {}, keptAside},
        {"dock, one item", true, {"weather"}, saveFailed},
        {"dock, empty", true, {}, keptAside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        source.stripSettings.dockMode = c.dock;
        source.showIds(c.ids);
        source.currentMessage = c.message;
        makeView();
        settle();
        ASSERT_NE(view->capsule(), nullptr);
        ASSERT_TRUE(
            tessarine::testing::waitUntil([&] { return view->capsule() && !view->capsule()->graphicsEffect(); }));
        NotificationCapsule* capsule = view->capsule();
        EXPECT_TRUE(capsule->isVisibleTo(view));
        // The pill, without the few points below it that hold its shadow.
        const QRect onView(capsule->mapTo(view, QPoint(0, 0)), capsule->size() - QSize(0, 4));
        EXPECT_TRUE(view->rect().contains(onView))
            << "the capsule lies outside the strip: " << onView.x() << "," << onView.y() << " " << onView.width() << "x"
            << onView.height() << " in " << view->width() << "x" << view->height();
        EXPECT_LE(capsule->width(), 420);
        const NotificationCapsule::Fitted drawn = capsule->fitText(capsule->width());
        EXPECT_EQ(drawn.text, c.message) << "drawn: " << drawn.lines.join(" | ").toStdString();
        EXPECT_GT(drawn.lines.size(), 1);
        EXPECT_EQ(capsule->accessibleName(), c.message);
        ASSERT_FALSE(reports.isEmpty()) << "the strip never made room for the notice";
        EXPECT_GE(reports.last().value("height").toDouble(), 30 + messagePillHeight(int(drawn.lines.size()), 1) + 4);
        screenshot(QStringLiteral("long-notice-")
                   + QString::fromLatin1(c.name).replace(QRegularExpression("\\W+"), "-"));
    }
}

TEST_F(StripViewTest, DockReportsItsChromeSizeAndTheWidthRuleHolds)
{
    source.stripSettings.dockMode = true;
    makeView();
    settle();
    ASSERT_FALSE(reports.isEmpty());
    // Three 40-wide items, two gaps of 8, the dock padding of 3 on both sides of the row and of the
    // chrome, then 6 + 8 outside: 142 + 6 + 28.
    EXPECT_DOUBLE_EQ(reports.last().value("height").toDouble(), 72);
    EXPECT_DOUBLE_EQ(reports.last().value("width").toDouble(), 176);
    screenshot(QStringLiteral("dock"));

    double height = 30;
    double width = 400;
    ASSERT_TRUE(applyStripLayoutReport(reports.last(), source.stripSettings, 1440.0, height, width));
    EXPECT_DOUBLE_EQ(width, 176);

    source.showIds({QStringLiteral("git")});
    settle();
    ASSERT_TRUE(applyStripLayoutReport(reports.last(), source.stripSettings, 1440.0, height, width));
    EXPECT_DOUBLE_EQ(width, 120) << "a dock is at least 120 wide";

    QStringList many;
    for (int i = 0; i < 40; ++i)
        many.append(QStringLiteral("calendar"));
    source.showIds(many);
    settle();
    ASSERT_TRUE(applyStripLayoutReport(reports.last(), source.stripSettings, 1440.0, height, width));
    EXPECT_DOUBLE_EQ(width, 1416) << "and at most the screen width less 24";
}

// The dock's chrome is kept as a picture between paints: what it shows follows the look and the row's
// size all the same.
TEST_F(StripViewTest, TheDocksKeptPictureFollowsTheLookAndTheRowsSize)
{
    source.stripSettings.dockMode = true;
    makeView();
    settle();
    auto* body = qobject_cast<StripBody*>(view->body());
    ASSERT_NE(body, nullptr);
    const QImage dark = view->grab().toImage();
    view->setDarkAppearance(false);
    settle();
    const QImage light = view->grab().toImage();
    // Inside the chrome's padding, left of the first item.
    const QPoint padding = body->drawnRegion().boundingRect().topLeft() + QPoint(4, 20);
    EXPECT_NE(light.pixelColor(padding), dark.pixelColor(padding)) << "the light look kept the dark chrome";
    view->setDarkAppearance(true);
    settle();
    EXPECT_EQ(view->grab().toImage(), dark);

    auto* git = view->body()->findChild<FakeItemView*>(QStringLiteral("fake-git"));
    ASSERT_NE(git, nullptr);
    git->resizeTo(QSize(120, 40));
    settle();
    resizeToReport();
    settle();
    const QImage grown = view->grab().toImage();
    const QRect dock = body->drawnRegion().boundingRect();
    // The chrome's outline is drawn along the dock's new right end.
    const QColor end = grown.pixelColor(dock.right() - 1, dock.center().y());
    EXPECT_GT(end.alpha(), 0) << "the chrome ends where the dock ended before";
    screenshot(QStringLiteral("dock-grown"));
}

TEST_F(StripViewTest, SeparatorsStandOnlyBetweenItemsOfOneGroup)
{
    source.stripSettings.separatorsEnabled = true;
    source.inputs.useFocusGroups = true;
    source.inputs.tempAddedByGroup[QStringLiteral("fg-work")] = {QStringLiteral("mood")};
    source.inputs.shouldShowFeedNotice = true;
    makeView();
    EXPECT_EQ(view->items().size(), 5);
    EXPECT_EQ(countChildren("stripSeparator"), 2);
    EXPECT_EQ(countChildren("stripGroupDivider"), 2);
    screenshot(QStringLiteral("separators"));

    struct Case {
        const char* name;
        QStringList ids;
        StripSeparatorStyle style;
        int separators;
    };
    const Case cases[] = {
        {"single item", {"calendar"}, StripSeparatorStyle::line, 0},
        {"unknown first id still counts", {"no-such-widget", "calendar", "weather"}, StripSeparatorStyle::line, 2},
        {"bullets", {"calendar", "weather"}, StripSeparatorStyle::bullet, 1},
        {"space draws nothing", {"calendar", "weather", "git"}, StripSeparatorStyle::space, 0},
    };
    source.inputs.useFocusGroups = false;
    source.inputs.tempAddedByGroup.clear();
    source.inputs.shouldShowFeedNotice = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source.stripSettings.separatorStyle = c.style;
        source.showIds(c.ids);
        view->refreshNow();
        EXPECT_EQ(countChildren("stripSeparator"), c.separators);
        EXPECT_EQ(countChildren("stripGroupDivider"), 0);
    }

    source.stripSettings.separatorsEnabled = false;
    source.showIds({QStringLiteral("calendar"), QStringLiteral("weather")});
    view->refreshNow();
    EXPECT_EQ(countChildren("stripSeparator"), 0);
}

TEST_F(StripViewTest, MagnifierGrowsByAtMostTheSpacingAndNeverMovesNeighbours)
{
    source.stripSettings.widgetMagnifyOnHover = true;
    source.stripSettings.widgetSpacing = 16;
    source.itemSizes[QStringLiteral("weather")] = QSize(200, 20);
    makeView();
    MagnifiableItem* calendar = view->itemForWidgetId(QStringLiteral("calendar"));
    MagnifiableItem* weather = view->itemForWidgetId(QStringLiteral("weather"));
    MagnifiableItem* git = view->itemForWidgetId(QStringLiteral("git"));
    ASSERT_TRUE(calendar && weather && git);
    // An item learns its width on the turn after its layout.
    ASSERT_TRUE(
        tessarine::testing::waitUntil([&] { return calendar->layoutWidth() > 0 && weather->layoutWidth() > 0; }));
    EXPECT_DOUBLE_EQ(calendar->layoutWidth(), 40);
    const QRect before = git->geometry();

    calendar->setHovered(true);
    weather->setHovered(true);
    EXPECT_DOUBLE_EQ(calendar->targetScale(), 1.15);
    EXPECT_DOUBLE_EQ(weather->targetScale(), 1.08);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return qFuzzyCompare(calendar->currentScale(), 1.15); }))
        << calendar->currentScale();
    EXPECT_EQ(git->geometry(), before);
    screenshot(QStringLiteral("magnified"));

    calendar->setHovered(false);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return qFuzzyCompare(calendar->currentScale(), 1.0); }))
        << calendar->currentScale();

    source.stripSettings.widgetMagnifyOnHover = false;
    emit source.changed();
    view->refreshNow();
    EXPECT_DOUBLE_EQ(weather->targetScale(), 1.0);
}

TEST_F(StripViewTest, ItemsKeepTheirStateUntilTheRebuildKeyChanges)
{
    source.catalogue.insert(QStringLiteral("video"));
    source.showIds({QStringLiteral("calendar"), QStringLiteral("video")});
    makeView();
    QPointer<MagnifiableItem> calendar = view->itemForWidgetId(QStringLiteral("calendar"));
    ASSERT_TRUE(calendar);
    // Views start work when shown (music polls, the video remote probes) and that work can change what
    // the strip reads: an item the refresh keeps must not be hidden and shown again.
    EventCounter showsAndHides(calendar, {QEvent::Show, QEvent::Hide});

    source.showIds({QStringLiteral("calendar"), QStringLiteral("video"), QStringLiteral("git")});
    view->refreshNow();
    EXPECT_EQ(view->itemForWidgetId(QStringLiteral("calendar")), calendar.data()) << "adding an item keeps the others";
    emit source.changed();
    view->refreshNow();
    EXPECT_EQ(showsAndHides.count, 0);
    EXPECT_TRUE(calendar->isVisible());

    source.inputs.videoPageTitle = QStringLiteral("A talk");
    emit source.changed();
    view->refreshNow();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view->itemForWidgetId(QStringLiteral("calendar")), calendar.data())
        << "a new video title keeps every item: the video view shows it itself";
    EXPECT_EQ(showsAndHides.count, 0);
}

// The strip refreshes many times while the user works with an item: the desktop's look answers after
// the first click at start, a track's page title comes, another page writes a setting. Through each of
// these the item the user opened a popover from stays the same object, its popover stays open, and it
// is drawn as an item made anew in the new state would be: same size, same pixels.
TEST_F(StripViewTest, AnItemsOpenPopoverStaysOpenWhileTheStripTakesANewLookScaleOrContent)
{
    struct Case {
        const char* what;
        std::function<void(FakeStripDataSource&)> before;
        bool darkBefore;
        std::function<void(FakeStripDataSource&)> after;
        bool darkAfter;
    };
    auto nothing = [](FakeStripDataSource&) {};
    auto perWidget = [](FakeStripDataSource& s) {
        s.stripSettings.showBackground = true;
        s.stripSettings.backgroundPerWidget = true;
    };
    const std::vector<Case> cases{
        {"the light look turns dark", nothing, false, nothing, true},
        {"the dark look turns light, items on their own backgrounds", perWidget, true, perWidget, false},
        {"the text turns white on the black notch (the primary colour)", nothing, false,
         [](FakeStripDataSource& s) {
             s.stripSettings.notchBackground = true;
             s.stripSettings.showBackground = true;
         },
         false},
        {"the background colour changes", perWidget, true,
         [&](FakeStripDataSource& s) {
             perWidget(s);
             s.stripSettings.backgroundUseSystem = false;
             s.stripSettings.backgroundColor = QColor(200, 40, 40, 160);
         },
         true},
        {"the scale grows", perWidget, true,
         [&](FakeStripDataSource& s) {
             perWidget(s);
             s.stripSettings.menuBarScale = 1.5;
         },
         true},
        {"per-widget backgrounds turn on", nothing, true, perWidget, true},
        {"per-widget backgrounds turn off", perWidget, true, nothing, true},
        {"music has something to play", nothing, true, [](FakeStripDataSource& s) { s.inputs.musicHasContent = true; },
         true},
        {"the video page has a new title", nothing, true,
         [](FakeStripDataSource& s) { s.inputs.videoPageTitle = QStringLiteral("Keynote"); }, true},
        {"the up-next list grows", nothing, true, [](FakeStripDataSource& s) { s.upNext = 4; }, true},
        {"the strip moves to the bottom edge", nothing, true,
         [](FakeStripDataSource& s) { s.stripSettings.barPosition = TessarineBarPosition::bottom; }, true},
        {"the dock style turns on", nothing, false, [](FakeStripDataSource& s) { s.stripSettings.dockMode = true; },
         false},
    };
    const QStringList ids{QStringLiteral("calendar"), QStringLiteral("music"), QStringLiteral("weather"),
                          QStringLiteral("git")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        source.stripSettings = StripSettings();
        source.stripSettings.separatorsEnabled = true;
        source.inputs.musicHasContent = false;
        source.inputs.videoPageTitle.reset();
        source.upNext = 0;
        c.before(source);
        source.showIds(ids);
        makeView();
        view->setDarkAppearance(c.darkBefore);
        settle();
        QPointer<MagnifiableItem> item = view->itemForWidgetId(QStringLiteral("weather"));
        ASSERT_TRUE(item);
        QPointer<FakeItemView> content = item->findChild<FakeItemView*>();
        ASSERT_TRUE(content);
        // The popover a click on the item opens.
        auto* anchor = new PopoverAnchor(content, PopoverAnchor::Options{QSize(200, 120), true, true, {}});
        int dismissed = 0;
        anchor->updatePopover(
            true, [&] { ++dismissed; }, [] { return new QLabel(QStringLiteral("Forecast")); });
        QPointer<StripPopover> popover = anchor->popover();
        ASSERT_TRUE(popover && popover->isVisible());

        c.after(source);
        emit source.changed();
        view->setDarkAppearance(c.darkAfter);
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(item) << "the item was made anew";
        EXPECT_EQ(view->itemForWidgetId(QStringLiteral("weather")), item.data());
        EXPECT_TRUE(content) << "its view was made anew";
        ASSERT_TRUE(popover) << "its popover closed";
        EXPECT_TRUE(popover->isVisible());
        EXPECT_EQ(anchor->popover(), popover.data());
        EXPECT_EQ(dismissed, 0);
        // It points at the item where the item is now.
        QCoreApplication::processEvents();
        ASSERT_EQ(popover->edge(), StripPopover::Edge::below);
        EXPECT_EQ(popover->geometry().top(), globalVisibleRectOf(anchor).bottom() + 1);
        EXPECT_EQ(view->items().size(), c.what == std::string("music has something to play") ? 4 : 3);

        // Drawn as an item made in the new state: a second strip over the same source makes its own.
        QWidget backdrop;
        backdrop.setAttribute(Qt::WA_DontShowOnScreen);
        StripView fresh(source, m_notifications, &backdrop, c.darkAfter);
        fresh.setMainScreenSize(kScreen);
        fresh.setGeometry(view->geometry());
        backdrop.resize(view->size());
        backdrop.show();
        QCoreApplication::processEvents();
        MagnifiableItem* made = fresh.itemForWidgetId(QStringLiteral("weather"));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(item->size(), made->size());
        EXPECT_EQ(content->palette().color(QPalette::WindowText), fresh.primaryColor());
        const auto* chrome = qobject_cast<StripItemChrome*>(item->content());
        const auto* madeChrome = qobject_cast<StripItemChrome*>(made->content());
        ASSERT_EQ(chrome != nullptr, madeChrome != nullptr);
        if (chrome) {
            EXPECT_EQ(chrome->backgroundFill(), madeChrome->backgroundFill());
        }
        const QImage shown = item->grab().toImage();
        const QImage expected = made->grab().toImage();
        EXPECT_EQ(shown, expected) << "the kept item is not drawn as a new one would be";
        if (shown != expected) {
            shown.save(QStringLiteral(TESSARINE_BUILD_DIR "/screenshots/strip-restyled-kept.png"));
            expected.save(QStringLiteral(TESSARINE_BUILD_DIR "/screenshots/strip-restyled-made.png"));
        }
        anchor->updatePopover(false, {}, {});
    }
    screenshot(QStringLiteral("restyled-dock-light"));
}

// Every page that writes a setting, and every module that passes on a state, tells the strip that
// something changed. When nothing the strip reads did, it does no work: no item, separator or divider
// is touched and it does not say it rebuilt. A change it does read keeps the separators that still look
// the same.
TEST_F(StripViewTest, ANotificationThatChangesNothingShownCostsTheRowNothing)
{
    source.stripSettings.separatorsEnabled = true;
    source.inputs.shouldShowFeedNotice = true;
    makeView();
    settle();
    int rebuilt = 0;
    QObject::connect(view, &StripView::contentRebuilt, view, [&] { ++rebuilt; });
    auto decorations = [&] {
        QList<QPointer<QWidget>> found;
        for (QWidget* w : view->body()->findChildren<QWidget*>()) {
            if (w->objectName() == QLatin1String("stripSeparator")
                || w->objectName() == QLatin1String("stripGroupDivider"))
                found.append(w);
        }
        return found;
    };
    const QList<QPointer<QWidget>> before = decorations();
    ASSERT_EQ(before.size(), 3) << "two separators and the divider before the notice";
    const int made = source.viewsMade;

    for (int i = 0; i < 20; ++i)
        emit source.changed();
    view->refreshNow();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rebuilt, 0);
    EXPECT_EQ(source.viewsMade, made);
    EXPECT_EQ(decorations(), before);

    // A message comes: the strip grows for it, and the row stays as it was.
    source.currentMessage = QStringLiteral("Saved");
    emit source.changed();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rebuilt, 1);
    EXPECT_EQ(decorations(), before);

    // An item more: the separators that look the same stay, one more comes.
    source.showIds(
        {QStringLiteral("calendar"), QStringLiteral("weather"), QStringLiteral("git"), QStringLiteral("mood")});
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rebuilt, 2);
    EXPECT_EQ(source.viewsMade, made + 1);
    const QList<QPointer<QWidget>> after = decorations();
    EXPECT_EQ(after.size(), 4);
    for (const QPointer<QWidget>& kept : before)
        EXPECT_TRUE(after.contains(kept));
}

TEST_F(StripViewTest, MusicPollingStartsWhenTheViewAppearsWithMusicListed)
{
    source.showIds({QStringLiteral("music")});
    makeView();
    EXPECT_EQ(source.musicPollStarts, 1) << "music is listed though hidden for lack of content";
    EXPECT_TRUE(view->items().isEmpty());

    FakeStripDataSource other;
    other.showIds({QStringLiteral("calendar")});
    tessarine::platform::NotificationCenter center;
    StripView plain(other, center);
    plain.setAttribute(Qt::WA_DontShowOnScreen);
    plain.show();
    EXPECT_EQ(other.musicPollStarts, 0);
}

TEST_F(StripViewTest, EmptyStripReportsNothingOutsideTheDock)
{
    source.showIds({});
    makeView();
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(view->items().isEmpty());
}

TEST_F(StripViewTest, EveryEdgeAndStyle)
{
    struct Case {
        const char* name;
        TessarineBarPosition position;
        bool dock;
        bool notch;
        bool background;
        bool perWidget;
    };
    const Case cases[] = {
        {"top-minimal", TessarineBarPosition::top, false, false, false, false},
        {"top-minimal-background", TessarineBarPosition::top, false, false, true, false},
        {"top-per-widget", TessarineBarPosition::top, false, false, true, true},
        {"top-dock", TessarineBarPosition::top, true, false, false, false},
        {"top-notch", TessarineBarPosition::top, false, true, true, false},
        {"bottom-minimal", TessarineBarPosition::bottom, false, false, true, false},
        {"bottom-dock", TessarineBarPosition::bottom, true, false, false, false},
        {"left-minimal", TessarineBarPosition::left, false, false, true, false},
        {"right-minimal", TessarineBarPosition::right, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        source.stripSettings = StripSettings();
        source.stripSettings.barPosition = c.position;
        source.stripSettings.dockMode = c.dock;
        source.stripSettings.notchBackground = c.notch;
        source.stripSettings.showBackground = c.background;
        source.stripSettings.backgroundPerWidget = c.perWidget;
        source.stripSettings.separatorsEnabled = true;
        source.inputs.shouldShowFeedNotice = true;
        makeView();
        settle();
        const QImage image = screenshot(QString::fromLatin1(c.name));
        ASSERT_EQ(view->items().size(), 4);

        const QRect first = view->mapFromStripChild(view->items().first(), view->items().first()->rect());
        const QRect last = view->mapFromStripChild(view->items().last(), view->items().last()->rect());
        EXPECT_TRUE(view->rect().contains(first)) << first.x() << "," << first.y();
        switch (c.position) {
        case TessarineBarPosition::top:
        case TessarineBarPosition::bottom:
            EXPECT_LT(first.center().x(), last.center().x());
            EXPECT_EQ(view->height(), qRound(reports.last().value("height").toDouble()));
            break;
        case TessarineBarPosition::left:
            EXPECT_LT(first.center().y(), last.center().y()) << "left strips read from the top";
            EXPECT_EQ(view->size(), QSize(30, kScreen.height()));
            EXPECT_EQ(first.width(), 20) << "items are turned on their side";
            break;
        case TessarineBarPosition::right:
            EXPECT_GT(first.center().y(), last.center().y()) << "right strips read from the bottom";
            EXPECT_EQ(first.width(), 20);
            break;
        }
        if (c.notch) {
            // The notch body is black behind the row's middle.
            EXPECT_EQ(image.pixelColor(image.width() / 2, 1), QColor(Qt::black));
        }
    }
}

// Without a compositor the see-through parts of the strip would show black: the strip then draws an
// opaque backdrop in its look, or cuts its window to what it draws; the items' text follows what is
// behind it, including the black notch body in a light look.
TEST_F(StripViewTest, WithoutACompositorTheStripStaysReadable)
{
    struct Case {
        const char* name;
        bool dark;
        bool dock;
        bool notch;
        QColor text;
    };
    const Case cases[] = {
        {"light-minimal", false, false, false, Qt::black},
        {"dark-minimal", true, false, false, Qt::white},
        {"light-dock", false, true, false, Qt::black},
        {"light-notch", false, false, true, Qt::white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        source.stripSettings = StripSettings();
        source.stripSettings.showBackground = true;
        source.stripSettings.dockMode = c.dock;
        source.stripSettings.notchBackground = c.notch;
        makeView();
        view->setDarkAppearance(c.dark);
        view->setOpaqueBackdrop(true);
        settle();
        const QImage image = screenshot(QStringLiteral("opaque-") + QString::fromLatin1(c.name));
        auto* item = view->items().first()->findChild<FakeItemView*>();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->palette().color(QPalette::WindowText), c.text);

        const QRegion shape = view->window()->mask();
        if (c.dock || c.notch) {
            // The window is cut to the chrome: what lies outside shows the desktop, not black.
            const QRect itemRect = view->mapFromStripChild(item, item->rect());
            EXPECT_TRUE(shape.contains(itemRect.center()));
            EXPECT_FALSE(shape.contains(QPoint(2, 1)));
        } else {
            EXPECT_TRUE(shape.isEmpty());
            EXPECT_EQ(image.pixelColor(3, 15), view->backdropColor()) << "an opaque band";
            EXPECT_NE(image.pixelColor(3, 15), item->palette().color(QPalette::WindowText));
        }

        view->setOpaqueBackdrop(false);
        EXPECT_TRUE(view->window()->mask().isEmpty()) << "a compositor blends the translucent look again";
    }
}

TEST_F(StripViewTest, ClicksReachTheRightItemInATurnedStrip)
{
    for (TessarineBarPosition position : {TessarineBarPosition::left, TessarineBarPosition::right}) {
        SCOPED_TRACE(tessarine::settings::toString(position).toStdString());
        source.stripSettings.barPosition = position;
        makeView();
        auto* rotated = view->findChild<QGraphicsView*>("stripRotatedView");
        ASSERT_NE(rotated, nullptr);
        MagnifiableItem* weather = view->itemForWidgetId(QStringLiteral("weather"));
        ASSERT_NE(weather, nullptr);
        auto* fake = weather->findChild<FakeItemView*>();
        ASSERT_NE(fake, nullptr);
        const QRect target = view->mapFromStripChild(fake, fake->rect());
        QTest::mouseClick(rotated->viewport(), Qt::LeftButton, {}, rotated->viewport()->mapFrom(view, target.center()));
        EXPECT_EQ(fake->clicks, 1);
        for (MagnifiableItem* other : view->items()) {
            if (other != weather) {
                EXPECT_EQ(other->findChild<FakeItemView*>()->clicks, 0);
            }
        }
    }
}

// A screen reader finds a turned strip's items under the strip window, each said to be where it shows
// (within the strip, one after the other along it), with the buttons inside them too.
TEST_F(StripViewTest, AScreenReaderFindsATurnedStripsItemsWhereTheyShow)
{
    for (TessarineBarPosition position : {TessarineBarPosition::left, TessarineBarPosition::right}) {
        SCOPED_TRACE(tessarine::settings::toString(position).toStdString());
        source.stripSettings.barPosition = position;
        makeView();
        settle();
        const QRect strip(view->mapToGlobal(QPoint(0, 0)), view->size());
        // Walked down from the strip's window, as a screen reader browses it.
        QList<QAccessibleInterface*> items;
        std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
            if (!node || depth > 40)
                return;
            if (qobject_cast<MagnifiableItem*>(node->object()))
                items.append(node);
            for (int i = 0; i < node->childCount(); ++i)
                walk(node->child(i), depth + 1);
        };
        walk(QAccessible::queryAccessibleInterface(view->window()), 0);
        ASSERT_EQ(items.size(), view->items().size());
        QList<int> along;
        for (QAccessibleInterface* item : items) {
            SCOPED_TRACE(item->text(QAccessible::Name).toStdString());
            const QRect said = item->rect();
            auto text = [](const QRect& r) {
                return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
            };
            EXPECT_TRUE(strip.contains(said)) << "said at " << text(said) << ", strip at " << text(strip);
            EXPECT_GT(said.height(), said.width() / 4) << "turned with its row";
            EXPECT_EQ(said, view->mapFromStripChild(static_cast<QWidget*>(item->object()),
                                                    static_cast<QWidget*>(item->object())->rect())
                                .translated(strip.topLeft()));
            along.append(said.center().y());
            // Its parents lead back to the strip's window.
            QAccessibleInterface* up = item;
            for (int i = 0; up && up->object() != view->window() && i < 40; ++i)
                up = up->parent();
            EXPECT_TRUE(up && up->object() == view->window());
        }
        // Left: first item at the top; right: at the bottom.
        QList<int> sorted = along;
        std::sort(sorted.begin(), sorted.end());
        if (position == TessarineBarPosition::right)
            std::reverse(sorted.begin(), sorted.end());
        EXPECT_EQ(along, sorted);
    }
}

// A runaway view (a 309-digit quote, a page of error text) is cut at the item's maximum and ends in an
// ellipsis, so the items after it stay on the strip.
// An item that grows once its data has come (a signed-in account's events and tasks) keeps the row
// centred: placed where it was, the row ran off the right edge.
TEST_F(StripViewTest, ARowThatGrowsStaysCentredOnScreen)
{
    source.stripSettings.menuBarScale = 2.0;
    makeView();
    auto* git = view->body()->findChild<FakeItemView*>(QStringLiteral("fake-git"));
    ASSERT_NE(git, nullptr);
    auto* row = view->body()->findChild<StripRow*>();
    ASSERT_NE(row, nullptr);
    const int before = row->width();
    git->resizeTo(QSize(700, 40));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return row->width() > before + 300; }));
    QCoreApplication::processEvents();
    const QRect placed = row->geometry();
    EXPECT_LE(std::abs(placed.center().x() - kScreen.width() / 2), 2) << placed.x() << " " << placed.width();
    EXPECT_GE(placed.left(), 0);
    EXPECT_LE(placed.right(), kScreen.width() - 1);
    screenshot(QStringLiteral("grown-item"));
}

TEST_F(StripViewTest, AnOverlongItemIsCutWithAnEllipsisAndTheOthersStayOnScreen)
{
    for (const double scale : {1.0, 1.5}) {
        SCOPED_TRACE(scale);
        source.stripSettings.menuBarScale = scale;
        source.itemSizes.insert(QStringLiteral("weather"), QSize(5000, 20));
        makeView();
        MagnifiableItem* weather = view->itemForWidgetId(QStringLiteral("weather"));
        ASSERT_NE(weather, nullptr);
        EXPECT_TRUE(weather->isElided());
        EXPECT_LE(weather->width(), maxStripItemLength(scale));
        EXPECT_GE(weather->width(), maxStripItemLength(scale) - 1);
        EXPECT_FALSE(view->itemForWidgetId(QStringLiteral("calendar"))->isElided());

        MagnifiableItem* git = view->itemForWidgetId(QStringLiteral("git"));
        const QRect gitFrame = view->mapFromStripChild(git, git->rect());
        EXPECT_TRUE(QRect(QPoint(0, 0), kScreen).contains(gitFrame)) << "pushed off the strip";

        // The view's start shows; its end gives way to the ellipsis.
        const QImage image = weather->grab().toImage();
        const QColor fill = image.pixelColor(10, image.height() / 2);
        EXPECT_NE(image.pixelColor(image.width() - 2, image.height() / 2), fill);
        if (scale == 1.0)
            screenshot(QStringLiteral("overlong-item"));
    }
}

// A magnified item grows into the spacing around it; its pill is drawn whole, not cut to the frame it
// had at rest (which squared its corners and cut the end of its text).
TEST(StripMagnifiableItem, MagnifiedDrawingIsNotCutToTheRestingFrame)
{
    class Filled : public QWidget {
    public:
        QSize sizeHint() const override { return {60, 20}; }

    protected:
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
    };
    QWidget row;
    row.setAttribute(Qt::WA_DontShowOnScreen);
    row.resize(200, 40);
    auto* item = new MagnifiableItem(new Filled, true, 8, &row);
    item->setGeometry(70, 10, 60, 20);
    row.show();
    QCoreApplication::processEvents();
    item->setHovered(true);
    ASSERT_GT(item->targetScale(), 1.05);
    ASSERT_TRUE(
        tessarine::testing::waitUntil([&] { return qFuzzyCompare(item->currentScale(), item->targetScale()); }));

    const QImage image = row.grab().toImage();
    EXPECT_EQ(image.pixelColor(69, 20), QColor(Qt::red)) << "left of the resting frame";
    EXPECT_EQ(image.pixelColor(130, 20), QColor(Qt::red)) << "right of the resting frame";
    EXPECT_EQ(image.pixelColor(69, 9), QColor(Qt::red)) << "above the resting frame";
    EXPECT_NE(image.pixelColor(60, 20), QColor(Qt::red)) << "no further than the spacing";
}

TEST(StripNotificationCapsule, FontAndPaddingFollowThePillHeight)
{
    struct Case {
        double pill;
        bool compact;
        double font;
        double padding;
    };
    const Case cases[] = {{26, true, 10, 10},  {26, false, 12, 12}, {52, true, 20, 20},
                          {52, false, 24, 24}, {0, true, 10, 10},   {0, false, 12, 12}};
    for (const Case& c : cases) {
        NotificationCapsule capsule(QStringLiteral("Saved"), c.compact, c.pill);
        EXPECT_DOUBLE_EQ(capsule.fontPixelSize(), c.font);
        EXPECT_DOUBLE_EQ(capsule.horizontalPadding(), c.padding);
    }
}

// One line at full size when it fits; else wrapped at its words, whole; shrunk only when even the most
// lines will not hold it, and cut at the end of the last line only past that.
TEST(StripNotificationCapsule, LongTextWrapsThenShrinksAndIsCutOnlyPastItsLines)
{
    const QString text = QStringLiteral("A message far too long to fit in the little pill on the strip");
    NotificationCapsule capsule(text, true, 26);
    const auto roomy = capsule.fitText(2000);
    EXPECT_DOUBLE_EQ(roomy.pixelSize, 10);
    EXPECT_EQ(roomy.text, text);
    EXPECT_EQ(roomy.lines, QStringList{text});

    const auto wrapped = capsule.fitText(200);
    EXPECT_DOUBLE_EQ(wrapped.pixelSize, 10);
    EXPECT_EQ(wrapped.text, text);
    EXPECT_GT(wrapped.lines.size(), 1);
    EXPECT_LE(wrapped.lines.size(), NotificationCapsule::kMaxLines);
    // A path has no space to wrap at: it is broken where it must be, and nothing of it is lost.
    const QString path = QStringLiteral("kept as /home/user/.config/vantorel.Tessarine/preferences.json.unreadable-1");
    const auto broken = NotificationCapsule(path, true, 26).fitText(160);
    EXPECT_EQ(broken.text, path);

    const auto tight = capsule.fitText(60);
    EXPECT_GE(tight.pixelSize, 10 * 0.68 - 1e-9);
    EXPECT_LT(tight.pixelSize, 10);
    EXPECT_EQ(tight.lines.size(), NotificationCapsule::kMaxLines);
    EXPECT_NE(tight.text, text);
    EXPECT_TRUE(tight.text.endsWith(QChar(0x2026)));
}

// Twenty widgets of the lengths real strip views have (an icon, a short time, a title with text).
QStringList twentyWidgets(FakeStripDataSource& source)
{
    QStringList ids;
    const int lengths[] = {24, 64, 120, 40, 180, 30, 90, 150, 24, 70, 110, 36, 200, 48, 80, 130, 24, 60, 140, 96};
    for (int i = 0; i < 20; ++i) {
        const QString id = QStringLiteral("w%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        source.catalogue.insert(id);
        source.itemSizes.insert(id, QSize(lengths[i], 20));
        ids.append(id);
    }
    return ids;
}

// Twenty widgets are longer than any edge of the screen: every item stays reachable, on the strip or
// behind the overflow item, and nothing leaves the screen, on all four edges.
TEST_F(StripViewTest, TwentyWidgetsStayReachableOnEveryEdge)
{
    const QStringList ids = twentyWidgets(source);
    struct Case {
        const char* name;
        TessarineBarPosition position;
        bool dock;
        double scale;
    } cases[] = {
        {"top", TessarineBarPosition::top, false, 1.0},     {"bottom", TessarineBarPosition::bottom, false, 1.0},
        {"left", TessarineBarPosition::left, false, 1.0},   {"right", TessarineBarPosition::right, false, 1.0},
        {"top-dock", TessarineBarPosition::top, true, 1.0}, {"top-scale-2", TessarineBarPosition::top, false, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        source.stripSettings = StripSettings();
        source.stripSettings.barPosition = c.position;
        source.stripSettings.dockMode = c.dock;
        source.stripSettings.menuBarScale = c.scale;
        source.stripSettings.separatorsEnabled = true;
        source.showIds(ids);
        makeView();
        settle();
        screenshot(QStringLiteral("twenty-") + QString::fromLatin1(c.name));

        StripRow* row = view->body()->findChild<StripRow*>();
        ASSERT_NE(row, nullptr);
        const QList<QWidget*> behind = row->overflowEntries();
        const QRect screen(QPoint(0, 0), kScreen);
        QSet<QString> reachable;
        for (MagnifiableItem* item : view->items()) {
            if (behind.contains(item)) {
                reachable.insert(item->property("widgetId").toString());
                continue;
            }
            const QRect frame = view->mapFromStripChild(item, item->rect());
            EXPECT_TRUE(view->rect().contains(frame)) << item->objectName().toStdString();
            EXPECT_TRUE(screen.contains(frame.translated(view->mapTo(view->window(), QPoint(0, 0)))));
            reachable.insert(item->property("widgetId").toString());
        }
        EXPECT_EQ(reachable.size(), 20);
        if (!behind.isEmpty()) {
            ASSERT_NE(row->overflowItem(), nullptr);
            const QRect more = view->mapFromStripChild(row->overflowItem(), row->overflowItem()->rect());
            EXPECT_TRUE(view->rect().contains(more)) << "the overflow item is on screen";
            EXPECT_EQ(row->fitStep(), StripFitPlan::Step::overflow);
        } else {
            EXPECT_EQ(row->overflowItem(), nullptr);
        }
        // Fitting never grows the strip's thickness.
        EXPECT_EQ(row->height(), qRound(30 * c.scale));
    }
}

// The overflow item opens a popover holding the items that did not fit, in their order and still
// clickable; closing it puts them back behind the overflow item.
TEST_F(StripViewTest, OverflowItemShowsTheRestInItsPopover)
{
    // Forty items along the left edge do not fit even as icons.
    const QStringList ids = twentyWidgets(source) + twentyWidgets(source);
    source.stripSettings.barPosition = TessarineBarPosition::left;
    source.showIds(ids);
    StripRow* row = showRow(QStringLiteral("forty-left"));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->fitStep(), StripFitPlan::Step::overflow);
    const QList<QWidget*> behind = row->overflowEntries();
    ASSERT_FALSE(behind.isEmpty());
    ASSERT_NE(row->overflowItem(), nullptr);

    row->overflowItem()->click();
    ASSERT_TRUE(row->overflowOpen());
    QWidget* shelf = waitForOverflowShelf();
    ASSERT_NE(shelf, nullptr);
    QStringList shown;
    for (auto* item : shelf->findChildren<MagnifiableItem*>(Qt::FindDirectChildrenOnly))
        shown.append(item->property("widgetId").toString());
    QStringList expected;
    for (QWidget* entry : behind) {
        if (auto* item = qobject_cast<MagnifiableItem*>(entry))
            expected.append(item->property("widgetId").toString());
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(shown.last(), QStringLiteral("w20"));
    MagnifiableItem* lastItem = view->items().last();
    ASSERT_EQ(lastItem->parentWidget(), shelf);
    auto* last = lastItem->findChild<FakeItemView*>(QStringLiteral("fake-w20"));
    ASSERT_NE(last, nullptr);
    QTest::mouseClick(last, Qt::LeftButton);
    EXPECT_EQ(last->clicks, 1);

    row->overflowItem()->click();
    EXPECT_FALSE(row->overflowOpen());
    // The item goes back once the popover it was lent to is deleted (later, by the event loop).
    ASSERT_TRUE(tessarine::testing::waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return lastItem->parentWidget() == row;
    }));
    EXPECT_EQ(row->overflowEntries(), behind);

    // Fewer widgets: everything fits again and the overflow item goes.
    source.showIds(ids.mid(0, 3));
    settle();
    EXPECT_EQ(row->overflowItem(), nullptr);
    EXPECT_EQ(row->fitStep(), StripFitPlan::Step::natural);
}

// Pixels of an item's picture that are neither see-through nor near the colour it stands on.
QList<QPoint> inkOf(const QImage& picture, const QColor& ground)
{
    QList<QPoint> ink;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            const int distance = std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green())
                                 + std::abs(c.blue() - ground.blue());
            if (c.alpha() > 200 && distance > 90)
                ink.append(QPoint(x, y));
        }
    }
    return ink;
}

// Every widget on a strip too short for them: the items that must collapse show their widget's symbol
// whole on their own background, never a cut fragment of their view, and a click on one still reaches
// the view. The overflow item shows its symbol, and its popover shows its items whole.
TEST_F(StripViewTest, CollapsedItemsShowWholeSymbolsAndTheOverflowItemItsOwn)
{
    QStringList ids;
    for (const auto& widget : tessarine::settings::pickableWidgets()) {
        const QString id = widget.id();
        source.catalogue.insert(id);
        source.itemSizes.insert(id, QSize(110, 22));
        ids.append(id);
    }
    const QStringList once = ids;
    ids += once;
    source.stripSettings.showBackground = true;
    source.stripSettings.backgroundPerWidget = true;
    source.showIds(ids);
    StripRow* row = showRow(QStringLiteral("collapsed-and-overflow"));
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(row->fitStep(), StripFitPlan::Step::overflow);
    const QList<QWidget*> behind = row->overflowEntries();
    // The items' symbols are drawn on the workers once their first paint asks for them.
    row->grab();
    ASSERT_TRUE(
        tessarine::testing::waitUntil([] { return !tessarine::platform::SymbolRenderings::shared().isBusy(); }));

    int collapsed = 0;
    MagnifiableItem* aCollapsedItem = nullptr;
    for (MagnifiableItem* item : view->items()) {
        if (behind.contains(item) || !item->isCollapsed())
            continue;
        ++collapsed;
        aCollapsedItem = item;
        SCOPED_TRACE(item->property("widgetId").toString().toStdString());
        EXPECT_TRUE(item->showsCollapsedSymbol());
        auto* chrome = qobject_cast<StripItemChrome*>(item->content());
        ASSERT_NE(chrome, nullptr);
        const QImage picture = item->grab().toImage();
        const QList<QPoint> ink = inkOf(picture, chrome->backgroundFill());
        // The symbol, and nothing beside it: a fragment of the view would show its colour up to the
        // item's end.
        const QRect symbol(QPoint(picture.width() / 2 - 9, picture.height() / 2 - 9), QSize(18, 18));
        EXPECT_GT(ink.size(), 6) << "no symbol drawn";
        for (const QPoint& p : ink)
            EXPECT_TRUE(symbol.contains(p)) << "ink at " << p.x() << "," << p.y();
        // A click there is the view's.
        // FakeItemView has no meta-object of its own: found by its name.
        auto* fake = static_cast<FakeItemView*>(
            item->findChild<QWidget*>(QStringLiteral("fake-") + item->property("widgetId").toString()));
        ASSERT_NE(fake, nullptr);
        const int before = fake->clicks;
        QTest::mouseClick(item, Qt::LeftButton, {}, item->rect().center());
        EXPECT_EQ(fake->clicks, before + 1);
    }
    EXPECT_GT(collapsed, 5);

    // The overflow item draws its own symbol, not the stand-in of an unknown one.
    ASSERT_NE(row->overflowItem(), nullptr);
    EXPECT_TRUE(tessarine::platform::hasSymbol(row->overflowItem()->symbol()));
    SymbolButton unknown(QStringLiteral("no.such.symbol"), 16);
    unknown.setPalette(row->overflowItem()->palette());
    unknown.setMargin(row->overflowItem()->margin());
    unknown.resize(row->overflowItem()->size());
    const QImage more = row->overflowItem()->grab().toImage();
    EXPECT_NE(more, unknown.grab().toImage());
    // It is an item like the others: as big as one cut down to its symbol, on the same background, so it
    // reads over any desktop and takes a click anywhere on it.
    ASSERT_NE(aCollapsedItem, nullptr);
    EXPECT_GE(row->overflowItem()->width(), aCollapsedItem->width());
    EXPECT_GE(row->overflowItem()->height(), aCollapsedItem->height());
    const QColor itemBackground = qobject_cast<StripItemChrome*>(aCollapsedItem->content())->backgroundFill();
    const QColor moreBackground = more.pixelColor(more.width() / 2, 2 * int(more.devicePixelRatio()));
    EXPECT_LE(std::abs(moreBackground.red() - itemBackground.red())
                  + std::abs(moreBackground.alpha() - itemBackground.alpha()),
              8)
        << moreBackground.name(QColor::HexArgb).toStdString() << " against the items' "
        << itemBackground.name(QColor::HexArgb).toStdString();

    row->overflowItem()->click();
    QWidget* shelf = waitForOverflowShelf();
    ASSERT_NE(shelf, nullptr);
    QTest::qWait(50);
    shelf->window()->grab().save(QStringLiteral(TESSARINE_BUILD_DIR "/screenshots/strip-overflow-popover.png"));
    for (auto* item : shelf->findChildren<MagnifiableItem*>(Qt::FindDirectChildrenOnly)) {
        SCOPED_TRACE(item->property("widgetId").toString().toStdString());
        EXPECT_FALSE(item->isCollapsed());
        EXPECT_TRUE(item->content()->mask().isEmpty()) << "cut";
        EXPECT_GE(item->width(), item->naturalLength());
        const QRect inPopover(item->mapTo(shelf->window(), QPoint(0, 0)), item->size());
        EXPECT_TRUE(shelf->window()->rect().contains(inPopover)) << "outside the popover";
    }
    row->overflowItem()->click();
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !row->overflowOpen(); }));
}

// The strip refreshes its items whenever anything it shows changes, many times in the first seconds
// after start: an open overflow popover stays open through each refresh, an ordinary one or one that
// makes every item anew (a new look), and holds the items that do not fit at that moment; it closes
// only once everything fits.
TEST_F(StripViewTest, AnOpenOverflowShelfStaysOpenWhileTheStripRefreshes)
{
    const QStringList ids = twentyWidgets(source) + twentyWidgets(source);
    source.stripSettings.barPosition = TessarineBarPosition::left;
    source.showIds(ids);
    StripRow* row = showRow(QStringLiteral("forty-left-refreshed"));
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->overflowItem(), nullptr);
    row->overflowItem()->click();
    ASSERT_TRUE(row->overflowOpen());
    // The shelf's popover may go once nothing is left to show on it.
    const QPointer<QWidget> popover = waitForOverflowShelf()->window();

    auto shelfIds = [&] {
        // A replaced shelf goes later; only the one shown counts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList shown;
        if (auto* shelf = popover->findChild<QWidget*>(QStringLiteral("stripOverflowShelf"))) {
            for (auto* item : shelf->findChildren<MagnifiableItem*>(Qt::FindDirectChildrenOnly))
                shown.append(item->property("widgetId").toString());
        }
        return shown;
    };
    auto behindIds = [&] {
        QStringList ids;
        for (QWidget* entry : row->overflowEntries()) {
            if (auto* item = qobject_cast<MagnifiableItem*>(entry))
                ids.append(item->property("widgetId").toString());
        }
        return ids;
    };
    const std::vector<std::pair<const char*, std::function<void()>>> refreshes{
        {"the same items again", [&] { source.showIds(ids); }},
        {"a new look, every item made anew", [&] { view->setDarkAppearance(true); }},
        {"fewer items, some still behind", [&] { source.showIds(ids.mid(0, 35)); }},
    };
    for (const auto& [what, refresh] : refreshes) {
        SCOPED_TRACE(what);
        refresh();
        settle();
        ASSERT_TRUE(row->overflowOpen());
        EXPECT_TRUE(popover->isVisible());
        ASSERT_FALSE(behindIds().isEmpty());
        EXPECT_EQ(shelfIds(), behindIds());
        EXPECT_EQ(view->items().last()->window(), popover.data()) << "the last item is not on the shelf";
    }
    // Everything fits: nothing is left to show there.
    source.showIds(ids.mid(0, 3));
    settle();
    EXPECT_FALSE(row->overflowOpen());
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return !popover || !popover->isVisible(); }));
    for (MagnifiableItem* item : view->items())
        EXPECT_EQ(item->parentWidget(), row);
}

// A screen reader reads each item by its widget's name and what the widget is for.
TEST_F(StripViewTest, ItemsCarryTheirWidgetsNameAndDescription)
{
    source.showIds({QStringLiteral("calendar"), QStringLiteral("weather")});
    makeView();
    for (MagnifiableItem* item : view->items()) {
        const auto widget = tessarine::settings::widgetForId(item->property("widgetId").toString());
        ASSERT_TRUE(widget);
        EXPECT_EQ(item->accessibleName(), widget->name());
        EXPECT_FALSE(item->accessibleDescription().isEmpty());
        EXPECT_EQ(item->accessibleDescription(), widget->description());
    }
}

} // namespace
