// Every widget kind's popover, opened from its strip item on a 1024 x 600 screen over a home whose files
// carry the long names sync tools and exports write: the content fits the popover's width, a label
// showing such a name shows it whole or cut in its middle, and what a notice says is in view, whole,
// however long the list beside it. The walk is over the whole catalogue, so a new
// kind is covered the day it joins.

#include "OneWidgetStrip.h"
#include "app/WidgetModules.h"
#include "app/WidgetRegistrations.h"
#include "configure/ConfigureFixture.h"
#include "configure/WidgetSettingsContent.h"
#include "settings/WidgetCatalogue.h"
#include "strip/ElidedLabel.h"
#include "strip/MagnifiableItem.h"
#include "strip/StripPopover.h"
#include "support/ControlsInPlace.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include "platform/calendar/IcsCalendarLibrary.h"
#include "platform/paths/AppPaths.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>

#include <gtest/gtest.h>

#include <iostream>

namespace tessarine::app {
namespace {

const QString kLongCalendarName =
    QStringLiteral("c_5f1e0d8a9b2c4e7f8a1b3c5d7e9f0a2b4c6d8e0f1a3b5c7d9e1f3a5b7c9d1e3f@group.calendar.google.com.ics");

// A file name as a scanner or an export names what it writes: no space to wrap at.
const QString kLongFileName = QStringLiteral(
    "Scan_2026-03-14_report_platform_and_infrastructure_group_with_every_appendix_and_board_notes_final_v12.pdf");

class LongNamesFitTest : public EveryWidgetTest {
protected:
    // A calendar of 14 events today, one with a long title, beside a file a sync tool named after a
    // calendar's address that holds no calendar.
    void writeCalendars()
    {
        // Where the program's calendar library reads, made for the first test of this process that used it.
        const auto roots = platform::IcsCalendarLibrary::shared()->roots();
        const QString folder =
            roots.isEmpty() ? platform::AppPaths::appSupportDir() + QStringLiteral("/calendars") : roots.first().path;
        QDir().mkpath(folder);
        const QByteArray today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
        QByteArray day = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n";
        for (int hour = 8; hour < 22; ++hour) {
            const QByteArray at = QByteArray::number(hour).rightJustified(2, '0');
            day +=
                "BEGIN:VEVENT\r\nUID:event-" + at + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + today + 'T' + at
                + "0000\r\nDTEND:" + today + 'T' + at + "3000\r\nSUMMARY:"
                + (hour == 10 ? QByteArray("Quarterly planning review with the whole platform and infrastructure group")
                              : "Meeting " + at)
                + "\r\nEND:VEVENT\r\n";
        }
        day += "END:VCALENDAR\r\n";
        for (const auto& [name, bytes] : {std::pair{QStringLiteral("work.ics"), day},
                                          std::pair{kLongCalendarName, QByteArray("just some notes\n")}}) {
            QFile file(folder + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
    }

    // The folders the file widgets list, each holding a file of a long name.
    void writeFiles()
    {
        for (const char* folder : {"Documents", "Downloads", "Desktop"}) {
            const QString path = QDir::homePath() + u'/' + QLatin1String(folder);
            QDir().mkpath(path);
            QFile file(path + u'/' + kLongFileName);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("report\n");
        }
    }
};

// A label that shows one of the long names must show it whole or cut in its middle with "…", its
// start and its end in view; never cut at its edge.
QStringList namesCutAtTheirEdge(QWidget* content, int* seen)
{
    QStringList faults;
    for (QLabel* label : content->findChildren<QLabel*>()) {
        if (!label->isVisible())
            continue;
        for (const QString& name : {kLongCalendarName, kLongFileName}) {
            auto* elided = qobject_cast<strip::ElidedLabel*>(label);
            const QString shown = (elided ? elided->shownText() : label->text()).remove(u'\n');
            if (!shown.contains(name.left(8)))
                continue;
            ++*seen;
            const QString path = tessarine::testing::objectPath(label);
            if (!elided && label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width())
                faults << QStringLiteral("%1 cuts \"%2\" at its edge").arg(path, shown);
            else if (!shown.contains(name) && !(shown.contains(u'…') && shown.contains(name.right(4))))
                faults << QStringLiteral("%1 shows \"%2\", not the name cut in its middle").arg(path, shown);
        }
    }
    return faults;
}

// What is wrong with an open popover's content: wider than the popover shows it, or a notice not
// wholly in view.
QStringList misfits(strip::StripPopover* popover)
{
    QStringList faults;
    QWidget* content = popover->content();
    if (!content)
        return faults;
    if (content->minimumSizeHint().width() > content->width()) {
        // The innermost widgets that ask for more than there is are the ones to name.
        QStringList wide;
        for (QWidget* w : content->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->minimumSizeHint().width() <= content->width())
                continue;
            bool inner = true;
            for (QWidget* child : w->findChildren<QWidget*>())
                inner = inner && !(child->isVisible() && child->minimumSizeHint().width() > content->width());
            if (inner)
                wide << tessarine::testing::objectPath(w)
                            + QStringLiteral(" (%1 px)").arg(w->minimumSizeHint().width());
        }
        faults << QStringLiteral("the content needs %1 px but shows in %2: %3")
                      .arg(content->minimumSizeHint().width())
                      .arg(content->width())
                      .arg(wide.join(QStringLiteral(", ")));
    }
    for (QWidget* w : content->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->objectName().contains(QLatin1String("otice")))
            continue;
        if (w->visibleRegion().boundingRect() != w->rect())
            faults << QStringLiteral("%1 is not wholly in view").arg(tessarine::testing::objectPath(w));
    }
    return faults;
}

TEST_F(LongNamesFitTest, EveryPopoverFitsItsWidthAndKeepsItsNoticesInView)
{
    writeCalendars();
    writeFiles();
    registerEveryWidget();

    OneWidgetSource source(*store);
    QStringList opened;
    bool calendarNoticeSeen = false;
    int namesSeen = 0;
    tessarine::testing::ModalCloser closer;
    for (const settings::AnyTessarineWidget& widget : settings::widgetCatalogue()) {
        const QString id = widget.id();
        SCOPED_TRACE(id.toStdString());
        source.id = id;
        ShownStrip strip(source, center, false, QSize(1024, 600));
        QPointer<strip::StripPopover> popover = openPopoverOf(strip, id);
        settle();
        if (!popover || !popover->isVisible())
            continue;
        opened << id;
        if (id == QLatin1String("calendar")) {
            // The calendar is read on a worker: its events and the notice come a moment later.
            EXPECT_TRUE(tessarine::testing::waitUntil([&] {
                QWidget* notice = popover->findChild<QWidget*>(QStringLiteral("leftOutNotice"));
                return notice && notice->isVisible() && popover->findChildren<QWidget*>().size() > 40;
            })) << "the calendar says nothing of the file it left out";
            settle();
            calendarNoticeSeen = popover->findChild<QWidget*>(QStringLiteral("leftOutNotice")) != nullptr;
        }
        const QStringList faults = misfits(popover) + namesCutAtTheirEdge(popover->content(), &namesSeen);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
        popover->close();
        settle();
    }
    EXPECT_TRUE(calendarNoticeSeen);
    // File tiles draw their names themselves: the width check above holds them; the label check meets
    // at least the calendar's notice.
    EXPECT_GE(namesSeen, 1) << "labels showing the long names";
    EXPECT_GE(opened.size(), 15) << "the popovers opened: " << opened.join(u' ').toStdString();
    std::cout << "opened " << opened.size() << " popovers: " << opened.join(u' ').toStdString() << "; " << namesSeen
              << " labels showed a long name\n";
}

} // namespace
} // namespace tessarine::app
