/*
 * Builds the full Slack panel once, then keeps it in step with the manager and the settings store.
 * User actions go to the manager as requests, and the panel changes when the manager's signals
 * come back to showState, showPresence and rebuildRows. The conversation picked for a reply is
 * kept as an id and looked up again at each use, so rows and conversation lists can be replaced
 * underneath it. With a blank token the connected part gives way to a hint.
 */
#include "widgets/team/SlackWidgetView.h"

#include "platform/symbols/SymbolMap.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/TextRowList.h"
#include "widgets/team/JiraDivider.h"
#include "widgets/team/JiraProgressIndicator.h"
#include "widgets/team/JiraViewStyle.h"
#include "widgets/team/SlackAPIClient.h"
#include "widgets/team/SlackConversationRow.h"
#include "widgets/team/SlackManager.h"
#include "widgets/team/SlackMessageField.h"

#include <QButtonGroup>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessarine::widgets::team {

SlackWidgetView::SlackWidgetView(SlackManager& manager, settings::WidgetSettingsStore& store, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store)
{
    setObjectName(QStringLiteral("slackWidgetView"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);

    QLabel* intro =
        makeJiraLabel(QStringLiteral("Use the strip to launch Slack, choose a channel, compose, and set presence."),
                      JiraTextStyle::caption2, JiraTextColor::secondary, this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto* presenceRow = new QHBoxLayout;
    presenceRow->addWidget(
        makeJiraLabel(QStringLiteral("Presence"), JiraTextStyle::caption, JiraTextColor::secondary, this));
    presenceRow->addStretch(1);
    auto* segments = new QWidget(this);
    segments->setMaximumWidth(220);
    auto* segmentsRow = new QHBoxLayout(segments);
    segmentsRow->setContentsMargins(0, 0, 0, 0);
    segmentsRow->setSpacing(0);
    m_active = new QPushButton(QStringLiteral("Active"), segments);
    m_active->setObjectName(QStringLiteral("slackPresenceActive"));
    m_away = new QPushButton(QStringLiteral("Away"), segments);
    m_away->setObjectName(QStringLiteral("slackPresenceAway"));
    auto* group = new QButtonGroup(segments);
    for (QPushButton* segment : {m_active, m_away}) {
        segment->setCheckable(true);
        // In a dialog, an auto-default button can be pressed by Return; turning that off keeps
        // Return from changing the presence.
        segment->setAutoDefault(false);
        group->addButton(segment);
        segmentsRow->addWidget(segment);
    }
    group->setExclusive(true);
    presenceRow->addWidget(segments);
    column->addLayout(presenceRow);
    // The picker shows what Slack has accepted: a choice snaps back until the manager reports it.
    connect(m_active, &QPushButton::clicked, this, [this] {
        // The click has already checked this button, so the accepted state is put back before the
        // request goes out.
        showPresence();
        m_manager.setPresence(false);
    });
    connect(m_away, &QPushButton::clicked, this, [this] {
        showPresence();
        m_manager.setPresence(true);
    });

    // Holds the parts that need a token, so showState can switch between them and the token hint
    // with one call. The presence row stays outside and is shown in both cases.
    m_connected = new QWidget(this);
    auto* connected = new QVBoxLayout(m_connected);
    connected->setContentsMargins(0, 0, 0, 0);
    connected->setSpacing(10);
    auto* refreshRow = new QHBoxLayout;
    m_spinner = new JiraProgressIndicator(14, m_connected);
    m_spinner->setObjectName(QStringLiteral("slackLoadingSpinner"));
    refreshRow->addWidget(m_spinner);
    m_summary = makeJiraLabel(QString(), JiraTextStyle::subheadline, JiraTextColor::primary, m_connected);
    m_summary->setObjectName(QStringLiteral("slackUnreadSummary"));
    refreshRow->addWidget(m_summary);
    refreshRow->addStretch(1);
    m_refresh = new QPushButton(QStringLiteral("Refresh"), m_connected);
    m_refresh->setObjectName(QStringLiteral("slackRefresh"));
    m_refresh->setAutoDefault(false);
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_manager.refresh(); });
    refreshRow->addWidget(m_refresh);
    connected->addLayout(refreshRow);

    m_error = makeJiraLabel(QString(), JiraTextStyle::caption, JiraTextColor::error, m_connected);
    m_error->setObjectName(QStringLiteral("slackWidgetError"));
    m_error->setWordWrap(true);
    connected->addWidget(m_error);
    QLabel* listHelp = makeJiraLabel(
        QStringLiteral("Channels and DMs (unread first). Open jumps to Slack; Reply sends from Tessarine."),
        JiraTextStyle::caption2, JiraTextColor::secondary, m_connected);
    listHelp->setWordWrap(true);
    connected->addWidget(listHelp);

    m_loading = new QWidget(m_connected);
    m_loading->setObjectName(QStringLiteral("slackLoadingConversations"));
    m_loading->setMinimumHeight(120);
    auto* loading = new QVBoxLayout(m_loading);
    loading->addStretch(1);
    loading->addWidget(new JiraProgressIndicator(20, m_loading), 0, Qt::AlignHCenter);
    loading->addWidget(makeJiraLabel(QStringLiteral("Loading conversations…"), JiraTextStyle::subheadline,
                                     JiraTextColor::secondary, m_loading),
                       0, Qt::AlignHCenter);
    loading->addStretch(1);
    connected->addWidget(m_loading);

    m_list = new QScrollArea(m_connected);
    m_list->setObjectName(QStringLiteral("slackConversationList"));
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // A bar that is there all the time keeps the viewport's width the same whether or not the rows
    // overflow, so rows are not laid out anew when the list grows past the maximum height.
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMinimumHeight(160);
    m_list->setMaximumHeight(280);
    m_rows = new QWidget(m_list);
    m_rows->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(4);
    m_more = makeJiraLabel(QString(), JiraTextStyle::caption, JiraTextColor::secondary, m_rows);
    m_more->setObjectName(QStringLiteral("slackConversationsMore"));
    m_more->hide();
    // rebuildRows syncs its rows from position 0 of this layout, ahead of this label and the
    // stretch. The label therefore reads as the end of the list, and the stretch takes up spare
    // height so that a few rows stay at the top.
    m_rowsLayout->addWidget(m_more);
    m_rowsLayout->addStretch(1);
    m_list->setWidget(m_rows);
    m_list->viewport()->setAutoFillBackground(false);
    connected->addWidget(m_list);

    m_empty = makeJiraLabel(
        QStringLiteral("No conversations returned. Join a channel in Slack or open a DM, then tap Refresh."),
        JiraTextStyle::subheadline, JiraTextColor::secondary, m_connected);
    m_empty->setObjectName(QStringLiteral("slackNoConversations"));
    m_empty->setWordWrap(true);
    connected->addWidget(m_empty);

    m_composer = new QWidget(m_connected);
    m_composer->setObjectName(QStringLiteral("slackReplyComposer"));
    auto* composer = new QVBoxLayout(m_composer);
    composer->setContentsMargins(0, 0, 0, 0);
    composer->setSpacing(10);
    composer->addWidget(new JiraDivider(m_composer));
    m_replyTitle = makeJiraLabel(QString(), JiraTextStyle::caption, JiraTextColor::secondary, m_composer);
    m_replyTitle->setObjectName(QStringLiteral("slackReplyTitle"));
    composer->addWidget(m_replyTitle);
    auto* replyRow = new QHBoxLayout;
    replyRow->setSpacing(8);
    m_replyField = new SlackMessageField(2, 4, m_composer);
    m_replyField->setObjectName(QStringLiteral("slackReplyField"));
    m_replyField->setPlaceholderText(QStringLiteral("Message"));
    m_replyField->setAccessibleName(QStringLiteral("Message"));
    // Field and button are both aligned to the bottom, so Send stays level with the last line as
    // the field grows from two to four lines.
    replyRow->addWidget(m_replyField, 1, Qt::AlignBottom);
    auto* send = new QPushButton(QStringLiteral("Send"), m_composer);
    send->setObjectName(QStringLiteral("slackReplySend"));
    send->setDefault(true);
    // As wide as it is while sending, so the button under the pointer keeps its place.
    send->setText(QStringLiteral("Sending…"));
    // The hint is measured while the button holds the longer text; measuring after the text is put
    // back would give the narrower width.
    send->setMinimumWidth(send->sizeHint().width());
    send->setText(QStringLiteral("Send"));
    m_replySend = send;
    replyRow->addWidget(send, 0, Qt::AlignBottom);
    composer->addLayout(replyRow);
    connected->addWidget(m_composer);
    // A click and Return in the field take the same path, so both send under the same conditions.
    connect(send, &QPushButton::clicked, this, &SlackWidgetView::sendReply);
    connect(m_replyField, &SlackMessageField::submitted, this, &SlackWidgetView::sendReply);
    column->addWidget(m_connected);

    m_tokenHint = makeJiraLabel(
        QStringLiteral(
            "Add a Slack user token in Settings → Configure Tessarine → Slack. Create a Slack app with the scopes "
            "listed there, install to your workspace, then paste the user OAuth token (starts with %1).")
            .arg(QString::fromUtf16(kSlackUserTokenPrefix)),
        JiraTextStyle::caption, JiraTextColor::secondary, this);
    m_tokenHint->setObjectName(QStringLiteral("slackTokenHint"));
    m_tokenHint->setWordWrap(true);
    column->addWidget(m_tokenHint);
    column->addStretch(1);

    // Slots run in the order they were connected, so on conversationsChanged the rows are brought
    // up to date before showState decides whether the list is visible.
    connect(&m_manager, &SlackManager::conversationsChanged, this, &SlackWidgetView::rebuildRows);
    // The signals can stand in one braced list only because their member pointers have the same
    // type; a signal with another signature needs its own connect.
    for (auto signal :
         {&SlackManager::conversationsChanged, &SlackManager::isLoadingChanged, &SlackManager::lastErrorChanged,
          &SlackManager::totalUnreadChanged, &SlackManager::isSendingChanged})
        connect(&m_manager, signal, this, &SlackWidgetView::showState);
    connect(&m_manager, &SlackManager::presenceIsAwayChanged, this, &SlackWidgetView::showPresence);
    // A changed token only switches between the hint and the connected part; this view asks for no
    // refresh because of it.
    connect(&m_store, &settings::WidgetSettingsStore::slackUserTokenChanged, this, &SlackWidgetView::showState);
    // The manager may have been filled before this view existed, and its earlier signals are gone,
    // so the present state is read once by hand.
    rebuildRows();
    showPresence();
    showState();
}

