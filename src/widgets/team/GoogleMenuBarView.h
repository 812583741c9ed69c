#pragma once

#include "platform/clock/Clock.h"
#include "strip/PopoverAnchor.h"
#include "widgets/team/GoogleTasksTicker.h"
#include "widgets/team/GoogleWorkspaceManager.h"
#include "widgets/team/GoogleWorkspacePopoverContent.h"

#include <QAbstractButton>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>

class QLabel;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::team {

class GooglePageOpener;
class JiraPlainButton;

// Strip texts and badge measures, shared by the item and its tests.
QString googleCalendarStripText(const GoogleWorkspaceManager& manager, bool signedIn);
QString googleMailStripText(const GoogleWorkspaceManager& manager, bool signedIn);
QString googleTasksStripText(const GoogleWorkspaceManager& manager, bool signedIn);
// Events starting on the clock's current local day.
qint64 googleTodayEventCount(const GoogleWorkspaceManager& manager);
// The badge's text: empty (no badge) when signed out or below 1, "99+" from 100 on.
QString googleBadgeText(qint64 count, bool signedIn);
// How far the badge reaches past the icon and its gap, which the segment's text leaves free.
double googleBadgeInset(qint64 count, bool signedIn, double scale);

// The Google Workspace item on the strip: calendar, mail and tasks segments (service icon with a count
// badge, then a short text), separators, the error marker and a refresh button. A right click on a
// segment's text opens its popover; only one of the three is open at a time (outside the preview).
class GoogleMenuBarView : public QWidget {
    Q_OBJECT
public:
    GoogleMenuBarView(GoogleWorkspaceManager& manager, settings::WidgetSettingsStore& store, GooglePageOpener& opener,
                      bool preview, QWidget* parent = nullptr,
                      platform::DelayScheduler tickerScheduler = platform::scheduleOnTimer);

    double scale() const;
    bool isPopoverShown(GoogleWorkspacePopoverKind kind) const { return m_shown[static_cast<int>(kind)]; }
    void setPopoverShown(GoogleWorkspacePopoverKind kind, bool shown);
    void togglePopover(GoogleWorkspacePopoverKind kind) { setPopoverShown(kind, !isPopoverShown(kind)); }
    strip::PopoverAnchor* anchor(GoogleWorkspacePopoverKind kind) const { return m_anchors[static_cast<int>(kind)]; }
    GoogleTasksTicker& ticker() { return *m_ticker; }

    // The calendar text's click: the first event's call link, else its calendar page, else Calendar.
    void openFirstEventLink();
    void openFirstPriorityMail();

protected:
    void showEvent(QShowEvent* event) override;
    // The strip's look changed: the symbols drawn in its text colour are drawn again.
    bool event(QEvent* event) override;

private:
    void build();
    void refresh();
    void updatePopovers();

    GoogleWorkspaceManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    GooglePageOpener& m_opener;
    bool m_preview;
    bool m_appeared = false;
    std::array<bool, 3> m_shown{};
    std::array<QPointer<strip::PopoverAnchor>, 3> m_anchors{};
    std::array<QPointer<QAbstractButton>, 3> m_icons{};
    std::array<QPointer<QAbstractButton>, 3> m_texts{};
    QPointer<QLabel> m_errorMarker;
    QPointer<QAbstractButton> m_refreshButton;
    GoogleTasksTicker* m_ticker;
};

} // namespace tessarine::widgets::team
