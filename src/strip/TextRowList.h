#pragma once

#include "strip/HoverKeptView.h"
#include "strip/KeyedListModel.h"

#include <QColor>
#include <QFont>
#include <QListView>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QFontMetrics;
class QPainter;

namespace tessarine::strip {

// For lists that paint their rows themselves. What a row shows of `text` on one line `width` wide:
// bounded before it is laid out (a to-do or a path of megabytes would be laid out whole at every
// paint), line breaks read as spaces, cut with `elide`.
QString rowLineText(const QString& text, const QFontMetrics& metrics, Qt::TextElideMode elide, int width);
// The words of the last row of a list cut at a bound, for the `hidden` entries it leaves out, the
// number written as the user's locale writes it; every cut list says it the same way.
QString moreRowsText(qsizetype hidden);
// Makes `view` a list that paints its rows itself on what is behind it, as tall as its rows (the page
// around it scrolls, never the list): no frame, no scroll bars, rows of one height so thousands are laid
// out without measuring each, and `fitHeight` run whenever rows come or go.
void makeListAsTallAsItsRows(QListView& view, const std::function<void()>& fitHeight);
// The shade behind a row under the pointer or chosen.
void paintRowShade(QPainter& painter, const QStyleOptionViewItem& option);
// Where the remove mark of a row sits: a square for a symbol of `symbolSize` at the row's end, `margin`
// from it, centred on the row's height.
QRect rowRemoveRect(const QRect& row, int symbolSize, int margin);

// One row of a list of the user's entries (a hidden emoji, a folder, a source file): what names it
// across changes, what it shows, and what its tool tip says.
struct TextRow {
    QString key;
    QString text;
    QString toolTip;
    bool operator==(const TextRow&) const = default;
};

// How the rows of a TextRowList look: the text's font and elision, and the mark at the row's end that
// removes the entry (none when `removeSymbol` is empty).
struct TextRowLook {
    QFont font;
    Qt::TextElideMode elide = Qt::ElideRight;
    QString removeSymbol = QStringLiteral("trash");
    std::optional<QColor> removeColor; // the palette's secondary text when none
    int removeSize = 12;
    int rowPadding = 3;
    // What a screen reader says for the remove mark of a row ("%1" is the row's text).
    QString removeName = QStringLiteral("Remove %1");
};

class TextRowDelegate : public QStyledItemDelegate {
public:
    TextRowDelegate(TextRowLook look, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    int rowHeight() const;
    // Where a row's remove mark sits within the row's rectangle.
    QRect removeRect(const QRect& row) const;
    const TextRowLook& look() const { return m_look; }

private:
    TextRowLook m_look;
};

// A list of text rows each with a remove mark, one widget however many entries there are, kept in
// step with the stored list by difference: `setRows` with one more entry inserts one row. The list is
// as tall as its rows (the page around it scrolls). A click on a row's mark, or Delete on the current
// row, hands the row to `onRemove`; a right click hands it and the pointer to `onContextMenu`.
class TextRowList : public HoverKeptView<QListView> {
    Q_OBJECT
public:
    explicit TextRowList(TextRowLook look, QWidget* parent = nullptr);

    void setRows(const QList<TextRow>& rows);
    const QList<TextRow>& rows() const { return m_model->items(); }
    QStringList texts() const;
    // The accessible name of the remove mark of a row.
    QString removeName(int row) const;
    // Where the remove mark of a row is, in the viewport's coordinates; empty for a row out of range.
    QRect removeRectOf(int row) const;

    // Given the row's place in `rows()`.
    std::function<void(int row)> onRemove;
    std::function<void(int row, const QPoint& global)> onContextMenu;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void fitHeight();

    KeyedListModel<TextRow>* m_model;
    TextRowDelegate* m_delegate;
    QPersistentModelIndex m_pressed;
};

} // namespace tessarine::strip
