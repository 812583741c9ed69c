/*
 * Builds the contents of the Jira popovers from the manager's current state: the open tasks by
 * project and status, and the moves offered for one issue. Both contents keep a fixed title and
 * swap what is below it in rebuild(), which runs in the constructor and again on the manager's
 * change signals. A click acts through the manager or the stored selection, and the dismiss
 * callback handed in by the owner asks for the popover to close. The label button and the scroll
 * area report sizes taken from their content, so the popover can be fitted around them.
 */
#include "widgets/team/JiraPopovers.h"

#include "settings/WidgetSettingsStore.h"
#include "widgets/team/JiraBoardRules.h"
#include "widgets/team/JiraManager.h"
#include "widgets/team/JiraSettings.h"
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

constexpr int kColumnMinWidth = 156;
constexpr int kColumnMaxWidth = 220;
// The 12 are the label button's left and right margins of 6 each, which leaves 208 for the text in
// a column of full width. Change them together with the margins in JiraLabelButton.
constexpr int kTaskButtonTextWidth = kColumnMaxWidth - 12;
constexpr int kRowButtonTextWidth = 260;

QPushButton* makeSmallButton(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setFont(jiraFont(JiraTextStyle::caption));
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
    // A starting value: JiraMenuBarView sets it from its own background each time before it
    // updates the popover.
    options.forceDark = false;
    options.refreshInPlace = false;
    options.fitToContent = strip::PopoverSizeRange{QSize(280, 56), QSize(620, 520)};
    return options;
}

// ---- Small pieces -------------------------------------------------------------------------------

