#pragma once

#include "strip/KeyedWidgets.h"
#include "widgets/team/GoogleWorkspaceManager.h"

#include <QWidget>

class QVBoxLayout;

namespace tessarine::widgets::team {

class GooglePageOpener;

// The widget's full view: an introduction, then (signed in) the account, the next 7 days' meetings,
// priority mail and open tasks, each section only when switched on; signed out, where to sign in. The
// last error shows in orange above the buttons (Refresh, Open Gmail, Calendar). Starts no fetch.
class GoogleWorkspaceWidgetView : public QWidget {
    Q_OBJECT
public:
    GoogleWorkspaceWidgetView(GoogleWorkspaceManager& manager, GooglePageOpener& opener, QWidget* parent = nullptr);

private:
    void rebuild();
    QWidget* makeEventRow(const GoogleWorkspaceCalendarEvent& event);
    QWidget* makeMailRow(const GoogleWorkspaceMailPreview& mail);
    QWidget* makeTaskRow(const GoogleWorkspaceTaskItem& task);

    GoogleWorkspaceManager& m_manager;
    GooglePageOpener& m_opener;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_eventRows = nullptr;
    QWidget* m_mailRows = nullptr;
    QWidget* m_taskRows = nullptr;
    strip::KeyedWidgets<QWidget> m_events;
    strip::KeyedWidgets<QWidget> m_mails;
    strip::KeyedWidgets<QWidget> m_tasks;
};

} // namespace tessarine::widgets::team
