/*
 * Shows the Jira board: a column per status with a card per issue, or a notice when the site is
 * not configured, is loading or has no open issues. The constructor builds the fixed parts once;
 * after that, signals go through scheduleRefresh() to refresh(), which shows the fitting part and
 * fills it. Signatures of what was last shown let a refresh leave unchanged widgets alone. A drag
 * holds refreshes back until it ends. While the view is on screen it also loads the transitions of
 * the first issues, one request after another, under a token that ends the run.
 */
#include "widgets/team/JiraWidgetView.h"

#include "platform/symbols/SymbolMap.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/team/JiraBoardCard.h"
#include "widgets/team/JiraBoardDropArea.h"
#include "widgets/team/JiraFittingScrollArea.h"
#include "widgets/team/JiraForwardControl.h"
#include "widgets/team/JiraProgressIndicator.h"
#include "widgets/team/JiraSettings.h"
#include "widgets/team/JiraTaskListPopoverContent.h"
#include "widgets/team/JiraViewStyle.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGraphicsOpacityEffect>
#include <QHideEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessarine::widgets::team {

namespace {

constexpr int kCardAreaMinWidth = 140;
constexpr int kCardAreaMaxWidth = kJiraCardAreaMaxWidth;
// Upper bound on the issues whose transitions are loaded ahead in one run, taken from the front of
// the active list.
constexpr int kPreloadLimit = 12;

QString plural(qint64 count, const QString& word, const QString& suffix)
{
    // Only a count of 1 goes without the suffix: 0 gives "0 open issues", 1 gives "1 open issue".
    return QString::number(count) + word + (count == 1 ? QString() : suffix);
}

QLabel* wrapped(QLabel* label)
{
    // Returns the label it was given, so a label can be made and wrapped in one expression.
    label->setWordWrap(true);
    return label;
}

} // namespace

