#pragma once

#include "widgets/team/JiraForwardControlBase.h"

namespace tessarine::widgets::team {

// A board card's arrow, at the text's size.
class JiraForwardControl : public JiraForwardControlBase {
    Q_OBJECT
public:
    JiraForwardControl(JiraManager& manager, const QString& issueKey, QWidget* parent = nullptr);
};

} // namespace tessarine::widgets::team
