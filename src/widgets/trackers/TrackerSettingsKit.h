#pragma once

#include <QList>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace tessarine::widgets::trackers {

// A borderless button showing a symbol in the secondary colour at the subheadline's height.
QToolButton* makeRowSymbolButton(const QString& symbol, const QString& objectName, QWidget* parent);

// A name field on a light rounded plate, 120 wide.
class NamePlate : public QWidget {
public:
    NamePlate(QLineEdit* field, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A settings section listing editable items: a header with its title and an add button, the text shown
// while the list is empty, and the rows below.
struct EditableList {
    QGroupBox* section = nullptr;
    QPushButton* addButton = nullptr;
    QLabel* emptyText = nullptr;
    QVBoxLayout* rows = nullptr;
};
EditableList makeEditableList(const QString& title, const QString& addTitle, const QString& emptyText, QWidget* parent);

// Brings the rows in line with the items. While they are the same items in the same order the rows
// stay and are only updated, so a field being typed in keeps its focus and cursor; otherwise the rows
// are made again.
template <typename Row, typename Item, typename SameItem, typename Update, typename Make>
void syncRows(QList<Row*>& rows, QVBoxLayout* layout, const QList<Item>& items, SameItem sameItem, Update update,
              Make make)
{
    bool sameRows = items.size() == rows.size();
    for (qsizetype i = 0; sameRows && i < items.size(); ++i)
        sameRows = sameItem(*rows.at(i), items.at(i));
    if (sameRows) {
        for (qsizetype i = 0; i < items.size(); ++i)
            update(*rows.at(i), items.at(i));
        return;
    }
    for (Row* row : std::as_const(rows)) {
        layout->removeWidget(row);
        row->hide();
        row->deleteLater();
    }
    rows.clear();
    for (const Item& item : items) {
        Row* row = make(item);
        layout->addWidget(row);
        rows.append(row);
    }
}

} // namespace tessarine::widgets::trackers
