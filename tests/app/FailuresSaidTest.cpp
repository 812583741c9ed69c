// Every failure a click on a popover can meet is said where the user looks: in the popover, in a
// dialog, or as the strip's message, not only in the log. The walk clicks every control of every
// widget kind's popover in a bare home (no accounts, no players, no outside programs), so the routes
// that fail are found by the failures themselves; a new kind or control is walked the day it joins.

#include "OneWidgetStrip.h"
#include "app/WidgetModules.h"
#include "app/WidgetRegistrations.h"
#include "configure/ConfigureFixture.h"
#include "configure/WidgetSettingsContent.h"
#include "settings/WidgetCatalogue.h"
#include "strip/MagnifiableItem.h"
#include "strip/StripPopover.h"
#include "strip/TessarineNotificationManager.h"
#include "support/ControlsInPlace.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include "platform/workspace/LaunchFailures.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <utility>

namespace tessarine::app {
namespace {

// The warnings the program's own categories write, from any thread, while one is installed.
class ProblemLog {
public:
    ProblemLog()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&ProblemLog::handle);
    }
    ~ProblemLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList take()
    {
        const QMutexLocker lock(&m_mutex);
        return std::exchange(m_lines, {});
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        ProblemLog* log = s_current;
        if (log && (type == QtWarningMsg || type == QtCriticalMsg) && context.category
            && QByteArray(context.category).startsWith("tessarine.")) {
            const QMutexLocker lock(&log->m_mutex);
            log->m_lines << QString::fromLatin1(context.category) + QStringLiteral(": ") + message;
        }
        if (log && log->m_previous)
            log->m_previous(type, context, message);
    }

    static inline ProblemLog* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QMutex m_mutex;
    QStringList m_lines;
};

// What the user can read on screen now: every shown window's words, the strip's message included.
QStringList wordsOnScreen()
{
    QStringList words;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        for (QWidget* w : top->findChildren<QWidget*>()) {
            if (!w->isVisible())
                continue;
            if (auto* label = qobject_cast<QLabel*>(w))
                words << label->text();
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                words << button->text() + u'|' + button->toolTip();
            else if (auto* field = qobject_cast<QLineEdit*>(w))
                words << field->placeholderText();
        }
    }
    if (const auto message = strip::TessarineNotificationManager::shared().message())
        words << *message;
    return words;
}

// Closes what a click opened modally, once it has been seen: a dialog that says the failure is said.
class ModalWatch {
public:
    ModalWatch()
    {
        m_timer.setInterval(50);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ++m_seen;
                modal->close();
            }
            if (QWidget* menu = QApplication::activePopupWidget(); menu && menu->inherits("QMenu")) {
                ++m_seen;
                menu->close();
            }
        });
        m_timer.start();
    }
    int seen() const { return m_seen; }

private:
    QTimer m_timer;
    int m_seen = 0;
};

class FailuresSaidTest : public EveryWidgetTest {};

