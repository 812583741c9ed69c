#pragma once

#include "strip/HoverKeptView.h"
#include "strip/KeyedListModel.h"
#include "widgets/quickactions/QuickActionRecords.h"

#include <QListView>
#include <QPersistentModelIndex>
#include <QPixmap>

#include <functional>
#include <optional>

namespace tessarine::widgets::quickactions {

// An action's symbol as a picture of `side` pixels. A name the symbol table lacks draws as the theme
// icon of that name, else as the generic action symbol ("bolt.fill"): a button never shows blank.
// Nothing while a worker draws the symbol (platform::SymbolRenderings tells when it is drawn).
std::optional<QPixmap> quickActionSymbol(const QString& name, int side, const QColor& color, qreal devicePixelRatio);
// `show` gets quickActionSymbol for `target`: a clear stand-in of its size until it is drawn (as
// platform::SymbolRenderings::showWhenDrawn; `slot` tells apart the items of one list box).
void showQuickActionSymbol(QObject* target, const QString& name, int side, const QColor& color, qreal devicePixelRatio,
                           std::function<void(const QPixmap&)> show, quintptr slot = 0);

// The popover's actions, however many an application has, as rows of one list kept in step by
// difference: each its symbol, its title, and what it does in small secondary text, on a faint rounded
// background. A click runs the action; the list scrolls within the popover.
class QuickActionPopoverRows : public strip::HoverKeptView<QListView> {
    Q_OBJECT
public:
    explicit QuickActionPopoverRows(QWidget* parent = nullptr);

    void setShortcuts(const QList<QuickActionShortcut>& shortcuts);
    const QList<QuickActionShortcut>& shortcuts() const { return m_model->items(); }
    int count() const { return int(shortcuts().size()); }
    // Where a row is, in the viewport's coordinates; empty for a row out of range.
    QRect rowRect(int row) const;
    // The detail of a row as drawn at the list's width, cut with an ellipsis when the row is too narrow
    // for it, and where it is drawn.
    QString shownDetailText(int row) const;
    QRect detailRect(int row) const;

    std::function<void(const QuickActionShortcut&)> onRun;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    friend class QuickActionRowDelegate;

    strip::KeyedListModel<QuickActionShortcut>* m_model;
    QPersistentModelIndex m_pressed;
};

} // namespace tessarine::widgets::quickactions
