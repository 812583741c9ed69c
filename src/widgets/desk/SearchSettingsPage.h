#pragma once

#include "strip/KeyedWidgets.h"
#include "widgets/desk/SearchWidgetViews.h"

#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessarine::widgets::desk {

// The widget's page: the browser picker and the history, with removal and clearing.
class SearchSettingsPage : public QWidget {
    Q_OBJECT
public:
    SearchSettingsPage(const SearchWidgetKind& kind, SearchViewServices services, QWidget* parent = nullptr);

    QComboBox* browserPicker() const { return m_picker; }
    QLabel* emptyLabel() const { return m_empty; }
    QPushButton* clearButton() const { return m_clear; }
    QList<QWidget*> historyRows() const { return m_rows.widgets(); }
    // Asks before clearing; the dialog is a child of the page.
    void confirmClear();

private:
    void rebuildHistory();
    QWidget* makeHistoryRow(const SearchHistoryEntry& entry);

    const SearchWidgetKind& m_kind;
    SearchViewServices m_services;
    QComboBox* m_picker = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QLabel* m_empty = nullptr;
    QPushButton* m_clear = nullptr;
    strip::KeyedWidgets<QWidget> m_rows;
};

} // namespace tessarine::widgets::desk
