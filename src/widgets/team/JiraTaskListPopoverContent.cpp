/*
 * Fills the task list popover: under a fixed title it shows either the open issues grouped by
 * project and status or a single notice, with a row of buttons below. Manager signals and a change
 * of the selected issue lead into rebuild(), which chooses the content; syncGroups() then hands
 * each project to a group box, and the box hands each status to a column view. Boxes and columns
 * are kept by key across refreshes, while notices and the button row are made anew. Picking an
 * issue stores its key and calls the dismiss callback when there is one.
 */
#include "widgets/team/JiraTaskListPopoverContent.h"

#include "settings/WidgetSettingsStore.h"
#include "widgets/team/JiraBoardRules.h"
#include "widgets/team/JiraDivider.h"
#include "widgets/team/JiraFittingScrollArea.h"
#include "widgets/team/JiraManager.h"
#include "widgets/team/JiraSettings.h"
#include "widgets/team/JiraTaskKanbanColumnView.h"
#include "widgets/team/JiraViewStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace tessarine::widgets::team {

namespace {

QPushButton* makeSmallButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setFont(jiraFont(JiraTextStyle::caption));
    // Fixed in both directions, so spare width in the row goes to the stretch after the buttons
    // and does not widen them.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// Messages that must keep their full height: they wrap and are never cut off.
QLabel* makeWrappedNotice(const QString& text, const QString& objectName, QWidget* parent)
{
    QLabel* label = makeJiraLabel(text, JiraTextStyle::callout, JiraTextColor::secondary, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    return label;
}

} // namespace

strip::PopoverAnchor::Options jiraPopoverOptions()
{
    strip::PopoverAnchor::Options options;
    options.forceDark = false;
    options.refreshInPlace = false;
    options.fitToContent = strip::PopoverSizeRange{QSize(280, 56), QSize(620, 520)};
    return options;
}

JiraTaskListPopoverContent::JiraTaskListPopoverContent(JiraManager& manager, settings::WidgetSettingsStore& store,
                                                       std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store), m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("jiraTaskListPopover"));
    // This is also the floor of sizeHint(), which expands the layout's hint to the minimum size: a
    // hint 240 wide becomes 320.
    setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    QLabel* title = makeJiraLabel(QStringLiteral("Tasks"), JiraTextStyle::subheadline, JiraTextColor::primary, this,
                                  QFont::DemiBold);
    layout->addWidget(title);
    // A layout of its own below the title, so rebuild() can insert at index 0 without counting the
    // title. It must exist before the first rebuild().
    m_body = new QVBoxLayout;
    m_body->setSpacing(10);
    layout->addLayout(m_body);
    rebuild();

    // The signals are not merged here: each one runs a whole rebuild, so rebuild() has to stand
    // being run several times in a row.
    connect(&m_manager, &JiraManager::issuesChanged, this, &JiraTaskListPopoverContent::rebuild);
    connect(&m_manager, &JiraManager::isLoadingChanged, this, &JiraTaskListPopoverContent::rebuild);
    connect(&m_manager, &JiraManager::lastErrorChanged, this, &JiraTaskListPopoverContent::rebuild);
    jiraSettings::selectedIssueKey.onChange(m_store, this, [this] { rebuild(); });
}

