#pragma once

#include "widgets/desk/SearchHistory.h"

#include <QAbstractButton>

namespace tessarine::widgets::desk {

// One earlier search in the list under the field; the whole row is the button.
class SearchSuggestionRow : public QAbstractButton {
    Q_OBJECT
public:
    SearchSuggestionRow(SearchHistoryEntry entry, QWidget* parent = nullptr);
    const SearchHistoryEntry& entry() const { return m_entry; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SearchHistoryEntry m_entry;
    bool m_selected = false;
};

} // namespace tessarine::widgets::desk
