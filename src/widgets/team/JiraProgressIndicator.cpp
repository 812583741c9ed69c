/*
 * Draws a faint full ring with a stronger arc over it, both in the palette's text colour. The
 * timer advances the angle and asks for a repaint, and paintEvent draws whatever angle it finds.
 * Hiding the widget stops the timer but keeps the angle, so the arc resumes where it stood.
 */
#include "widgets/team/JiraProgressIndicator.h"

#include "widgets/team/JiraViewStyle.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>

namespace tessarine::widgets::team {

JiraProgressIndicator::JiraProgressIndicator(int diameter, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("jiraProgressIndicator"));
    setFixedSize(diameter, diameter);
    // One turn in 0.8 s.
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_angle = (m_angle + 18) % 360;
        update();
    });
}

void JiraProgressIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double pen = std::max(1.5, m_diameter / 8.0);
    // The stroke is centred on the outline, so an inset of one full pen width keeps its outer half
    // inside the widget.
    const QRectF box = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    QColor track = palette().color(QPalette::WindowText);
    track.setAlphaF(0.2f);
    painter.setPen(QPen(track, pen));
    painter.drawEllipse(box);
    QColor arc = palette().color(QPalette::WindowText);
    arc.setAlphaF(0.7f);
    painter.setPen(QPen(arc, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt measures arcs in sixteenths of a degree, counterclockwise, so the negated start turns
    // this 100 degree arc clockwise.
    painter.drawArc(box, -m_angle * 16, 100 * 16);
}

void JiraProgressIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer->start();
}

void JiraProgressIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer->stop();
}

} // namespace tessarine::widgets::team

#include "moc_JiraProgressIndicator.cpp"