void JiraTaskListPopoverContent::rebuild()
{
    // The old row is hidden at once because it stays a child until the event loop deletes it.
    // Deleting it directly could destroy a button that is still handling the click that led here.
    if (m_buttons) {
        m_buttons->hide();
        m_buttons->deleteLater();
    }
    const QList<JiraIssueItem> active = m_manager.activeIssues();
    const QList<JiraProjectGroup> groups = jiraProjectGroups(active);
    // "Loading…" stands only for having nothing at all. A refresh over loaded issues keeps their
    // list, and one over issues that are all done keeps the "all done" notice.
    const bool loading = m_manager.isLoading() && active.isEmpty() && m_manager.issues().isEmpty();
    // The issues' list stays while it has issues to show: a refresh keeps the buttons of the issues
    // it brings again, and only a notice in its place is made anew.
    if (loading || groups.isEmpty() || !m_groupStack) {
        if (m_list) {
            m_list->hide();
            m_list->deleteLater();
        }
        // A null m_groupStack means that m_list is a notice or absent, so the next rebuild with
        // groups builds a new scroll area.
        m_list = nullptr;
        m_groupStack = nullptr;
        // The group boxes live inside the list just given up for deletion. The keyed set has to
        // forget them too, or a later sync would count them as still there.
        m_groups.clear(nullptr);
    }
    // The order of the cases matters: groups win over an error, so a failed refresh that leaves
    // issues in place still shows them, and the error text appears only when no issue is loaded.
    if (loading) {
        m_list = makeJiraLabel(QStringLiteral("Loading…"), JiraTextStyle::callout, JiraTextColor::secondary, this);
        m_list->setObjectName(QStringLiteral("jiraTaskListLoading"));
    } else if (!groups.isEmpty()) {
        if (!m_groupStack) {
            auto* scroll = new JiraFittingScrollArea(Qt::Vertical, this);
            scroll->setObjectName(QStringLiteral("jiraTaskListScroll"));
            scroll->setMaximumHeight(360);
            // Made without a parent because setWidget() takes ownership. Its layout is installed
            // before that call.
            auto* stack = new QWidget;
            m_groupStack = new QVBoxLayout(stack);
            m_groupStack->setContentsMargins(0, 0, 0, 0);
            m_groupStack->setSpacing(18);
            scroll->setWidget(stack);
            m_list = scroll;
        }
        syncGroups(groups.mid(0, JiraManager::kMaxListedItems));
    } else if (!m_manager.issues().isEmpty()) {
        m_list = makeWrappedNotice(QStringLiteral("No open issues — completed (Done) tasks are hidden."),
                                   QStringLiteral("jiraTaskListAllDone"), this);
    } else if (const std::optional<QString> error = m_manager.lastError()) {
        // A failed refresh empties the list: saying "No issues" then would hide why.
        QLabel* notice = makeJiraLabel(*error, JiraTextStyle::callout, JiraTextColor::error, this);
        notice->setObjectName(QStringLiteral("jiraTaskListError"));
        notice->setWordWrap(true);
        m_list = notice;
    } else {
        m_list = makeWrappedNotice(QStringLiteral("No issues"), QStringLiteral("jiraTaskListEmpty"), this);
    }
    // A kept list is already in the body and must not be inserted twice. A new one goes to the
    // top, above the button row.
    if (m_body->indexOf(m_list) < 0)
        m_body->insertWidget(0, m_list);

    m_buttons = new QWidget(this);
    auto* below = new QVBoxLayout(m_buttons);
    below->setContentsMargins(0, 0, 0, 0);
    below->setSpacing(10);
    below->addWidget(new JiraDivider(m_buttons));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    std::optional<QString> openKey = jiraSettings::selectedIssueKey.get(m_store);
    // The stored selection is used as it is, without checking that it is among the active issues.
    // Without one, the first active issue is opened; with neither, the button is left out.
    if (!openKey && !active.isEmpty())
        openKey = active.first().key;
    if (openKey) {
        QPushButton* open =
            makeSmallButton(QStringLiteral("Open in browser"), QStringLiteral("jiraOpenInBrowser"), m_buttons);
        // The key is copied into the handler because openKey ends with this call, while the button
        // lives until the next rebuild.
        connect(open, &QPushButton::clicked, this, [this, key = *openKey] {
            m_manager.openJiraIssue(key);
            if (m_onDismiss)
                m_onDismiss();
        });
        row->addWidget(open);
    }
    QPushButton* refresh = makeSmallButton(QStringLiteral("Refresh"), QStringLiteral("jiraRefresh"), m_buttons);
    connect(refresh, &QPushButton::clicked, &m_manager, [manager = &m_manager] { manager->refreshJira(); });
    row->addWidget(refresh);
    row->addStretch(1);
    below->addLayout(row);
    m_body->addWidget(m_buttons);
}

