/*
 * Paints a line one pixel high that widens with its layout. The colour is worked out from the
 * palette at each paint, so nothing has to be stored or refreshed when the palette changes.
 */
#include "widgets/team/JiraDivider.h"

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

JiraDivider::JiraDivider(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void JiraDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), jiraTextColor(palette(), JiraTextColor::tertiary));
}

} // namespace tessarine::widgets::team
