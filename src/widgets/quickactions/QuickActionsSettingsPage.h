#pragma once

#include "widgets/quickactions/QuickActionRecords.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QFileDialog;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QHBoxLayout;

namespace tessarine::strip {
class LazyStrip;
}

namespace tessarine::widgets::quickactions {

class ActionRow;
class ActionsAppIconView;
class QuickActionManager;
class ResignableTextField;

// The quick actions page: the configured applications as tiles (search, add, remove, custom
// pictures), and the selected application's actions as editable rows. Every change goes straight to
// the store; the page keeps only its selection and search text.
class QuickActionsSettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit QuickActionsSettingsPage(QuickActionManager& manager, QWidget* parent = nullptr);
    ~QuickActionsSettingsPage() override;

    std::optional<QUuid> selectedAppId() const { return m_selectedAppId; }
    void setSelectedAppId(const std::optional<QUuid>& id);
    std::optional<QuickActionApp> selectedApp() const;
    QuickActionAppList filteredApps() const;
    static QuickActionAppList filterApps(const QuickActionAppList& apps, const QString& searchText);

    ResignableTextField* searchField() const { return m_search; }
    QList<ActionsAppIconView*> tiles() const;
    QList<ActionRow*> actionRows() const;
    bool showsEmptyState() const;
    bool showsActionsSection() const;
    bool showsNoActions() const;
    QPushButton* addAppButton() const { return m_addApp; }
    QPushButton* addActionButton() const { return m_addAction; }
    QFileDialog* openAddPanel();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void appsChanged();
    void refreshTiles();
    ActionsAppIconView* makeTile(const QuickActionApp& app);
    void refreshActions();
    ActionRow* makeRow(const QuickActionShortcut& shortcut);
    void refreshEmptyBolt();

    QuickActionManager& m_manager;
    std::optional<QUuid> m_selectedAppId;
    QString m_searchText;
    qsizetype m_knownCount = 0;
    bool m_clickMonitor = false;

    ResignableTextField* m_search = nullptr;
    QPushButton* m_addApp = nullptr;
    QWidget* m_emptyState = nullptr;
    QLabel* m_emptyBolt = nullptr;
    QScrollArea* m_tileArea = nullptr;
    QuickActionAppList m_shownApps;
    std::unique_ptr<strip::LazyStrip> m_tiles;
    QGroupBox* m_actionsSection = nullptr;
    QPushButton* m_addAction = nullptr;
    QLabel* m_noActions = nullptr;
    QScrollArea* m_rowArea = nullptr;
    int m_rowHeight = 0;
    std::unique_ptr<strip::LazyStrip> m_rows;
    std::optional<QuickActionApp> m_rowsApp;
};

} // namespace tessarine::widgets::quickactions