JiraWidgetView::JiraWidgetView(JiraManager& manager, settings::WidgetSettingsStore& store, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store)
{
    setObjectName(QStringLiteral("jiraWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);

    QLabel* help = wrapped(makeJiraLabel(
        QStringLiteral(
            "Drag cards between columns, or use the forward arrow on a card to advance one stage; right-click the "
            "arrow for a popover listing allowed next stages. The strip shows the selected task with the same "
            "controls."),
        JiraTextStyle::caption2, JiraTextColor::secondary, this));
    help->setObjectName(QStringLiteral("jiraBoardHelp"));
    layout->addWidget(help);

    m_unconfigured = wrapped(makeJiraLabel(
        QStringLiteral(
            "Configure your Jira Cloud site, Atlassian account email, and API token under Settings → Configure "
            "Tessarine → Jira."),
        JiraTextStyle::caption, JiraTextColor::secondary, this));
    m_unconfigured->setObjectName(QStringLiteral("jiraBoardUnconfigured"));
    layout->addWidget(m_unconfigured);

    // Everything that needs a configured site lives under this one widget, so refresh() switches
    // it against the notice above with a single call each.
    m_configured = new QWidget(this);
    auto* configured = new QVBoxLayout(m_configured);
    configured->setContentsMargins(0, 0, 0, 0);
    configured->setSpacing(10);
    layout->addWidget(m_configured);

    auto* header = new QHBoxLayout;
    m_headerSpinner = new JiraProgressIndicator(14, m_configured);
    header->addWidget(m_headerSpinner);
    m_count = makeJiraLabel(QString(), JiraTextStyle::subheadline, JiraTextColor::primary, m_configured);
    m_count->setObjectName(QStringLiteral("jiraBoardCount"));
    header->addWidget(m_count);
    header->addStretch(1);
    m_refreshButton = new QPushButton(QStringLiteral("Refresh"), m_configured);
    m_refreshButton->setObjectName(QStringLiteral("jiraBoardRefresh"));
    connect(m_refreshButton, &QPushButton::clicked, &m_manager, [manager = &m_manager] { manager->refreshJira(); });
    header->addWidget(m_refreshButton);
    configured->addLayout(header);

    m_error = wrapped(makeJiraLabel(QString(), JiraTextStyle::caption, JiraTextColor::error, m_configured));
    m_error->setObjectName(QStringLiteral("jiraBoardError"));
    configured->addWidget(m_error);
    m_signedIn = makeJiraLabel(QString(), JiraTextStyle::caption2, JiraTextColor::tertiary, m_configured);
    m_signedIn->setObjectName(QStringLiteral("jiraBoardSignedIn"));
    configured->addWidget(m_signedIn);

    m_loading = new QWidget(m_configured);
    m_loading->setObjectName(QStringLiteral("jiraBoardLoading"));
    m_loading->setMinimumHeight(120);
    auto* loading = new QVBoxLayout(m_loading);
    loading->setAlignment(Qt::AlignCenter);
    loading->addWidget(new JiraProgressIndicator(22, m_loading), 0, Qt::AlignHCenter);
    loading->addWidget(
        makeJiraLabel(QStringLiteral("Loading issues…"), JiraTextStyle::caption, JiraTextColor::secondary, m_loading),
        0, Qt::AlignHCenter);
    configured->addWidget(m_loading);

    m_emptyState = new QWidget(m_configured);
    m_emptyState->setObjectName(QStringLiteral("jiraBoardEmpty"));
    // The layout is filled by rebuildEmptyState(), which replaces its lines but keeps the layout
    // itself.
    auto* empty = new QVBoxLayout(m_emptyState);
    empty->setContentsMargins(0, 0, 0, 0);
    empty->setSpacing(6);
    configured->addWidget(m_emptyState);

    // As tall as its columns need, within 200...360; wider boards scroll sideways.
    auto* board = new JiraFittingScrollArea(Qt::Horizontal, m_configured);
    board->setObjectName(QStringLiteral("jiraBoard"));
    // Height is capped at 360, so taller columns need a vertical bar of their own on this
    // sideways-scrolling area.
    board->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    board->setMinimumHeight(200);
    board->setMaximumHeight(360);
    board->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_board = board;
    configured->addWidget(board);
    layout->addStretch(1);

    // The braced list works because these signals share one member-pointer type. A signal with
    // other arguments has to be connected separately.
    for (auto signal : {&JiraManager::issuesChanged, &JiraManager::isLoadingChanged, &JiraManager::lastErrorChanged,
                        &JiraManager::myAccountLabelChanged, &JiraManager::lastSearchTotalChanged,
                        &JiraManager::movingIssueKeysChanged})
        connect(&m_manager, signal, this, &JiraWidgetView::scheduleRefresh);
    connect(&m_store, &settings::WidgetSettingsStore::jiraApiTokenChanged, this, &JiraWidgetView::scheduleRefresh);
    for (const auto* setting : {&jiraSettings::siteURL, &jiraSettings::email})
        setting->onChange(m_store, this, [this] { scheduleRefresh(); });
    // Called directly and not queued, so the right part is already chosen before the view is first
    // shown.
    refresh();
}

JiraWidgetView::~JiraWidgetView()
{
    // Cancelling the token ends the chain of requests, so a reply that arrives later does not
    // start the next one.
    stopPreload();
}

void JiraWidgetView::setDragging(bool dragging)
{
    m_dragging = dragging;
    // Makes up for a refresh that was held back during the drag. It is queued, so the cards are
    // not replaced while the code that ended the drag is still running.
    if (!dragging && m_refreshPending) {
        m_refreshPending = false;
        scheduleRefresh();
    }
}

void JiraWidgetView::scheduleRefresh()
{
    // Several signals in one turn end in one refresh: the first queues it and the others return
    // here.
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    // With this view as the timer's context, the call is dropped if the view is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before refresh() runs, so a signal raised during the refresh queues another one
        // and is not lost.
        m_refreshQueued = false;
        refresh();
    });
}

