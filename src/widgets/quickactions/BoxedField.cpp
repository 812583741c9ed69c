/*
 * Wraps a text field in a frame and paints the rounded background behind it. The colour is looked
 * up on each paint, so a palette change shows at the next repaint; the opacity runs from 0 to 1.
 */
#include "widgets/quickactions/BoxedField.h"

#include "widgets/quickactions/ResignableTextField.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace tessarine::widgets::quickactions {

BoxedField::BoxedField(ResignableTextField* field, qreal fillOpacity, bool useTextColour, QWidget* parent)
    : QFrame(parent), m_opacity(fillOpacity), m_useTextColour(useTextColour)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    // The box owns the field from here on and deletes it with itself.
    field->setParent(this);
    layout->addWidget(field);
}

void BoxedField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = palette().color(m_useTextColour ? QPalette::WindowText : QPalette::Base);
    fill.setAlphaF(m_opacity);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(path, fill);
}

} // namespace tessarine::widgets::quickactions

#include "moc_BoxedField.cpp"