TEST_F(FailuresSaidTest, EveryFailureAPopoverControlMeetsIsSaidOnScreenNotOnlyLogged)
{
    registerEveryWidget();

    OneWidgetSource source(*store);
    ProblemLog log;
    // A failed start of a program or a link is reported to the one hub the program shows as the strip's
    // message; a report counts as said.
    int launchReports = 0;
    const QMetaObject::Connection reports = QObject::connect(
        &platform::LaunchFailures::shared(), &platform::LaunchFailures::failed, [&] { ++launchReports; });
    ModalWatch modals;
    // A warning in a category named after another kind comes from work an earlier popover started (a
    // device listing, a refresh) finishing late, not from the click being judged.
    QSet<QString> kinds;
    for (const settings::AnyTessarineWidget& widget : settings::widgetCatalogue())
        kinds.insert(widget.id());
    const auto fromThisKind = [&kinds](const QString& id, QStringList problems) {
        problems.removeIf([&](const QString& line) {
            const QString kind = line.section(u'.', 1, 1).section(u':', 0, 0);
            return kind != id && kinds.contains(kind);
        });
        return problems;
    };
    int clicked = 0;
    QSet<QString> walkedKinds;
    // Words that went away (a popover that closed) say nothing; new ones, a dialog or a report may.
    const auto saidSince = [&](const QStringList& before, int modalsBefore, int reportsBefore) {
        return tessarine::testing::waitUntil([&] {
            if (modals.seen() > modalsBefore || launchReports > reportsBefore)
                return true;
            const QStringList now = wordsOnScreen();
            return std::any_of(now.cbegin(), now.cend(),
                               [&](const QString& w) { return !w.isEmpty() && !before.contains(w); });
        });
    };
    QStringList failing;
    for (const settings::AnyTessarineWidget& widget : settings::widgetCatalogue()) {
        const QString id = widget.id();
        SCOPED_TRACE(id.toStdString());
        source.id = id;
        ShownStrip strip(source, center, false, QSize(1024, 600));
        QSet<QString> tried;
        // Each round opens the popover if a click closed it and tries one control not yet tried.
        for (int round = 0; round < 60; ++round) {
            QPointer<strip::MagnifiableItem> item = strip.view->itemForWidgetId(id);
            if (!item)
                break;
            // A click on the item itself may start something (a link, a program) instead of a popover.
            log.take();
            const QStringList beforeOpening = wordsOnScreen();
            const int modalsBeforeOpening = modals.seen();
            const int reportsBeforeOpening = launchReports;
            QPointer<strip::StripPopover> popover = openPopoverOf(item);
            settle();
            if (!popover || !popover->content()) {
                tessarine::testing::waitUntil([&] { return false; }, 300);
                const QStringList problems = fromThisKind(id, log.take());
                if (!problems.isEmpty() && !saidSince(beforeOpening, modalsBeforeOpening, reportsBeforeOpening))
                    failing << QStringLiteral("%1 (its item): logged \"%2\", nothing said on screen")
                                   .arg(id, problems.join(QStringLiteral("\" \"")));
                break;
            }
            // The controls are the buttons and each list's first row: a row of a list is pressed like a
            // button (a habit ticked, a file opened), and the rows after it do the same to other items.
            QPointer<QWidget> next;
            QPoint at;
            QString name;
            for (QAbstractButton* button : popover->content()->findChildren<QAbstractButton*>()) {
                const QString key = tessarine::testing::objectPath(button) + u'|' + button->text();
                if (button->isVisible() && button->isEnabled() && !tried.contains(key)) {
                    tried.insert(key);
                    next = button;
                    at = button->rect().center();
                    name = key;
                    break;
                }
            }
            for (QAbstractItemView* list : popover->content()->findChildren<QAbstractItemView*>()) {
                if (next)
                    break;
                const QString key = tessarine::testing::objectPath(list) + QStringLiteral("|first row");
                if (!list->isVisible() || !list->isEnabled() || !list->model() || tried.contains(key))
                    continue;
                tried.insert(key);
                const QRect row = list->visualRect(list->model()->index(0, 0, list->rootIndex()));
                if (row.isEmpty() || !list->viewport()->rect().intersects(row))
                    continue;
                next = list->viewport();
                at = list->viewport()->rect().intersected(row).center();
                name = key;
            }
            if (!next)
                break;
            log.take();
            const QStringList before = wordsOnScreen();
            const int modalsBefore = modals.seen();
            const int reportsBefore = launchReports;
            QWidget* window = next->window();
            tessarine::testing::clickAt(window, next->mapTo(window, at));
            ++clicked;
            walkedKinds.insert(id);
            settle();
            // A failure met on a worker or by a process that did not start is logged a moment later.
            tessarine::testing::waitUntil([&] { return false; }, 300);
            const QStringList problems = fromThisKind(id, log.take());
            if (problems.isEmpty())
                continue;
            if (!saidSince(before, modalsBefore, reportsBefore))
                failing << QStringLiteral("%1 %2: logged \"%3\", nothing said on screen")
                               .arg(id, name, problems.join(QStringLiteral("\" \"")));
        }
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<strip::StripPopover*>(top))
                top->close();
        }
        settle();
    }
    QObject::disconnect(reports);
    EXPECT_TRUE(failing.isEmpty()) << failing.join(u'\n').toStdString();
    // A bare home shows controls in the popovers of seven kinds, about two dozen in all; how many a
    // press leaves to be tried after it (a folder that opened, a popover that closed) varies. These
    // floors fail only a walk that stopped finding popovers or their controls.
    EXPECT_GE(walkedKinds.size(), 5) << "the popovers of the kinds were opened";
    EXPECT_GE(clicked, 15) << "the popovers' controls were clicked";
    std::cout << "clicked " << clicked << " controls in the popovers of " << walkedKinds.size() << " kinds\n";
}

} // namespace
} // namespace tessarine::app