void JiraWidgetView::refresh()
{
    if (m_dragging) {
        // The dragged card stays until the drag ends.
        m_refreshPending = true;
        return;
    }
    const bool configured = m_manager.isConfigured();
    m_unconfigured->setVisible(!configured);
    m_configured->setVisible(configured);
    if (configured) {
        const bool loading = m_manager.isLoading();
        const QList<JiraIssueItem> active = m_manager.activeIssues();
        const auto error = m_manager.lastError();
        m_headerSpinner->setVisible(loading);
        m_count->setText(plural(active.size(), QStringLiteral(" open issue"), QStringLiteral("s")));
        m_refreshButton->setEnabled(!loading);
        m_error->setVisible(error.has_value());
        m_error->setText(error.value_or(QString()));
        const auto label = m_manager.myAccountLabel();
        // The account line gives way to an error, so the two do not show together.
        m_signedIn->setVisible(label.has_value() && !error.has_value());
        m_signedIn->setText(QStringLiteral("Signed in as ") + label.value_or(QString()));

        // Exactly one of the three parts is visible. Loading with nothing loaded shows the large
        // spinner; loading over existing issues keeps the board and shows only the header spinner.
        // An error with no active issues shows the board without columns, so the empty text does
        // not contradict the error line.
        const bool showLoading = loading && m_manager.issues().isEmpty();
        const bool showEmpty = !showLoading && active.isEmpty() && !error.has_value();
        m_loading->setVisible(showLoading);
        m_emptyState->setVisible(showEmpty);
        m_board->setVisible(!showLoading && !showEmpty);
        // Only the visible part is rebuilt. A hidden one keeps its old content until a refresh
        // shows it again.
        if (showEmpty)
            rebuildEmptyState();
        if (!showLoading && !showEmpty)
            rebuildBoard();
    }
    // Compares issue keys and their order, so a changed summary alone does not load the
    // transitions again.
    if (m_onScreen && activeKeysSignature() != m_preloadSignature)
        restartPreload();
}

void JiraWidgetView::rebuildEmptyState()
{
    const QList<JiraIssueItem>& issues = m_manager.issues();
    const auto total = m_manager.lastSearchTotal();
    QString first;
    // The cases run from most to least known: issues loaded but all done, no total reported, a
    // total above zero without cards, and a total of zero.
    if (!issues.isEmpty()) {
        first = QStringLiteral("No open issues — all ")
                + plural(issues.size(), QStringLiteral(" loaded issue"), QStringLiteral("s"))
                + QStringLiteral(" are completed (Done).");
    } else if (!total) {
        first = QStringLiteral("No issues match your query.");
    } else if (*total != 0) {
        first = QStringLiteral("Jira reports ") + plural(*total, QStringLiteral(" match"), QStringLiteral("es"))
                + QStringLiteral(", but no cards loaded—tap Refresh.");
    } else {
        first = QStringLiteral("No issues match this query (Jira reports 0 total).");
    }
    // The last character records whether the hint is shown, so the signature covers both lines.
    // The same notice again leaves the labels in place.
    const QString signature = first + u'|' + (issues.isEmpty() ? u'1' : u'0');
    if (signature == m_emptySignature)
        return;
    m_emptySignature = signature;
    QLayout* layout = m_emptyState->layout();
    // The items are taken out but the layout stays for the new lines. Old labels are hidden first
    // because they remain children until the event loop deletes them.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->deleteLater();
        }
        delete item;
    }
    QLabel* line = makeJiraLabel(first, JiraTextStyle::subheadline, JiraTextColor::secondary, m_emptyState);
    line->setObjectName(QStringLiteral("jiraBoardEmptyFirst"));
    // Every line but the plain "no match" keeps its full height.
    if (first != u"No issues match your query.")
        wrapped(line);
    layout->addWidget(line);
    if (issues.isEmpty()) {
        QLabel* hint = wrapped(makeJiraLabel(
            QStringLiteral(
                "If you expected items here: turn on “Include all assigned issues” in Settings (includes Done), or "
                "set custom JQL—for example assignee = currentUser() AND resolution is EMPTY ORDER BY updated DESC."),
            JiraTextStyle::caption, JiraTextColor::secondary, m_emptyState));
        hint->setObjectName(QStringLiteral("jiraBoardEmptyHint"));
        layout->addWidget(hint);
    }
}

QString JiraWidgetView::activeKeysSignature() const
{
    // Two issues AB-1 and AB-2 give "AB-1,AB-2". The order counts, so the same issues in another
    // order give a different signature.
    QStringList keys;
    for (const JiraIssueItem& issue : m_manager.activeIssues())
        keys.append(issue.key);
    return keys.join(u',');
}

