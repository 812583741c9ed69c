// A focus group renamed and deleted through its chip's own context menu on a real X server: the
// right-click, the menu keys and the typing come from xdotool, so the menu and the rename dialog run
// their nested loops as they do for a user, and the change must reach the preferences file.

#include "ConfigureFixture.h"
#include "configure/FocusGroupsDetailView.h"
#include "configure/SettingsView.h"
#include "configure/WidgetSettingsPanel.h"

#include "platform/defaults/FilePreferencesStorage.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"
#include "support/X11Session.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

namespace tessarine::configure {
namespace {

using tessarine::testing::X11Session;

// Steps, each run once its condition holds, checked from a timer so that they also run inside the
// nested loops of the menu and the dialog the earlier steps open.
class Script {
public:
    Script()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (!m_steps.isEmpty() && m_steps.first().first()) {
                m_timer.stop(); // an action's own waits must not run the next step inside it
                m_steps.takeFirst().second();
                m_timer.start();
            }
        });
        m_timer.start(20);
    }
    void then(std::function<bool()> when, std::function<void()> act)
    {
        m_steps.append({std::move(when), std::move(act)});
    }
    bool done() const { return m_steps.isEmpty(); }

private:
    QTimer m_timer;
    QList<std::pair<std::function<bool()>, std::function<void()>>> m_steps;
};

QMenu* openMenu()
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu && menu->isVisible() && menu->windowHandle() && menu->windowHandle()->isExposed() ? menu : nullptr;
}

QDialog* activeDialog()
{
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    return dialog && dialog->isActiveWindow() && qobject_cast<QLineEdit*>(dialog->focusWidget()) ? dialog : nullptr;
}

// The base-from-member order: the home and its preferences file exist before the services do.
struct PreferencesFile {
    tessarine::testing::TempHome home;
    QString path = home.configHome() + QStringLiteral("/vantorel.Tessarine/preferences.json");
};

class FocusGroupChipMenuX11 : private PreferencesFile, public testing::ConfigureTest {
protected:
    FocusGroupChipMenuX11()
        : ConfigureTest(
            std::make_unique<platform::UserDefaults>(std::make_unique<platform::FilePreferencesStorage>(path)))
    {
    }

    void SetUp() override
    {
        session = X11Session::current();
        ASSERT_NE(session, nullptr) << "needs an X server (run under tests/support/run-x11)";
    }

    FocusGroupsDetailView* page() const { return qobject_cast<FocusGroupsDetailView*>(view->panel()->page()); }
    // The group's chip: its row in the page's list of chips, invalid when the group has none.
    QModelIndex chip(const QString& id) const { return page() ? page()->chipIndex(id) : QModelIndex(); }
    QStringList names() const
    {
        QStringList out;
        for (const auto& group : focusGroups->focusGroups())
            out << group.name;
        return out;
    }

    // Right-clicks the group's chip where a user would, once the chips are laid out; the script takes
    // it from there. The point comes from where the X server has the window: Qt's own idea of the
    // window's place can lag behind the window manager's once a dialog has come and gone.
    void rightClick(const QString& id)
    {
        // The window the user works in is the active one (the window manager need not hand activation
        // back by itself once the rename dialog has gone).
        view->activateWindow();
        ASSERT_TRUE(X11Session::waitUntil([&] { return view->isActiveWindow(); }));
        QPoint at;
        ASSERT_TRUE(X11Session::waitUntil([&] {
            const QModelIndex index = chip(id);
            const std::optional<QRect> window = session->geometry(xcb_window_t(view->winId()));
            if (!index.isValid() || !page()->chipList()->isVisible() || !window)
                return false;
            QWidget* viewport = page()->chipList()->viewport();
            const QPoint inViewport = page()->chipList()->visualRect(index).center();
            const QPoint inWindow = viewport->mapTo(view.get(), inViewport);
            at = window->topLeft() + inWindow;
            return view->childAt(inWindow) == viewport && page()->chipList()->indexAt(inViewport) == index;
        })) << "the chip is not laid out";
        ASSERT_TRUE(session->xdotool({"mousemove", QString::number(at.x()), QString::number(at.y())}));
        ASSERT_TRUE(session->xdotool({"click", "3"}));
    }

    // Walks the open menu with the Down key to the entry, then takes it with Return. A Down is sent
    // only once the menu has taken the one before (its active entry moved).
    void choose(Script& script, const QString& entry)
    {
        auto activeWhenPressed = std::make_shared<std::optional<QAction*>>();
        script.then(
            [this, entry, activeWhenPressed] {
                QMenu* menu = openMenu();
                if (!menu)
                    return false;
                QAction* active = menu->activeAction();
                if (active && active->text() == entry)
                    return true;
                if (!activeWhenPressed->has_value() || **activeWhenPressed != active) {
                    *activeWhenPressed = active;
                    session->xdotool({"key", "Down"});
                }
                return false;
            },
            [this] {
                session->xdotool({"key", "Return"});
            });
    }

    // What a fresh start would read from the preferences file.
    QStringList storedNames()
    {
        EXPECT_TRUE(defaults->flush());
        platform::UserDefaults reopened(std::make_unique<platform::FilePreferencesStorage>(path));
        platform::NotificationCenter hub;
        QStringList out;
        for (const auto& group : settings::FocusGroupManager(reopened, hub).focusGroups())
            out << group.name;
        return out;
    }

    X11Session* session = nullptr;
    std::unique_ptr<SettingsView> view;
};

TEST_F(FocusGroupChipMenuX11, RenameAndDeleteThroughTheChipsOwnMenu)
{
    useGroups({{"fg-a", "Work", {"pomodoro"}}, {"fg-b", "Play", {"music"}}}, "fg-a");
    store->setUseFocusGroups(true);
    view = std::make_unique<SettingsView>(*services);
    view->resize(1100, 800);
    view->show();
    ASSERT_TRUE(X11Session::waitUntil([&] { return view->windowHandle() && view->windowHandle()->isExposed(); }));
    view->findChild<QPushButton*>(QStringLiteral("focusGroupsButton"))->click();

    {
        SCOPED_TRACE("Rename..., then a new name typed into the dialog");
        Script script;
        choose(script, QStringLiteral("Rename..."));
        script.then(activeDialog, [&] {
            session->xdotool({"key", "ctrl+a"});
            session->xdotool({"type", "--delay", "20", "Lab"});
            session->xdotool({"key", "Return"});
        });
        rightClick(QStringLiteral("fg-b"));
        EXPECT_TRUE(X11Session::waitUntil([&] {
            return script.done() && names() == QStringList({"Work", "Lab"});
        })) << names().join(", ").toStdString();
        ASSERT_TRUE(chip("fg-b").isValid());
        EXPECT_EQ(chip("fg-b").data(Qt::AccessibleTextRole).toString(), QStringLiteral("Lab"));
    }
    {
        SCOPED_TRACE("Delete, on the chip the rename changed");
        Script script;
        choose(script, QStringLiteral("Delete"));
        rightClick(QStringLiteral("fg-b"));
        EXPECT_TRUE(X11Session::waitUntil([&] { return script.done() && names() == QStringList({"Work"}); }))
            << names().join(", ").toStdString();
        EXPECT_TRUE(X11Session::waitUntil([&] { return !chip("fg-b").isValid(); }));
    }
    EXPECT_EQ(storedNames(), QStringList({"Work"}));
}

} // namespace
} // namespace tessarine::configure
