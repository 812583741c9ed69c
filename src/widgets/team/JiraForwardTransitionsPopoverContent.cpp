/*
 * Shows one of four bodies under a fixed heading: a loading text, a load button, a note that
 * nothing lies ahead, or the rows of transitions. rebuild chooses from the manager's state and
 * runs again on three of its signals, replacing the whole body each time. For rows it first fills
 * m_forward and m_current, which makeRows and makeRow read. A clicked row applies its transition
 * through the manager and calls the dismiss function when the manager reports the end.
 */
#include "widgets/team/JiraForwardTransitionsPopoverContent.h"

#include "settings/WidgetSettingsStore.h"
#include "strip/LazyStrip.h"
#include "widgets/team/JiraBoardRules.h"
#include "widgets/team/JiraLabelButton.h"
#include "widgets/team/JiraManager.h"
#include "widgets/team/JiraSettings.h"
#include "widgets/team/JiraViewStyle.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace tessarine::widgets::team {

namespace {

constexpr int kRowButtonTextWidth = 260;
constexpr int kRowLines = 4;
constexpr int kRowSpacing = 6;
// A longer list scrolls, and only the rows in view are made, however many the service answers.
constexpr int kScrollingHeight = 220;

// A transition's place in the run of rows: transition ids are the service's own short texts.
QUuid rowKey(const QString& transitionId)
{
    // A version 5 UUID is computed from the text alone, so the same id gives the same key after
    // every rebuild and no table of keys is needed.
    return QUuid::createUuidV5(QUuid(), transitionId);
}

} // namespace

JiraForwardTransitionsPopoverContent::JiraForwardTransitionsPopoverContent(const QString& issueKey,
                                                                           JiraManager& manager,
                                                                           std::function<void()> onDismiss,
                                                                           QWidget* parent)
    : QWidget(parent), m_issueKey(issueKey), m_manager(manager), m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("jiraTransitionsPopover"));
    setMinimumWidth(212);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(12, 12, 12, 12);
    m_layout->setSpacing(8);
    // The layout's limits become the widget's own, so the popover's size can follow when rebuild
    // swaps a small body for a larger one.
    m_layout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    m_layout->addWidget(makeJiraLabel(QStringLiteral("Move to…"), JiraTextStyle::subheadline, JiraTextColor::primary,
                                      this, QFont::DemiBold));
    rebuild();
    connect(&m_manager, &JiraManager::transitionsByIssueChanged, this, &JiraForwardTransitionsPopoverContent::rebuild);
    connect(&m_manager, &JiraManager::loadingTransitionKeysChanged, this,
            &JiraForwardTransitionsPopoverContent::rebuild);
    connect(&m_manager, &JiraManager::issuesChanged, this, &JiraForwardTransitionsPopoverContent::rebuild);
}

// Defined here because the header only declares LazyStrip, and the unique_ptr needs the full type
// to delete it.
JiraForwardTransitionsPopoverContent::~JiraForwardTransitionsPopoverContent() = default;

// This can run while a button in the old body is still handling its click, so that body is hidden
// at once but deleted only later, from the event loop.
void JiraForwardTransitionsPopoverContent::rebuild()
{
    if (m_body) {
        m_body->hide();
        m_body->deleteLater();
        m_body = nullptr;
    }
    // The run goes with the area it stood in.
    m_rows.reset();
    const QList<JiraTransitionItem> stored = m_manager.transitionsByIssue().value(m_issueKey);
    // Loading is tested first, so its text shows even when an older list is stored. A stored empty
    // list and no list at all look alike here: both lead to the load button.
    if (m_manager.loadingTransitionKeys().contains(m_issueKey)) {
        m_body = makeJiraLabel(QStringLiteral("Loading transitions…"), JiraTextStyle::callout, JiraTextColor::secondary,
                               this);
        m_body->setObjectName(QStringLiteral("jiraTransitionsLoading"));
    } else if (!stored.isEmpty()) {
        const QList<JiraTransitionItem> forward = m_manager.forwardTransitions(m_issueKey);
        if (forward.isEmpty()) {
            m_body = makeJiraLabel(QStringLiteral("No transitions ahead from this status"), JiraTextStyle::callout,
                                   JiraTextColor::secondary, this);
            m_body->setObjectName(QStringLiteral("jiraNoTransitionsAhead"));
        } else {
            // The question mark stays when the manager no longer holds the issue; a row then reads
            // "? → Target".
            QString current = QStringLiteral("?");
            for (const JiraIssueItem& issue : m_manager.issues()) {
                if (issue.key == m_issueKey) {
                    current = issue.statusName;
                    break;
                }
            }
            // Replaced only after the old m_rows is gone, since its row function looks up
            // m_forward by index. Both must be set before makeRows, which measures the labels.
            m_forward = forward;
            m_current = current;
            m_body = makeRows();
        }
    } else {
        auto* load = new QPushButton(QStringLiteral("Load transitions"), this);
        load->setObjectName(QStringLiteral("jiraLoadTransitions"));
        load->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(load, &QPushButton::clicked, &m_manager,
                [manager = &m_manager, key = m_issueKey] { manager->loadTransitions(key); });
        m_body = load;
    }
    m_layout->addWidget(m_body);
}

