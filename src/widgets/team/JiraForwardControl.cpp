#include "widgets/team/JiraForwardControl.h"

#include "widgets/team/JiraViewStyle.h"

#include <QFontMetrics>

namespace tessarine::widgets::team {

JiraForwardControl::JiraForwardControl(JiraManager& manager, const QString& issueKey, QWidget* parent)
    : JiraForwardControlBase(manager, issueKey, parent)
{
    // The body text's size, a little larger for the medium symbol scale.
    const int side = qRound(QFontMetrics(jiraFont(JiraTextStyle::body)).height() * 1.1);
    setUpButton(QStringLiteral("Move to next stage — Right-click for destinations ahead of current status"), side,
                side + 4);
}

} // namespace tessarine::widgets::team

#include "moc_JiraForwardControl.cpp"