// A token of nothing but white space counts as none, so a stored "  " shows the hint.
bool SlackWidgetView::hasToken() const
{
    return !m_store.slackUserToken().trimmed().isEmpty();
}

// The total is the manager's own figure, not a sum over the rows shown, so the cut at
// kMaxListedItems made in rebuildRows does not lower it.
QString SlackWidgetView::unreadSummary() const
{
    const qint64 total = m_manager.totalUnread();
    if (total == 0)
        return QStringLiteral("No unreads");
    return QString::number(total)
           + (total == 1 ? QStringLiteral(" unread message") : QStringLiteral(" unread messages"));
}

// setChecked does not emit clicked, so showing a state here never sends a presence request. In an
// exclusive group the checked button cannot be unchecked directly: when away turns true, the first
// call has no effect, and checking Away in the second is what releases Active.
void SlackWidgetView::showPresence()
{
    const bool away = m_manager.presenceIsAway();
    m_active->setChecked(!away);
    m_away->setChecked(away);
}

// Works out the panel anew from the manager and the store on each call and keeps nothing of its
// own, so signals may bring it here in any order and repeatedly.
void SlackWidgetView::showState()
{
    const bool token = hasToken();
    m_connected->setVisible(token);
    m_tokenHint->setVisible(!token);
    // The connected part is hidden now, so its contents may go stale; a token change comes back
    // here and fills them in.
    if (!token)
        return;
    const bool loading = m_manager.isLoading();
    const bool empty = m_manager.conversations().isEmpty();
    const std::optional<QString> error = m_manager.lastError();
    m_spinner->setVisible(loading);
    m_summary->setText(unreadSummary());
    m_refresh->setEnabled(!loading);
    m_error->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
    // A first load with no conversations shows the large placeholder. A refresh with five already
    // held keeps the list and shows only the small spinner. With none held, no load running and an
    // error set, only the error appears, since "No conversations returned" would mislead after a
    // failed request.
    m_loading->setVisible(loading && empty);
    m_list->setVisible(!empty);
    m_empty->setVisible(empty && !loading && !error);

    // If the picked conversation is no longer in the manager's list, the composer hides, but
    // m_selectedId is kept, so the composer comes back should the conversation return. The pointer
    // is used only within this call.
    const SlackConversationItem* selected = m_manager.conversation(m_selectedId);
    m_composer->setVisible(selected != nullptr);
    if (selected)
        m_replyTitle->setText(QStringLiteral("Reply to ") + selected->displayName);
    // While a message is on its way the draft stays as it was sent and Send says so.
    const bool sending = m_manager.isSending();
    m_replySend->setText(sending ? QStringLiteral("Sending…") : QStringLiteral("Send"));
    m_replySend->setEnabled(!sending);
    // A read-only field also protects the text: sendReply clears the field after a successful
    // post, which would otherwise drop words typed in the meantime.
    m_replyField->setReadOnly(sending);
}

