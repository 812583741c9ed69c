#pragma once

#include "widgets/desk/QuickCopyIconButton.h"

#include <QString>

namespace tessarine::strip {
class PopoverAnchor;
}

namespace tessarine::widgets::desk {

// One emoji of the strip, drawn as text at the strip's symbol size, with its own gallery anchor.
class EmojiIconButton : public QuickCopyIconButton {
    Q_OBJECT
public:
    EmojiIconButton(QString emoji, qreal pointSize, QWidget* parent = nullptr);

    QString emoji() const { return m_emoji; }
    void setPointSize(qreal size);
    strip::PopoverAnchor* anchor() const { return m_anchor; }

protected:
    void paintIcon(QPainter& painter, const QRectF& iconRect) override;

private:
    QString m_emoji;
    qreal m_pointSize;
    strip::PopoverAnchor* m_anchor;
};

} // namespace tessarine::widgets::desk
