/*
 * Draws a single line of styled text, resolving its tones against the palette at each paint, and
 * offers a helper that builds such a view as a label.
 */
#include "widgets/market/StyledTextView.h"

#include <QPainter>

namespace tessarine::widgets::market {

StyledTextView::StyledTextView(QWidget* parent) : QWidget(parent)
{
    // Clicks go through to the widget underneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StyledTextView::setStyledText(StyledText text)
{
    m_text = std::move(text);
    updateGeometry();
    update();
}

QSize StyledTextView::sizeHint() const
{
    return m_text.size();
}

QSize StyledTextView::minimumSizeHint() const
{
    // Width 0 lets a layout squeeze the view below its text; the height stays, as a line can lose
    // its end but not its top.
    return QSize(0, m_text.size().height());
}

void StyledTextView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QSize natural = m_text.size();
    // Centres the line: 14 pixels of text in a height of 20 start at 3.
    const double top = (height() - natural.height()) / 2.0;
    if (natural.width() <= width()) {
        m_text.paint(painter, QPointF(0, top), palette());
        return;
    }
    // Too narrow: cut the end rather than spill over the neighbours.
    painter.setClipRect(rect());
    m_text.paint(painter, QPointF(0, top), palette());
}

StyledTextView* styledLabel(const QString& text, const QFont& font, Tone tone, QWidget* parent)
{
    auto* view = new StyledTextView(parent);
    StyledText styled;
    styled.append(text, font, tone);
    view->setStyledText(styled);
    return view;
}

} // namespace tessarine::widgets::market

#include "moc_StyledTextView.cpp"
