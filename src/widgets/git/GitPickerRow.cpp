/*
 * Draws a clickable row holding one name, with a tint and a check mark if it was created as
 * selected. The selected state is fixed at construction, so a changed selection needs a new row.
 */
#include "widgets/git/GitPickerRow.h"

#include "platform/symbols/SymbolMap.h"

#include <QPainter>

namespace tessarine::widgets::git {

GitPickerRow::GitPickerRow(const QString& title, bool selected, QWidget* parent)
    : QAbstractButton(parent)
    , m_selected(selected)
{
    setText(title);
    setToolTip(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize GitPickerRow::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The width ignores the title, so a long name is shortened in paintEvent instead of widening
    // the column.
    return QSize(120, metrics.height() + 8);
}

void GitPickerRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor text = palette().color(QPalette::WindowText);
    if (m_selected || isDown()) {
        QColor fill = text;
        // A press shows on selected rows too, since the pressed tint wins.
        fill.setAlphaF(isDown() ? 0.14f : 0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    const QRect inner = rect().adjusted(6, 4, -6, -4);
    int textWidth = inner.width();
    if (m_selected) {
        const int side = QFontMetrics(font()).height() - 2;
        QColor mark = text;
        mark.setAlphaF(0.6f);
        const QPixmap check = platform::symbolPixmap(QStringLiteral("checkmark"), side, mark, devicePixelRatioF());
        painter.drawPixmap(QRect(inner.right() - side, inner.center().y() - side / 2, side, side), check);
        // With a font 16 high the mark is 14 wide, so the name gives up 14 + 8 = 22 pixels.
        textWidth -= side + 8;
    }
    painter.setPen(text);
    painter.drawText(QRect(inner.left(), inner.top(), textWidth, inner.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font()).elidedText(this->text(), Qt::ElideMiddle, textWidth));
}

} // namespace tessarine::widgets::git
