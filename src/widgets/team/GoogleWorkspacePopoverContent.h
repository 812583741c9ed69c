#pragma once

#include "strip/KeyedWidgets.h"
#include "widgets/team/GoogleWorkspaceManager.h"

#include <QAbstractButton>
#include <QHash>
#include <QVariant>

#include <QWidget>

#include <functional>

class QVBoxLayout;
class QPushButton;
class QLabel;

namespace tessarine::widgets::team {

class GooglePageOpener;

enum class GoogleWorkspacePopoverKind { calendar, mail, tasks };

// The popover size of each kind (width × height).
QSize googlePopoverSize(GoogleWorkspacePopoverKind kind);
// "Unread (key people)" when key people are set, else "Unread (Inbox)".
QString googleMailSectionTitle(const QString& keyPeopleEmails);

// One segment's fuller list under the strip item: header with Refresh, the list (calendar rows open the
// call or event link, mail rows the message's page, task rows complete the task), footer with the
// application's page and a progress mark while loading, and the last error in orange. Signed out, the
// list says where to sign in, with a button to the widget's settings page when `openSettings` is given.
class GoogleWorkspacePopoverContent : public QWidget {
    Q_OBJECT
public:
    GoogleWorkspacePopoverContent(GoogleWorkspacePopoverKind kind, GoogleWorkspaceManager& manager,
                                  GooglePageOpener& opener, QWidget* parent = nullptr,
                                  std::function<void()> openSettings = {});

    GoogleWorkspacePopoverKind kind() const { return m_kind; }

private:
    void rebuild();

    GoogleWorkspacePopoverKind m_kind;
    GoogleWorkspaceManager& m_manager;
    GooglePageOpener& m_opener;
    std::function<void()> m_openSettings;
    QLabel* m_title = nullptr;
    QPushButton* m_refresh = nullptr;
    QVBoxLayout* m_rows = nullptr;
    strip::KeyedWidgets<QAbstractButton> m_itemRows;
    QWidget* m_progress = nullptr;
    QLabel* m_error = nullptr;
};

} // namespace tessarine::widgets::team
