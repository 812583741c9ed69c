#pragma once

#include "widgets/quickactions/QuickActionRecords.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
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

namespace tessarine::widgets::quickactions {

class ActionRow;
class QuickActionManager;
class ResignableTextField;

// One configured application on the page: its picture (the only part that reacts to a click) and
// its name, on an accent-tinted card while selected; a context menu sets or removes its picture and
// removes it.
class ActionsAppIconView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onSelect;
        std::function<void()> onRemove;
        std::function<void(const QString& imagePath)> onSetIcon;
        std::function<void()> onRemoveIcon;
    };
    ActionsAppIconView(const QuickActionApp& app, const QIcon& picture, bool isSelected, Actions actions,
                       QWidget* parent = nullptr);

    const QuickActionApp& app() const { return m_app; }
    bool isSelected() const { return m_selected; }
    QToolButton* pictureButton() const { return m_picture; }
    QString nameText() const;
    // The context menu's entries as they would show now (titles, "-" for the divider).
    QStringList menuTitles() const;
    QMenu* makeMenu();
    QFileDialog* openIconPanel();

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QuickActionApp m_app;
    bool m_selected;
    Actions m_actions;
    QToolButton* m_picture = nullptr;
    QLabel* m_name = nullptr;
};

// The quick actions page: the configured applications as tiles (search, add, remove, custom
// pictures), and the selected application's actions as editable rows. Every change goes straight to
// the store; the page keeps only its selection and search text.
class QuickActionsWidgetView : public QWidget {
    Q_OBJECT
public:
    explicit QuickActionsWidgetView(QuickActionManager& manager, QWidget* parent = nullptr);
    ~QuickActionsWidgetView() override;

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
    void refreshActions();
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
    QWidget* m_tileRow = nullptr;
    QHBoxLayout* m_tileLayout = nullptr;
    QGroupBox* m_actionsSection = nullptr;
    QPushButton* m_addAction = nullptr;
    QLabel* m_noActions = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QHash<QUuid, QPointer<ActionRow>> m_rows;
    std::optional<QUuid> m_rowsAppId;
};

} // namespace tessarine::widgets::quickactions