// A status column: its title over the drop area holding its cards, kept by issue key.
class JiraBoardColumn : public QWidget {
public:
    JiraBoardColumn(JiraManager& manager, const QString& status, QWidget* parent) : QWidget(parent)
    {
        // The status is part of the object name, so each column can be found by the status it
        // shows.
        setObjectName(QStringLiteral("jiraColumn:") + status);
        auto* columnLayout = new QVBoxLayout(this);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        columnLayout->setSpacing(6);
        QLabel* title = makeJiraLabel(status, JiraTextStyle::caption, JiraTextColor::secondary, this, QFont::DemiBold);
        title->setObjectName(QStringLiteral("jiraColumnTitle"));
        columnLayout->addWidget(title);
        // The cards' layout belongs to the drop area and not to the column, so the cards lie
        // inside the area. The title stays outside it.
        area = new JiraBoardDropArea(manager, status, this);
        layout = new QVBoxLayout(area);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(6);
        layout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        columnLayout->addWidget(area, 1);
    }

    // Public because rebuildBoard() works on them directly: it reads the status from the area and
    // syncs the cards into the layout.
    JiraBoardDropArea* area;
    QVBoxLayout* layout;
    strip::KeyedWidgets<JiraBoardCard> cards;
};

namespace {

QString cardSignature(const JiraIssueItem& issue, bool moving)
{
    // Covers what makes a card be remade: summary, type and whether it is moving. "Fix login" of
    // type "Bug" at rest gives those two and "-", split by U+001F; once it moves, the end becomes
    // "m". A missing type and an empty one give the same signature. Anything else a card is to
    // show must be added here, or a change in it would leave the old card standing.
    return issue.summary + u'\x1f' + issue.issueTypeName.value_or(QString()) + u'\x1f' + (moving ? u'm' : u'-');
}

} // namespace

void JiraWidgetView::rebuildBoard()
{
    // A refresh that brings the same issues touches nothing; one that moves or changes an issue
    // remakes that card alone, so the other cards (and an arrow's open popover on one) stay.
    QStringList parts;
    // The parts are the status, then its issues, then an end mark, so moving an issue to another
    // column changes the signature even if its text stays the same. Issues past the display limit
    // are included too.
    const QStringList statuses = m_manager.activeStatusNames();
    for (const QString& status : statuses) {
        parts.append(status);
        for (const JiraIssueItem& issue : m_manager.activeIssuesInStatus(status))
            parts.append(issue.key + u'\x1f' + cardSignature(issue, m_manager.movingIssueKeys().contains(issue.key)));
        parts.append(QStringLiteral("\x1e"));
    }
    const QString signature = parts.join(u'\x1d');
    // The test of m_columns is needed because a board without statuses has an empty signature, the
    // same as a string not yet set. Without it, the first empty board would not be built.
    if (m_columns && signature == m_boardSignature)
        return;
    m_boardSignature = signature;

    if (!m_columns) {
        // Made without a parent, as setWidget() below takes ownership; the layout is in place by
        // then.
        m_columns = new QWidget;
        m_columns->setObjectName(QStringLiteral("jiraBoardColumns"));
        m_columnRow = new QHBoxLayout(m_columns);
        m_columnRow->setContentsMargins(0, 4, 0, 4);
        m_columnRow->setSpacing(10);
        // Columns are synced from index 0, in front of this stretch, so it stays last and keeps
        // them to the left.
        m_columnRow->addStretch(1);
        m_statusColumns.setAlignment(Qt::AlignTop);
        // The cast holds because the constructor puts a scroll area into m_board and nothing here
        // replaces it.
        static_cast<QScrollArea*>(m_board)->setWidget(m_columns);
    }
    const QStringList shownStatuses = statuses.mid(0, JiraManager::kMaxListedItems);
    // The callback captures shownStatuses by reference, so it is good only during this call.
    m_statusColumns.sync(m_columnRow, 0, shownStatuses, [this, &shownStatuses](int index) {
        return new JiraBoardColumn(m_manager, shownStatuses.at(index), m_columns);
    });
    // The new signatures are gathered apart from m_cardSignatures, which the check below still
    // reads as the state last shown.
    QHash<QString, QString> shownCards;
    for (JiraBoardColumn* column : m_statusColumns.widgets()) {
        const QString status = column->area->statusName();
        const QList<JiraIssueItem> inStatus =
            m_manager.activeIssuesInStatus(status).mid(0, JiraManager::kMaxListedItems);
        QStringList keys;
        for (const JiraIssueItem& issue : inStatus)
            keys.append(issue.key);
        // The first callback makes a card for a key. The second tells whether an existing card
        // still matches its issue: if AB-1 starts moving, its stored signature ends in "-" and the
        // new one in "m", so the card does not match. The status is part of the lookup key, since
        // the same issue may have been shown in another column before.
        column->cards.sync(
            column->layout, 0, keys,
            [this, &inStatus, column](int index) {
                const JiraIssueItem& issue = inStatus.at(index);
                auto* card = new JiraBoardCard(m_manager, issue, m_manager.movingIssueKeys().contains(issue.key), *this,
                                               column->area);
                card->setMinimumWidth(kCardAreaMinWidth);
                card->setMaximumWidth(kCardAreaMaxWidth);
                return card;
            },
            [this, &inStatus, &status](JiraBoardCard*, int index) {
                const JiraIssueItem& issue = inStatus.at(index);
                return m_cardSignatures.value(status + u'\x1f' + issue.key)
                       == cardSignature(issue, m_manager.movingIssueKeys().contains(issue.key));
            });
        for (const JiraIssueItem& issue : inStatus)
            shownCards.insert(status + u'\x1f' + issue.key,
                              cardSignature(issue, m_manager.movingIssueKeys().contains(issue.key)));
    }
    // Replaced only after the columns are synced. Issues no longer shown drop out, so the map does
    // not grow over time.
    m_cardSignatures = shownCards;
}

void JiraWidgetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window restored from minimised sends a show event too. hideEvent() leaves the flag set in
    // that case, so restoring does not fetch again.
    if (m_onScreen)
        return;
    m_onScreen = true;
    if (m_manager.isConfigured())
        m_manager.refreshJira();
    // Starts with the issues already loaded. If the fetch brings other keys, refresh() sees the
    // changed signature and starts a new run.
    restartPreload();
}

void JiraWidgetView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A spontaneous hide comes from the window system, for example on minimising. It does not
    // count as leaving the screen, so the preload goes on.
    if (event->spontaneous())
        return;
    m_onScreen = false;
    stopPreload();
    m_preloadSignature.clear();
}

void JiraWidgetView::restartPreload()
{
    stopPreload();
    // Recorded before the early return below, so an empty list does not start a run on each
    // refresh; only a change of keys does.
    m_preloadSignature = activeKeysSignature();
    m_preloadedKeys.clear();
    const QList<JiraIssueItem> active = m_manager.activeIssues();
    if (!m_manager.isConfigured() || active.isEmpty())
        return;
    QStringList keys;
    for (const JiraIssueItem& issue : active.mid(0, kPreloadLimit))
        keys.append(issue.key);
    // Each run gets a token of its own. Callbacks of an older run hold the older, cancelled token
    // and cannot continue into this one.
    m_preload = std::make_shared<JiraCancellation>();
    preloadNext(keys, 0, m_preload);
}

void JiraWidgetView::preloadNext(const QStringList& keys, int index, const JiraCancellationToken& run)
{
    // One request at a time; a newer run (or leaving the screen) ends this one.
    if (run->isCancelled() || index >= keys.size())
        return;
    m_preloadedKeys.append(keys.at(index));
    // The reply may come after the view is gone, so the callback holds a guarded pointer that
    // turns null and not a bare this.
    QPointer<JiraWidgetView> self(this);
    m_manager.loadTransitions(
        keys.at(index),
        [self, keys, index, run] {
            // The next request starts only from the previous one's callback. The token is checked
            // again because the run may have been stopped while the request was under way.
            if (self && !run->isCancelled())
                self->preloadNext(keys, index + 1, run);
        },
        run);
}

void JiraWidgetView::stopPreload()
{
    // Cancel comes before letting go: the pending callback shares the token, so dropping this
    // reference alone would not stop the run. Calling this with no run active does nothing.
    if (m_preload)
        m_preload->cancel();
    m_preload.reset();
}

} // namespace tessarine::widgets::team

#include "moc_JiraWidgetView.cpp"
