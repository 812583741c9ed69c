#pragma once

#include <QFrame>

namespace tessarine::widgets::quickactions {

class ResignableTextField;

// A field on a rounded box of the base colour (so it reads in the light and the dark look), padded
// 8 by 4.
class BoxedField : public QFrame {
    Q_OBJECT
public:
    BoxedField(ResignableTextField* field, qreal fillOpacity, bool useTextColour, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_opacity;
    bool m_useTextColour;
};

} // namespace tessarine::widgets::quickactions
