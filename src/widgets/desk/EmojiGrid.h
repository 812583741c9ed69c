#pragma once

#include "widgets/desk/EmojiCatalogue.h"

#include <QSet>
#include <QWidget>

#include <functional>

namespace tessarine::widgets::desk {

// A grid of emoji cells in ten columns; only the rows in view are drawn. A click picks the cell's emoji.
// A colour emoji's first drawing decodes its bitmap from the font, about 2 ms each: a gallery opening
// on sixty of them froze the GUI thread. Cells are drawn into pictures on a worker, kept for every grid
// of the program, and a cell whose picture is not ready yet stays empty for the moment it takes.
class EmojiGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 10;
    static constexpr int kCell = 28;
    static constexpr int kSpacing = 4;
    // The gallery's list: its width and the inset around the grid.
    static constexpr int kListWidth = 320;
    static constexpr int kInset = 8;

    explicit EmojiGrid(std::function<void(const QString&)> onSelect, QWidget* parent = nullptr);

    void setEntries(QList<EmojiWithName> entries);
    const QList<EmojiWithName>& entries() const { return m_entries; }
    // The cell of entry `index`, in this widget's coordinates.
    QRect cellRect(qsizetype index) const;
    // The entry under a point, or -1.
    qsizetype indexAt(const QPoint& point) const;
    int rowCount() const;
    // Cells in view whose picture is being drawn on a worker.
    int cellsInPreparation() const { return int(m_preparing.size()); }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    qreal columnWidth() const;
    void prepareCells(const QStringList& ids, const QFont& font, const QColor& ink, qreal ratio);

    std::function<void(const QString&)> m_onSelect;
    QList<EmojiWithName> m_entries;
    QSet<QString> m_preparing;
};

} // namespace tessarine::widgets::desk
