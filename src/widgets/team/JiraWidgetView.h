#pragma once

#include "strip/KeyedWidgets.h"
#include "widgets/team/JiraManager.h"

#include <QHash>

#include <QFrame>
#include <QPoint>
#include <QWidget>

class QAbstractButton;
class QHBoxLayout;
class QLabel;
class QMimeData;
class QPushButton;
class QVBoxLayout;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::team {

class JiraBoardColumn;
class JiraProgressIndicator;
class JiraWidgetView;

// The Jira widget's main view: a board of status columns with the user's open issues. On screen it
// refreshes once and preloads the transitions of the first twelve active issues, one at a time.
class JiraWidgetView : public QWidget {
    Q_OBJECT
public:
    JiraWidgetView(JiraManager& manager, settings::WidgetSettingsStore& store, QWidget* parent = nullptr);
    ~JiraWidgetView() override;

    // The keys whose transitions the current preload run has asked for so far.
    QStringList preloadedKeys() const { return m_preloadedKeys; }

    // While a card is dragged the board keeps its cards; changes wait until the drag ends.
    void setDragging(bool dragging);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Changes are drawn on the next turn, together: a click or a drop that starts a move must not
    // see the card it came from replaced under it.
    void scheduleRefresh();
    void refresh();
    void rebuildBoard();
    void rebuildEmptyState();
    void restartPreload();
    void preloadNext(const QStringList& keys, int index, const JiraCancellationToken& run);
    void stopPreload();
    QString activeKeysSignature() const;

    JiraManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    bool m_onScreen = false;
    bool m_dragging = false;
    bool m_refreshPending = false;
    bool m_refreshQueued = false;

    QLabel* m_unconfigured = nullptr;
    QWidget* m_configured = nullptr;
    JiraProgressIndicator* m_headerSpinner = nullptr;
    QLabel* m_count = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QLabel* m_error = nullptr;
    QLabel* m_signedIn = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_emptyState = nullptr;
    QWidget* m_board = nullptr;
    QWidget* m_columns = nullptr;
    QHBoxLayout* m_columnRow = nullptr;
    strip::KeyedWidgets<JiraBoardColumn> m_statusColumns;
    // What each card shows, by status and issue key: a card is made again only when that changes.
    QHash<QString, QString> m_cardSignatures;
    QString m_boardSignature;
    QString m_emptySignature;

    QString m_preloadSignature;
    JiraCancellationToken m_preload;
    QStringList m_preloadedKeys;
};

} // namespace tessarine::widgets::team