JiraTaskProjectGroup::JiraTaskProjectGroup(QWidget* parent) : QWidget(parent)
{
    auto* groupLayout = new QVBoxLayout(this);
    groupLayout->setContentsMargins(0, 0, 0, 0);
    groupLayout->setSpacing(10);
    m_key = makeJiraLabel(QString(), JiraTextStyle::headline, JiraTextColor::primary, this);
    m_key->setObjectName(QStringLiteral("jiraProjectKey"));
    groupLayout->addWidget(m_key);
    auto* row = new JiraFittingScrollArea(Qt::Horizontal, this);
    auto* columns = new QWidget;
    m_columnRow = new QHBoxLayout(columns);
    m_columnRow->setContentsMargins(0, 0, 0, 4);
    m_columnRow->setSpacing(10);
    // The stretch stays last, since columns are synced from index 0 in front of it. It takes the
    // spare width and keeps the columns to the left.
    m_columnRow->addStretch(1);
    row->setWidget(columns);
    groupLayout->addWidget(row);
    m_scroll = row;
    m_columns.setAlignment(Qt::AlignTop);
}

void JiraTaskProjectGroup::setGroup(const JiraProjectGroup& group,
                                    const std::function<void(const JiraIssueItem&)>& onSelect)
{
    setObjectName(QStringLiteral("jiraProjectGroup:") + group.projectKey);
    m_key->setText(group.projectKey);
    const QList<JiraStatusColumn> columns = group.columns.mid(0, JiraManager::kMaxListedItems);
    QStringList statuses;
    for (const JiraStatusColumn& column : columns)
        statuses.append(column.statusName);
    QWidget* row = m_columnRow->parentWidget();
    // The maker runs for new statuses only, so a kept column goes on using the onSelect it was
    // built with. New columns start empty and get their issues in the loop below, the same way as
    // kept ones.
    m_columns.sync(m_columnRow, 0, statuses, [&](int index) {
        return new JiraTaskKanbanColumnView(columns.at(index).statusName, {}, onSelect, row);
    });
    // The loop pairs views and columns by index, so it relies on widgets() following the order of
    // the statuses passed to sync().
    const QList<JiraTaskKanbanColumnView*> views = m_columns.widgets();
    for (qsizetype i = 0; i < views.size(); ++i)
        views.at(i)->setIssues(columns.at(i).issues);
    // A scroll area's content is no part of the layout around it: the size it asks for is asked again.
    m_scroll->updateGeometry();
}

void JiraTaskListPopoverContent::syncGroups(const QList<JiraProjectGroup>& groups)
{
    // Needs the scroll area that rebuild() has just made or kept: m_groupStack must not be null
    // here.
    QWidget* stack = m_groupStack->parentWidget();
    QStringList projects;
    for (const JiraProjectGroup& group : groups)
        projects.append(group.projectKey);
    m_groups.sync(m_groupStack, 0, projects, [stack](int) { return new JiraTaskProjectGroup(stack); });
    // Storing the key also triggers rebuild() through the onChange subscription. The dismiss
    // callback comes last, once the choice is stored.
    auto select = [this](const JiraIssueItem& issue) {
        jiraSettings::selectedIssueKey.set(m_store, issue.key);
        if (m_onDismiss)
            m_onDismiss();
    };
    const QList<JiraTaskProjectGroup*> boxes = m_groups.widgets();
    for (qsizetype i = 0; i < boxes.size(); ++i)
        boxes.at(i)->setGroup(groups.at(i), select);
    // The boxes may have grown or shrunk inside the outer scroll area, so its own size must be
    // asked for again, as setGroup() does for the inner one.
    m_list->updateGeometry();
}

} // namespace tessarine::widgets::team

#include "moc_JiraTaskListPopoverContent.cpp"
