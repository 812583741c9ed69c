#pragma once

#include "widgets/quickactions/QuickActionRecords.h"

#include <QAbstractButton>
#include <QPixmap>

class QLabel;

namespace tessarine::widgets::quickactions {

// An action's symbol as a picture of `side` pixels; a name the symbol table lacks draws nothing, so
// the button keeps its place and still works.
QPixmap quickActionSymbol(const QString& name, int side, const QColor& color, qreal devicePixelRatio);

// One action in the popover: its symbol, its title, and what it does in small secondary text, on a
// faint rounded background. A click runs the action.
class QuickActionPopoverRow : public QAbstractButton {
    Q_OBJECT
public:
    QuickActionPopoverRow(const QuickActionShortcut& shortcut, QWidget* parent = nullptr);
    QString titleText() const;
    QString detailText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
};

} // namespace tessarine::widgets::quickactions
