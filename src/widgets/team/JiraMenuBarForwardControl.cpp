/*
 * Sizes the strip's forward arrow and leaves its behaviour to JiraForwardControlBase.
 */
#include "widgets/team/JiraMenuBarForwardControl.h"

#include <QtMath>

namespace tessarine::widgets::team {

JiraMenuBarForwardControl::JiraMenuBarForwardControl(JiraManager& manager, const QString& issueKey, double scale,
                                                     bool preview, QWidget* parent)
    : JiraForwardControlBase(manager, issueKey, parent)
{
    const double s = preview ? 1.0 : scale;
    const int frame = qRound(26 * s);
    // The margin of 6 does not scale: at 1.5 the frame is 39 and the arrow 33, while the preview
    // keeps 26 and 20.
    const int arrow = preview ? 20 : qRound(26 * s - 6);
    setUpButton(QStringLiteral("Next stage — Right-click for destinations ahead"), arrow, frame);
}

} // namespace tessarine::widgets::team

#include "moc_JiraMenuBarForwardControl.cpp"
