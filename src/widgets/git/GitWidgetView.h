/*
 * Declares a Qt widget that works on a GitManager and a settings store handed to it at
 * construction. Apart from the usual QWidget interface, callers change it through the stage
 * popover flag alone; the other public members hand out pointers to its parts. Refilling the
 * picker, rebuilding and updating the popover are private steps.
 */
#pragma once

#include "widgets/git/GitScope.h"

#include <QWidget>

// Forward declarations are enough because the header holds just pointers to these types; code that
// calls into a part it got from an accessor has to include that part's own Qt header.
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class PopoverAnchor;
}

namespace tessarine::widgets::git {

class GitManager;

// The git widget's full view: pick a project among the repositories under the watched folders, see
// its branch, ahead and behind counts and changed files, open it or the Git app, and stage, commit,
// push and pull.
class GitWidgetView : public QWidget {
    Q_OBJECT
public:
    GitWidgetView(GitManager& manager, settings::WidgetSettingsStore& store, QWidget* parent = nullptr);
    ~GitWidgetView() override;

    bool showStagePopover() const { return m_showStagePopover; }
    void setShowStagePopover(bool show);

    // The parts, for tests.
    QWidget* unavailableView() const { return m_unavailable; }
    QLabel* unavailableTitle() const { return m_unavailableTitle; }
    QComboBox* projectPicker() const { return m_picker; }
    QLabel* selectHint() const { return m_selectHint; }
    QWidget* branchRow() const { return m_branchRow; }
    QLabel* branchName() const { return m_branchName; }
    QWidget* remoteRow() const { return m_remoteRow; }
    QLabel* remoteText() const { return m_remoteText; }
    QWidget* changesRow() const { return m_changesRow; }
    QLabel* changesText() const { return m_changesText; }
    QToolButton* gitAppButton() const { return m_appButton; }
    QPushButton* openRepoButton() const { return m_openRepo; }
    QPushButton* stageAllButton() const { return m_stageAll; }
    QLineEdit* commitField() const { return m_commitField; }
    QPushButton* commitButton() const { return m_commit; }
    QWidget* pushPullRow() const { return m_pushPullRow; }
    QPushButton* cancelOperationButton() const { return m_cancelRemote; }
    QLabel* operationText() const { return m_operationText; }

protected:
    // Qt calls this right before the widget appears, and again when a minimised window is
    // restored, so whatever it does must bear repeating.
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void fillPicker(const QList<RepoEntry>& repos);
    void updateStagePopover();

    // Both are references, so they can't be rebound and the view doesn't keep either alive: the
    // manager and the store have to outlast it.
    GitManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    bool m_showStagePopover = false;
    bool m_fillingPicker = false;

    // The part pointers start out null, so an accessor called before its part has been assigned
    // returns null rather than garbage.
    QWidget* m_unavailable = nullptr;
    QLabel* m_unavailableIcon = nullptr;
    QLabel* m_unavailableTitle = nullptr;
    QLabel* m_unavailableText = nullptr;
    QWidget* m_content = nullptr;
    QComboBox* m_picker = nullptr;
    QLabel* m_selectHint = nullptr;
    QWidget* m_repoRows = nullptr;
    QWidget* m_branchRow = nullptr;
    QLabel* m_branchName = nullptr;
    QWidget* m_remoteRow = nullptr;
    QLabel* m_remoteText = nullptr;
    QWidget* m_changesRow = nullptr;
    QLabel* m_changesText = nullptr;
    QToolButton* m_appButton = nullptr;
    QPushButton* m_openRepo = nullptr;
    QPushButton* m_stageAll = nullptr;
    QWidget* m_commitGroup = nullptr;
    QLineEdit* m_commitField = nullptr;
    QPushButton* m_commit = nullptr;
    QWidget* m_pushPullRow = nullptr;
    QPushButton* m_cancelRemote = nullptr;
    QLabel* m_operationText = nullptr;
    strip::PopoverAnchor* m_stageAnchor = nullptr;
};

} // namespace tessarine::widgets::git
