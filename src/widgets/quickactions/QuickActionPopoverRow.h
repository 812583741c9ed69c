#pragma once

#include "widgets/quickactions/QuickActionRecords.h"

#include <QAbstractButton>
#include <QPixmap>

class QLabel;

namespace tessarine::strip {
class ElidedLabel;
}

namespace tessarine::widgets::quickactions {

// An action's symbol as a picture of `side` pixels. A name the symbol table lacks draws as the theme
// icon of that name, else as the generic action symbol ("bolt.fill"): a button never shows blank.
QPixmap quickActionSymbol(const QString& name, int side, const QColor& color, qreal devicePixelRatio);

// One action in the popover: its symbol, its title, and what it does in small secondary text, on a
// faint rounded background. A click runs the action.
class QuickActionPopoverRow : public QAbstractButton {
    Q_OBJECT
public:
    QuickActionPopoverRow(const QuickActionShortcut& shortcut, QWidget* parent = nullptr);
    QString titleText() const;
    QString detailText() const;
    // The detail as drawn: cut with an ellipsis when the row is too narrow for it.
    QString shownDetailText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title = nullptr;
    strip::ElidedLabel* m_detail = nullptr;
};

} // namespace tessarine::widgets::quickactions
