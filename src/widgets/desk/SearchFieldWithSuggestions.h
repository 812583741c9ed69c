#pragma once

#include "strip/KeyedWidgets.h"
#include "widgets/desk/SearchHistory.h"
#include "widgets/desk/SearchSuggestionRow.h"

#include <QWidget>

#include <optional>

class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace tessarine::widgets::desk {

// The search field of both search widgets: a line edit with a go button and, below it, up to eight
// earlier searches containing the text. Arrow keys, Tab and Escape move through them while the field
// has the keyboard; Return, the go button or a click on a row submits. The field opens nothing: it
// tells its owner through `submitted`, after putting a taken suggestion's text in the query.
class SearchFieldWithSuggestions : public QWidget {
    Q_OBJECT

public:
    static constexpr qsizetype kSuggestionLimit = 8;

    SearchFieldWithSuggestions(SearchHistoryManager& history, const QString& placeholder, bool historyEnabled,
                               const QString& query = {}, QWidget* parent = nullptr);

    QString query() const;
    void setQuery(const QString& query);

    QList<SearchHistoryEntry> suggestions() const;
    std::optional<int> selectedSuggestionIndex() const { return m_selected; }

    QLineEdit* lineEdit() const { return m_edit; }
    QToolButton* goButton() const { return m_go; }
    QScrollArea* suggestionList() const { return m_list; }
    QList<SearchSuggestionRow*> rows() const { return m_rows.widgets(); }
    // The list's height for n rows: 30 points a row, never below 96 nor above 200.
    static int listHeight(qsizetype rows);

    // Return or the go button: take the selected suggestion, then submit.
    void accept();

    // The field's own keys: Tab, Shift-Tab, Up, Down and Escape while suggestions are shown.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void queryChanged(const QString& query);
    void submitted();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void tintGoButton();
    void moveSelection(int step);
    void setSelection(std::optional<int> index);
    void takeRow(const SearchHistoryEntry& entry);
    // Builds the rows anew when the suggested entries changed, and holds the selection within them.
    void refresh();

    SearchHistoryManager& m_history;
    bool m_historyEnabled;
    QLineEdit* m_edit = nullptr;
    QToolButton* m_go = nullptr;
    QScrollArea* m_list = nullptr;
    QWidget* m_listBody = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    strip::KeyedWidgets<SearchSuggestionRow> m_rows;
    QList<SearchHistoryEntry> m_shown;
    std::optional<int> m_selected;
};

} // namespace tessarine::widgets::desk
