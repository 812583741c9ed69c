#pragma once

#include "widgets/team/JiraForwardControlBase.h"

namespace tessarine::widgets::team {

// The strip's arrow: sized by the strip's scale (20 in the configure window's preview).
class JiraMenuBarForwardControl : public JiraForwardControlBase {
    Q_OBJECT
public:
    JiraMenuBarForwardControl(JiraManager& manager, const QString& issueKey, double scale, bool preview,
                              QWidget* parent = nullptr);
};

} // namespace tessarine::widgets::team