// Matches rows to conversations by id through two callbacks: the first makes a row, the second
// updates an existing one or returns false to have it remade. Both capture local variables by
// reference, so sync has to be done with them before it returns.
void SlackWidgetView::rebuildRows()
{
    // A poll that finds one conversation changed remakes that row alone; the others keep their place
    // and a press on their buttons.
    const QList<SlackConversationItem> listed = m_manager.conversations().mid(0, SlackManager::kMaxListedItems);
    // The items the present rows were built from, by id, so the update callback can tell whether a
    // row's conversation has changed since.
    QHash<QString, SlackConversationItem> before;
    for (const SlackConversationItem& item : std::as_const(m_listed))
        before.insert(item.id, item);
    QStringList keys;
    for (const SlackConversationItem& item : listed)
        keys.append(item.id);
    m_conversationRows.sync(
        m_rowsLayout, 0, keys,
        [this, &listed](int index) {
            const SlackConversationItem& item = listed.at(index);
            // These connections outlive this call and the local list, so each lambda holds its own
            // copy of the id rather than a reference to the item.
            auto* row = new SlackConversationRow(item, m_selectedId == item.id, m_rows);
            connect(row, &SlackConversationRow::openRequested, this,
                    [this, id = item.id] { m_manager.openChannelInSlack(id); });
            connect(row, &SlackConversationRow::replyRequested, this, [this, id = item.id] { selectForReply(id); });
            return row;
        },
        [this, &listed, &before](SlackConversationRow* row, int index) {
            const SlackConversationItem& item = listed.at(index);
            // The whole item is compared, so a change in any field its comparison covers remakes
            // the row. If only the selection moved, say from A to B, both rows stay and just have
            // their highlight set.
            if (before.value(item.id) != item)
                return false;
            row->setSelected(m_selectedId == item.id);
            return true;
        });
    // Becomes the baseline that the next rebuild compares against.
    m_listed = listed;
    // The difference goes negative for short lists, hence the tests for more than zero. With a
    // limit of 50, for example, 53 conversations give 3 and show the label, while 10 give -40 and
    // hide it.
    const qsizetype hidden = m_manager.conversations().size() - SlackManager::kMaxListedItems;
    m_more->setText(hidden > 0 ? strip::moreRowsText(hidden) : QString());
    m_more->setVisible(hidden > 0);
}

