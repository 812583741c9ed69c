/*
 * Turns clicks on the arrow into calls on the manager and shows the manager's state in the
 * button's look. Whether the issue is busy is not stored here but asked of the manager, whose two
 * change signals lead to refresh. The popover follows a flag that updatePopover hands to the
 * anchor. setUpButton has to run before the issue key is changed or the popover is shown, because
 * it makes the button and the anchor they use.
 */
#include "widgets/team/JiraForwardControlBase.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/PlainText.h"
#include "strip/PopoverAnchor.h"
#include "strip/RightClickOverlay.h"
#include "widgets/team/JiraForwardTransitionsPopoverContent.h"
#include "widgets/team/JiraManager.h"
#include "widgets/team/JiraPlainButton.h"
#include "widgets/team/JiraTaskListPopoverContent.h"
#include "widgets/team/JiraViewStyle.h"

#include <QEvent>
#include <QHBoxLayout>

namespace tessarine::widgets::team {

JiraForwardControlBase::JiraForwardControlBase(JiraManager& manager, const QString& issueKey, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_issueKey(issueKey)
{
    setObjectName(QStringLiteral("jiraForwardControl"));
}

void JiraForwardControlBase::setUpButton(const QString& helpText, int iconSize, int frame)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_button = new JiraPlainButton(this);
    m_button->setObjectName(QStringLiteral("jiraForwardButton"));
    m_button->setToolTip(platform::plainToolTip(helpText));
    m_button->setIconSize(QSize(iconSize, iconSize));
    m_button->setFixedSize(frame, frame);
    layout->addWidget(m_button);
    setFixedSize(frame, frame);
    m_anchor = new strip::PopoverAnchor(m_button, jiraPopoverOptions());

    // Keyboard activation moves forward as a left click does.
    connect(m_button, &QAbstractButton::clicked, this, &JiraForwardControlBase::moveForward);
    strip::overlayRightClickHandler(
        this, [this] { showTransitions(); }, [this] { moveForward(); });

    connect(&m_manager, &JiraManager::movingIssueKeysChanged, this, &JiraForwardControlBase::refresh);
    connect(&m_manager, &JiraManager::loadingTransitionKeysChanged, this, &JiraForwardControlBase::refresh);
    refresh();
}

// A palette change can arrive before setUpButton has made the button, hence the null check.
void JiraForwardControlBase::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The arrow takes the text colour of wherever it sits (light on the dark strip).
    if (event->type() == QEvent::PaletteChange && m_button)
        refresh();
}

void JiraForwardControlBase::setIssueKey(const QString& issueKey)
{
    if (issueKey == m_issueKey)
        return;
    m_issueKey = issueKey;
    // An open list belongs to the old issue, so it is closed rather than left offering that
    // issue's transitions.
    m_showTransitionsPopover = false;
    updatePopover();
    refresh();
}

bool JiraForwardControlBase::isBusy() const
{
    return m_manager.movingIssueKeys().contains(m_issueKey) || m_manager.loadingTransitionKeys().contains(m_issueKey);
}

void JiraForwardControlBase::refresh()
{
    const bool busy = isBusy();
    m_button->setEnabled(!busy);
    QColor color = palette().color(QPalette::WindowText);
    if (busy)
        color.setAlphaF(0.35f);
    const int side = m_button->iconSize().width();
    platform::setSymbolIcon(m_button, QStringLiteral("arrow.forward.circle.fill"), side, color, devicePixelRatioF());
}

void JiraForwardControlBase::moveForward()
{
    // Disabling the button covers only its own clicked signal. The right-click overlay and outside
    // callers come straight here, so the state is asked again.
    if (isBusy())
        return;
    m_manager.moveForward(m_issueKey);
}

void JiraForwardControlBase::showTransitions()
{
    m_showTransitionsPopover = true;
    updatePopover();
}

void JiraForwardControlBase::updatePopover()
{
    // The content copies dismiss into the callback of a running move, which may end after this
    // control is gone, so it holds a guarded pointer instead of this.
    QPointer<JiraForwardControlBase> self(this);
    auto dismiss = [self] {
        if (!self)
            return;
        self->m_showTransitionsPopover = false;
        self->updatePopover();
    };
    m_anchor->setForceDark(isOnDarkBackground(this));
    // The first function only clears the flag, while dismiss clears it and then runs updatePopover
    // again to pass the new state to the anchor. The content is built from the issue key held at
    // the time the last function runs.
    m_anchor->updatePopover(
        m_showTransitionsPopover,
        [self] {
            if (self)
                self->m_showTransitionsPopover = false;
        },
        [this, dismiss] { return new JiraForwardTransitionsPopoverContent(m_issueKey, m_manager, dismiss); });
}

} // namespace tessarine::widgets::team

#include "moc_JiraForwardControlBase.cpp"