JiraLabelButton* JiraForwardTransitionsPopoverContent::makeRow(const JiraTransitionItem& transition, QWidget* parent)
{
    auto* row = new JiraLabelButton(transitionRouteLabel(m_current, transition), jiraFont(JiraTextStyle::body),
                                    kRowButtonTextWidth, kRowLines, parent);
    // The id at the end of the name is how makeRows knows which transition an existing row shows.
    row->setObjectName(QStringLiteral("jiraTransitionRow:") + transition.transitionId);
    // The id is copied because m_forward may be replaced before the click.
    connect(row, &QPushButton::clicked, this, [this, id = transition.transitionId] {
        // The popover stays while the move runs and closes when it has ended, either way.
        QPointer<JiraForwardTransitionsPopoverContent> self(this);
        // Copied so that the callback does not read a member of a widget that may be gone by then.
        // If it is gone, dismiss is skipped, so a late end cannot close a popover opened since.
        auto dismiss = m_onDismiss;
        m_manager.applyTransition(m_issueKey, id, [self, dismiss] {
            if (self && dismiss)
                dismiss();
        });
    });
    return row;
}

QWidget* JiraForwardTransitionsPopoverContent::makeRows()
{
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("jiraTransitionScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setBackgroundRole(QPalette::Window);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Every row is as tall as the one whose label wraps most, so rows stand at fixed steps; that one is
    // found by measuring, which is cheap beside making a widget per transition.
    const QFontMetrics metrics(jiraFont(JiraTextStyle::body));
    // front() needs a non-empty list, which rebuild has checked.
    const JiraTransitionItem* longest = &m_forward.front();
    int widest = -1;
    for (const JiraTransitionItem& transition : std::as_const(m_forward)) {
        if (const int width = metrics.horizontalAdvance(transitionRouteLabel(m_current, transition)); width > widest) {
            widest = width;
            longest = &transition;
        }
    }
    // A throwaway button gives the wrapped size, so row heights include its margins and line
    // limit. If it is 30 high, a new row starts every 36 pixels.
    const QSize row = JiraLabelButton(transitionRouteLabel(m_current, *longest), jiraFont(JiraTextStyle::body),
                                      kRowButtonTextWidth, kRowLines)
                          .sizeHint();
    m_rows = std::make_unique<strip::LazyStrip>(
        scroll, strip::LazyStrip::Geometry{Qt::Vertical, 0, row.height() + kRowSpacing, row.height(), 0},
        [this](qsizetype index, QWidget* existing) -> QWidget* {
            const JiraTransitionItem& transition = m_forward.at(index);
            // A row is reused only for the same transition. The colon matters: without it, id 1
            // would also match the row of id 11.
            if (existing && existing->objectName().endsWith(u':' + transition.transitionId))
                return existing;
            return makeRow(transition, m_rows->content());
        });
    m_rows->content()->setObjectName(QStringLiteral("jiraTransitionRows"));
    QList<QUuid> keys;
    keys.reserve(m_forward.size());
    for (const JiraTransitionItem& transition : std::as_const(m_forward))
        keys.append(rowKey(transition.transitionId));
    // The row function uses m_rows itself, so the keys are handed over only once that pointer has
    // been assigned.
    m_rows->setKeys(keys);
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // As wide as the popover, as the rows of a short list are.
    scroll->setMinimumWidth(row.width() + bar);
    // A run 108 long is shown whole; one of 400 is held at 220 and scrolls.
    scroll->setFixedHeight(std::min(m_rows->length(), kScrollingHeight));
    return scroll;
}

} // namespace tessarine::widgets::team

#include "moc_JiraForwardTransitionsPopoverContent.cpp"
