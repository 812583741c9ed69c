#pragma once

// A strip over one real widget view at a time, as the program lays it out, for tests that walk the
// catalogue's kinds.

#include "app/WidgetModules.h"
#include "app/WidgetRegistrations.h"
#include "configure/ConfigureFixture.h"
#include "configure/WidgetSettingsContent.h"
#include "settings/WidgetCatalogue.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/MagnifiableItem.h"
#include "strip/StripDataSource.h"
#include "strip/StripPopover.h"
#include "strip/StripView.h"
#include "support/TempHome.h"

#include "platform/notifications/NotificationCenter.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>

namespace tessarine::app {

inline const QSize kScreen(1512, 982);

// The strip over one real widget view at a time, at the scale the widgets' store says.
class OneWidgetSource : public strip::StripDataSource {
public:
    explicit OneWidgetSource(settings::WidgetSettingsStore& store) : m_store(store) {}
    QString id;

    strip::StripSettings settings() const override
    {
        strip::StripSettings s;
        s.menuBarScale = m_store.tessarineMenuBarScale();
        return s;
    }
    strip::StripContentsInputs contentsInputs() const override
    {
        strip::StripContentsInputs in;
        in.focusGroups = {{QStringLiteral("fg"), {id}}};
        in.activeFocusGroupId = QStringLiteral("fg");
        in.musicAutohide = false;
        in.videoAutohide = false;
        in.shouldShowFeedNotice = true;
        return in;
    }
    int upNextTrackCount() const override { return 0; }
    std::optional<QString> message() const override { return std::nullopt; }
    QWidget* makeStripItemView(const QString& widgetId, QWidget* parent) override
    {
        const auto widget = settings::widgetForId(widgetId);
        return widget ? widget->makeMenuBarView(settings::StripViewContext{}, parent) : nullptr;
    }
    void startMusicPolling() override {}

private:
    settings::WidgetSettingsStore& m_store;
};

// A strip made offscreen in the given look, sized to the screen's width.
struct ShownStrip {
    ShownStrip(strip::StripDataSource& source, platform::NotificationCenter& center, bool dark, QSize screen = kScreen)
    {
        backdrop.setAttribute(Qt::WA_DontShowOnScreen);
        view = new strip::StripView(source, center, &backdrop, dark);
        view->setMainScreenSize(screen);
        view->refreshNow();
        backdrop.resize(screen.width(), 60);
        view->setGeometry(backdrop.rect());
        backdrop.show();
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }
    QWidget backdrop;
    strip::StripView* view = nullptr;
};

// The popover a click on an item has open, if any.
inline strip::StripPopover* shownPopover()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* popover = qobject_cast<strip::StripPopover*>(top); popover && popover->isVisible())
            return popover;
    }
    return nullptr;
}

// Opens an item's popover as the user does: a left click where the item shows no button of its own
// (a click on one starts what it starts), else a right click, which opens the popover of an item whose
// left click belongs to its button. Returns the popover, or null for an item without one.
inline strip::StripPopover* openPopoverOf(QWidget* item)
{
    if (strip::StripPopover* open = shownPopover())
        return open;
    QWidget* window = item->window();
    auto press = [&](QPoint at, Qt::MouseButton button) {
        const QPoint point = item->mapTo(window, at);
        QWidget* target = window->childAt(point);
        if (!target)
            target = window;
        QTest::mouseClick(target, button, {}, target->mapFrom(window, point));
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    };
    const QRect area = item->rect();
    for (const QPoint at :
         {area.center(), QPoint(area.left() + 3, area.center().y()), QPoint(area.right() - 3, area.center().y())}) {
        bool onButton = false;
        for (QWidget* w = window->childAt(item->mapTo(window, at)); w && w != item; w = w->parentWidget())
            onButton = onButton || qobject_cast<QAbstractButton*>(w);
        if (onButton)
            continue;
        press(at, Qt::LeftButton);
        if (strip::StripPopover* popover = shownPopover())
            return popover;
    }
    press(area.center(), Qt::RightButton);
    if (strip::StripPopover* popover = shownPopover())
        return popover;
    // A right click that opened the item's menu instead: it is no popover.
    if (QWidget* menu = QApplication::activePopupWidget(); menu && !qobject_cast<strip::StripPopover*>(menu))
        menu->close();
    return nullptr;
}

inline void closePopovers()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<strip::StripPopover*>(top))
            top->close();
    }
}

// The popover of kind `id`'s item on `strip`, opened as the user opens it; null for a kind with no item
// or no popover.
inline strip::StripPopover* openPopoverOf(const ShownStrip& strip, const QString& id)
{
    QPointer<strip::MagnifiableItem> item = strip.view->itemForWidgetId(id);
    return item ? openPopoverOf(item) : nullptr;
}

// A test over every kind of the catalogue in a temporary home: every widget module loaded and the
// built-in kinds registered over the fixture's services, as the program has them once its strip is
// up. The modules and registrations end with the test.
class EveryWidgetTest : public configure::testing::ConfigureTest {
protected:
    ~EveryWidgetTest() override
    {
        m_modules.reset();
        settings::resetWidgetViewRegistrations();
        configure::resetWidgetPageRegistrations();
    }

    void registerEveryWidget()
    {
        m_modules = std::make_unique<WidgetModules>(
            QStringLiteral(TESSARINE_TEST_MODULE_DIR), [this] { return services->pageServices(); },
            [this](const settings::WidgetRegistrar& registrar) { applyWidgetRegistrations(registrar, *services); });
        m_modules->scan();
        m_modules->loadAll(settings::ModuleNeed::everything);
        settings::WidgetRegistrar builtIn;
        registerBuiltInWidgets(builtIn);
        applyWidgetRegistrations(builtIn, *services);
    }

    // The program started again over what it stored: every store and manager reads it afresh, and every
    // widget kind is registered over the new services.
    void restartEveryWidget()
    {
        m_modules.reset();
        settings::resetWidgetViewRegistrations();
        configure::resetWidgetPageRegistrations();
        restart();
        registerEveryWidget();
    }

    testing::TempHome home;

private:
    std::unique_ptr<WidgetModules> m_modules;
};

} // namespace tessarine::app