JiraLabelButton::JiraLabelButton(const QString& text, const QFont& font, int textWidth, int maxLines, QWidget* parent)
    : QPushButton(parent), m_label(new QLabel(this))
{
    // Issue summaries come from outside the program, so anything in them that looks like markup is
    // shown as typed.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(font);
    // The text is fitted to textWidth once, here. The label's own word wrap stays off, so a later
    // resize does not wrap it anew.
    m_label->setText(jiraWrappedLines(text, font, textWidth, maxLines));
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Presses and hovering pass through to the button, which makes the words part of its click
    // area.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label->setForegroundRole(QPalette::ButtonText);
    // The button's own text stays empty because the label draws the words. Without this name a
    // screen reader would find none, and it gets the full text even where the label's is
    // shortened.
    setAccessibleName(text);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 4, 6, 4);
    layout->addWidget(m_label, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString JiraLabelButton::labelText() const
{
    return m_label->text();
}

QSize JiraLabelButton::sizeHint() const
{
    // The base class knows nothing of the label, so the layout gives the width and the base only a
    // least height. A layout hint of 200×22 with a native height of 24 gives 200×24.
    return layout()->sizeHint().expandedTo(QSize(0, QPushButton::sizeHint().height()));
}

JiraFittingScrollArea::JiraFittingScrollArea(Qt::Orientation scrolls, QWidget* parent)
    : QScrollArea(parent), m_scrolls(scrolls)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setBackgroundRole(QPalette::Window);
    viewport()->setAutoFillBackground(false);
    // The bar across the scrolling direction is off, so content too large that way would be cut
    // with no bar to reach it. That is why sizeHint() asks for the content's full size in that
    // direction when scrolling vertically, and adds the bar's height when scrolling sideways.
    if (scrolls == Qt::Vertical) {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    } else {
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

// The caller's maximum size decides where scrolling starts, so it must be set for the area to stay
// small. With a maximum height of 360 and a bar of 15, content of 300×500 gives 315×360, while
// 300×200 stays as it is because no bar is needed.
QSize JiraFittingScrollArea::sizeHint() const
{
    if (!widget())
        return QSize(0, 0);
    const QSize content = widget()->sizeHint();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    if (m_scrolls == Qt::Vertical) {
        const bool scrolling = content.height() > maximumHeight();
        return QSize(content.width() + (scrolling ? bar : 0), std::min(content.height(), maximumHeight()));
    }
    // Room for the bar is kept whether or not it shows, so the height does not jump.
    return QSize(std::min(content.width(), maximumWidth()), content.height() + bar);
}

QSize JiraFittingScrollArea::minimumSizeHint() const
{
    const QSize hint = sizeHint();
    // The area may shrink to 40 along its scrolling direction but keeps its hint across it: a
    // vertical hint of 300×360 allows 300×40, and one of 300×24 stays at 24.
    return m_scrolls == Qt::Vertical ? QSize(hint.width(), std::min(hint.height(), 40)) : QSize(40, hint.height());
}

// ---- Task list ----------------------------------------------------------------------------------

JiraTaskKanbanColumnView::JiraTaskKanbanColumnView(const QString& statusName, const QList<JiraIssueItem>& issues,
                                                   std::function<void(const JiraIssueItem&)> onSelect, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("jiraTaskColumn"));
    setMinimumWidth(kColumnMinWidth);
    setMaximumWidth(kColumnMaxWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    QLabel* title = makeJiraLabel(statusName, JiraTextStyle::caption, JiraTextColor::secondary, this, QFont::DemiBold);
    title->setObjectName(QStringLiteral("jiraTaskColumnTitle"));
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    for (const JiraIssueItem& issue : issues) {
        auto* button = new JiraLabelButton(issue.key + QStringLiteral(" • ") + issue.summary, jiraFont(JiraTextStyle::caption),
                                           kTaskButtonTextWidth, 3, this);
        button->setObjectName(QStringLiteral("jiraTaskButton:") + issue.key);
        // The issue and the callback are copied into the connection, since the list passed in may
        // be gone by the time of the click. The callback is called unchecked and must not be
        // empty.
        connect(button, &QPushButton::clicked, this, [onSelect, issue] { onSelect(issue); });
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    layout->addStretch(1);
}

JiraTaskListPopoverContent::JiraTaskListPopoverContent(JiraManager& manager, settings::WidgetSettingsStore& store,
                                                       std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store), m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("jiraTaskListPopover"));
    setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    QLabel* title = makeJiraLabel(QStringLiteral("Tasks"), JiraTextStyle::subheadline, JiraTextColor::primary, this, QFont::DemiBold);
    layout->addWidget(title);
    // The title stays in the outer layout; rebuild() replaces the widgets in this inner one.
    m_body = new QVBoxLayout;
    m_body->setSpacing(10);
    layout->addLayout(m_body);
    rebuild();

    connect(&m_manager, &JiraManager::issuesChanged, this, &JiraTaskListPopoverContent::rebuild);
    connect(&m_manager, &JiraManager::isLoadingChanged, this, &JiraTaskListPopoverContent::rebuild);
    // The selected key decides which issue "Open in browser" opens, so a new selection needs new
    // buttons.
    jiraSettings::selectedIssueKey.onChange(m_store, this, [this] { rebuild(); });
}

void JiraTaskListPopoverContent::rebuild()
{
    // A click inside the old widgets can lead back here, as choosing a task changes the key this
    // listens to. Deleting at once could destroy the button while its signal is still being
    // handled, so deletion waits for the event loop. Hiding first takes the old widgets out of the
    // layout's reckoning until then.
    for (QWidget* old : {m_list, m_buttons}) {
        if (old) {
            old->hide();
            old->deleteLater();
        }
    }
    const QList<JiraIssueItem> active = m_manager.activeIssues();
    const QList<JiraProjectGroup> groups = jiraProjectGroups(active);
    // The loading notice is for a load with nothing to show yet. While a refresh runs over issues
    // already held, the list, or the notice that all are done, stays up.
    if (m_manager.isLoading() && active.isEmpty() && m_manager.issues().isEmpty()) {
        m_list = makeJiraLabel(QStringLiteral("Loading…"), JiraTextStyle::callout, JiraTextColor::secondary, this);
        m_list->setObjectName(QStringLiteral("jiraTaskListLoading"));
    } else if (!groups.isEmpty()) {
        auto* scroll = new JiraFittingScrollArea(Qt::Vertical, this);
        scroll->setObjectName(QStringLiteral("jiraTaskListScroll"));
        scroll->setMaximumHeight(360);
        auto* stack = new QWidget;
        auto* stackLayout = new QVBoxLayout(stack);
        stackLayout->setContentsMargins(0, 0, 0, 0);
        stackLayout->setSpacing(18);
        // The key is stored before the dismissal, which comes last because it may close the
        // popover this widget lives in.
        auto select = [this](const JiraIssueItem& issue) {
            jiraSettings::selectedIssueKey.set(m_store, issue.key);
            if (m_onDismiss)
                m_onDismiss();
        };
        for (const JiraProjectGroup& group : groups) {
            auto* groupBox = new QWidget(stack);
            groupBox->setObjectName(QStringLiteral("jiraProjectGroup:") + group.projectKey);
            auto* groupLayout = new QVBoxLayout(groupBox);
            groupLayout->setContentsMargins(0, 0, 0, 0);
            groupLayout->setSpacing(10);
            QLabel* key = makeJiraLabel(group.projectKey, JiraTextStyle::headline, JiraTextColor::primary, groupBox);
            key->setObjectName(QStringLiteral("jiraProjectKey"));
            groupLayout->addWidget(key);
            // Each project's columns scroll sideways on their own, inside the one vertical scroll
            // area.
            auto* row = new JiraFittingScrollArea(Qt::Horizontal, groupBox);
            auto* columns = new QWidget;
            auto* columnsLayout = new QHBoxLayout(columns);
            columnsLayout->setContentsMargins(0, 0, 0, 4);
            columnsLayout->setSpacing(10);
            for (const JiraStatusColumn& column : group.columns)
                columnsLayout->addWidget(new JiraTaskKanbanColumnView(column.statusName, column.issues, select, columns), 0, Qt::AlignTop);
            columnsLayout->addStretch(1);
            row->setWidget(columns);
            groupLayout->addWidget(row);
            stackLayout->addWidget(groupBox);
        }
        // The stack has no parent until here, where the scroll area takes ownership. It is filled
        // first, so the area has a finished layout to measure.
        scroll->setWidget(stack);
        m_list = scroll;
    } else if (!m_manager.issues().isEmpty()) {
        m_list = makeWrappedNotice(QStringLiteral("No open issues — completed (Done) tasks are hidden."),
                                   QStringLiteral("jiraTaskListAllDone"), this);
    } else {
        m_list = makeWrappedNotice(QStringLiteral("No issues"), QStringLiteral("jiraTaskListEmpty"), this);
    }
    m_body->addWidget(m_list);

    // Built whatever the list shows, so Refresh is also there while loading and when there are no
    // issues.
    m_buttons = new QWidget(this);
    auto* below = new QVBoxLayout(m_buttons);
    below->setContentsMargins(0, 0, 0, 0);
    below->setSpacing(10);
    below->addWidget(new JiraDivider(m_buttons));
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The stored selection wins, even if that issue is not among the active ones; otherwise the
    // first active issue is used. With neither, the button is left out.
    std::optional<QString> openKey = jiraSettings::selectedIssueKey.get(m_store);
    if (!openKey && !active.isEmpty())
        openKey = active.first().key;
    if (openKey) {
        QPushButton* open = makeSmallButton(QStringLiteral("Open in browser"), QStringLiteral("jiraOpenInBrowser"), m_buttons);
        connect(open, &QPushButton::clicked, this, [this, key = *openKey] {
            m_manager.openJiraIssue(key);
            if (m_onDismiss)
                m_onDismiss();
        });
        row->addWidget(open);
    }
    QPushButton* refresh = makeSmallButton(QStringLiteral("Refresh"), QStringLiteral("jiraRefresh"), m_buttons);
    // The handler holds the manager and not this widget. It leaves the popover open, and the
    // manager's signals bring the new list in.
    connect(refresh, &QPushButton::clicked, &m_manager, [manager = &m_manager] { manager->refreshJira(); });
    row->addWidget(refresh);
    row->addStretch(1);
    below->addLayout(row);
    m_body->addWidget(m_buttons);
}

// ---- Destinations -------------------------------------------------------------------------------

JiraForwardTransitionsPopoverContent::JiraForwardTransitionsPopoverContent(const QString& issueKey, JiraManager& manager,
                                                                           std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), m_issueKey(issueKey), m_manager(manager), m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("jiraTransitionsPopover"));
    setMinimumWidth(212);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(12, 12, 12, 12);
    m_layout->setSpacing(8);
    // The widget's smallest and largest sizes both follow the layout, so it grows or shrinks when
    // rebuild() swaps in a body of another size.
    m_layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_layout->addWidget(makeJiraLabel(QStringLiteral("Move to…"), JiraTextStyle::subheadline, JiraTextColor::primary, this, QFont::DemiBold));
    rebuild();
    connect(&m_manager, &JiraManager::transitionsByIssueChanged, this, &JiraForwardTransitionsPopoverContent::rebuild);
    connect(&m_manager, &JiraManager::loadingTransitionKeysChanged, this, &JiraForwardTransitionsPopoverContent::rebuild);
    // The rows name the issue's current status, so a change to the issues can make their text out
    // of date.
    connect(&m_manager, &JiraManager::issuesChanged, this, &JiraForwardTransitionsPopoverContent::rebuild);
}

