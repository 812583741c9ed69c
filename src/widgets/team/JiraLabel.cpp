/*
 * Keeps a label's own palette in step with a colour derived from its surroundings. Palette and
 * parent changes lead to applyColor, which sets a palette itself and so raises the same kind of
 * event; m_applying stops that from recursing.
 */
#include "widgets/team/JiraLabel.h"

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

JiraLabel::JiraLabel(JiraTextColor color, QWidget* parent) : QLabel(parent), m_color(color)
{
    applyColor();
}

void JiraLabel::setTextColor(JiraTextColor color)
{
    m_color = color;
    applyColor();
}

void JiraLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) && !m_applying)
        applyColor();
}

void JiraLabel::applyColor()
{
    // The colour derives from the text colour around the label, never from the label's own.
    const QPalette around = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    const QColor wanted = jiraTextColor(around, m_color);
    // A matching colour is not enough, as it may only be inherited. The role must also be set on
    // the label's own palette before the work can be skipped.
    if (palette().color(QPalette::WindowText) == wanted && palette().isBrushSet(QPalette::Active, QPalette::WindowText))
        return;
    m_applying = true;
    QPalette own = palette();
    own.setColor(QPalette::WindowText, wanted);
    own.setColor(QPalette::Text, wanted);
    setPalette(own);
    m_applying = false;
}

} // namespace tessarine::widgets::team

#include "moc_JiraLabel.cpp"
