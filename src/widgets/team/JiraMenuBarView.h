#pragma once

#include "widgets/team/JiraManager.h"

#include <QFontMetrics>
#include <QWidget>

class QLabel;

namespace tessarine::settings {
class WidgetSettingsStore;
}
namespace tessarine::strip {
class PopoverAnchor;
}

namespace tessarine::widgets::team {

class JiraMenuBarForwardControl;
class JiraPlainButton;

// How far the selected issue's summary line box reaches into the key line's above it: at most 4
// points, and never so far that the key's descenders touch the summary's letters.
int jiraIssueLinesOverlap(const QFontMetrics& summaryLine);

// The Jira item on the strip: the site icon, the selected issue (a button that opens the task list)
// and the forward arrow. On screen (never in the configure window's preview) it refreshes once and
// keeps the selected issue's transitions loaded, so the arrow can act at once.
class JiraMenuBarView : public QWidget {
    Q_OBJECT
public:
    JiraMenuBarView(JiraManager& manager, settings::WidgetSettingsStore& store, bool preview,
                    QWidget* parent = nullptr);
    ~JiraMenuBarView() override;

    bool isTaskPopoverShown() const { return m_showTaskPopover; }
    void setTaskPopoverShown(bool shown);
    strip::PopoverAnchor* taskAnchor() const { return m_taskAnchor; }
    JiraMenuBarForwardControl* forwardControl() const { return m_forward; }
    double scale() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;

private:
    void build();
    void refresh();
    void followSelectedIssue();
    void cancelTransitionsLoad();

    JiraManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    bool m_preview;
    bool m_onScreen = false;
    bool m_showTaskPopover = false;
    QString m_loadedKey;
    JiraCancellationToken m_transitionsLoad;

    JiraPlainButton* m_icon = nullptr;
    QLabel* m_unconfigured = nullptr;
    JiraPlainButton* m_taskButton = nullptr;
    QWidget* m_issueLines = nullptr;
    QLabel* m_keyLine = nullptr;
    QLabel* m_summaryLine = nullptr;
    QLabel* m_placeholder = nullptr;
    QLabel* m_warning = nullptr;
    strip::PopoverAnchor* m_taskAnchor = nullptr;
    JiraMenuBarForwardControl* m_forward = nullptr;
};

} // namespace tessarine::widgets::team