void JiraForwardTransitionsPopoverContent::rebuild()
{
    // The load button and the rows start work in the manager whose signals lead back here, so the
    // old body may still be handling its click. It is hidden now and deleted from the event loop.
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
    }
    // An issue with no entry and one with an empty entry both give an empty list here, and both
    // end at the load button unless a load is running.
    const QList<JiraTransitionItem> stored = m_manager.transitionsByIssue().value(m_issueKey);
    // Checked before the stored moves, so a load in progress shows its notice even if an earlier
    // result is still held.
    if (m_manager.loadingTransitionKeys().contains(m_issueKey)) {
        m_body = makeJiraLabel(QStringLiteral("Loading transitions…"), JiraTextStyle::callout, JiraTextColor::secondary, this);
        m_body->setObjectName(QStringLiteral("jiraTransitionsLoading"));
    } else if (!stored.isEmpty()) {
        const QList<JiraTransitionItem> forward = m_manager.forwardTransitions(m_issueKey);
        // Moves are known but none leads forward. This gets its own notice, as loading again would
        // be the wrong thing to offer.
        if (forward.isEmpty()) {
            m_body = makeJiraLabel(QStringLiteral("No transitions ahead from this status"), JiraTextStyle::callout,
                                   JiraTextColor::secondary, this);
            m_body->setObjectName(QStringLiteral("jiraNoTransitionsAhead"));
        } else {
            // The question mark stays if the issue is not in the manager's list.
            QString current = QStringLiteral("?");
            for (const JiraIssueItem& issue : m_manager.issues()) {
                if (issue.key == m_issueKey) {
                    current = issue.statusName;
                    break;
                }
            }
            // Created without a parent, as either the scroll area or this widget takes it over
            // below, depending on the number of rows.
            auto* rows = new QWidget;
            rows->setObjectName(QStringLiteral("jiraTransitionRows"));
            auto* rowsLayout = new QVBoxLayout(rows);
            rowsLayout->setContentsMargins(0, 0, 0, 0);
            rowsLayout->setSpacing(6);
            for (const JiraTransitionItem& transition : forward) {
                auto* row = new JiraLabelButton(transitionRouteLabel(current, transition), jiraFont(JiraTextStyle::body),
                                                kRowButtonTextWidth, 4, rows);
                row->setObjectName(QStringLiteral("jiraTransitionRow:") + transition.transitionId);
                connect(row, &QPushButton::clicked, this, [this, id = transition.transitionId] {
                    // The popover stays while the move runs and closes when it has ended, either way.
                    QPointer<JiraForwardTransitionsPopoverContent> self(this);
                    // The copy keeps the callback alive while it runs, even if closing the popover
                    // destroys this widget and its member. If the popover has gone before the move
                    // ends, the guard is null and nothing is dismissed, so an old move cannot
                    // close a popover opened since.
                    auto dismiss = m_onDismiss;
                    m_manager.applyTransition(m_issueKey, id, [self, dismiss] {
                        if (self && dismiss)
                            dismiss();
                    });
                });
                rowsLayout->addWidget(row);
            }
            // Up to six rows are shown in full; from the seventh on they scroll within a height of
            // 220.
            if (forward.size() >= 7) {
                auto* scroll = new JiraFittingScrollArea(Qt::Vertical, this);
                scroll->setObjectName(QStringLiteral("jiraTransitionScroll"));
                scroll->setMaximumHeight(220);
                scroll->setWidget(rows);
                m_body = scroll;
            } else {
                rows->setParent(this);
                m_body = rows;
            }
        }
    } else {
        // Nothing is stored and nothing is loading, so the user starts the load. The manager's
        // signals then replace this button with the notice and later the rows.
        auto* load = new QPushButton(QStringLiteral("Load transitions"), this);
        load->setObjectName(QStringLiteral("jiraLoadTransitions"));
        load->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(load, &QPushButton::clicked, &m_manager, [manager = &m_manager, key = m_issueKey] { manager->loadTransitions(key); });
        m_body = load;
    }
    m_layout->addWidget(m_body);
}

} // namespace tessarine::widgets::team