// Marks the conversation's row and opens the composer for it; text already in the field is left
// alone.
void SlackWidgetView::selectForReply(const QString& conversationId)
{
    // The id can arrive by reference from a row's connection, and the rebuild may replace that
    // row, so it is copied first and not read again.
    m_selectedId = conversationId;
    rebuildRows();
    showState();
    // Focus moves last, once showState has made the composer visible.
    m_replyField->setFocus(Qt::OtherFocusReason);
}

// Looks the conversation up at the moment of sending and does nothing if none is picked or it has
// gone. The draft is cleared only when the manager reports the message as posted, so after a
// failure it is still there to send again.
void SlackWidgetView::sendReply()
{
    const SlackConversationItem* selected = m_manager.conversation(m_selectedId);
    if (!selected)
        return;
    // The answer may come after the view is destroyed. The callback therefore holds a QPointer,
    // which turns null with the view, instead of a bare this.
    QPointer<SlackWidgetView> self(this);
    m_manager.sendMessage(selected->id, m_replyField->toPlainText(), [self](bool posted) {
        if (self && posted)
            self->m_replyField->clear();
    });
}

// Asks for a refresh the first time this view is shown, and not when it is hidden and shown again.
void SlackWidgetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_refreshedOnShow)
        return;
    // Set before the call, so a show event arriving while refresh runs cannot start a second one.
    m_refreshedOnShow = true;
    m_manager.refresh();
}

} // namespace tessarine::widgets::team

#include "moc_SlackWidgetView.cpp"
