/*
 * Builds the full view of a strip widget from what a manager holds, and rebuilds it when one of
 * the manager's signals or a watched setting fires. rebuild() is the one path for all these
 * changes: it empties the column, makes titles, notices and buttons anew, and passes each
 * switched-on list through syncRows(), which gets new rows from makeEventRow(), makeMailRow() or
 * makeTaskRow(). Clicks go the other way, to the manager for a refresh or a completed task and to
 * the page opener for web pages. The three list widgets live as long as the view, and their rows
 * are tracked in the matching KeyedWidgets.
 */
#include "widgets/team/GoogleWorkspaceWidgetView.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/TextRowList.h"
#include "widgets/team/GooglePageOpener.h"
#include "widgets/team/GoogleWorkspacePopoverContent.h"
#include "widgets/team/GoogleWorkspaceSettings.h"
#include "widgets/team/JiraViewStyle.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessarine::widgets::team {

namespace {

// maxLines chooses between three layouts: 1 keeps the text on one line without wrapping, 0 wraps
// with no height limit, and a larger number wraps and caps the height. With maxLines 2 and a line
// spacing of 14 the cap is 30 pixels.
QLabel* textLine(const QString& text, JiraTextStyle style, JiraTextColor color, const QString& objectName,
                 QWidget* parent, int maxLines = 0, QFont::Weight weight = QFont::Normal)
{
    QLabel* label = makeJiraLabel(text, style, color, parent, weight);
    label->setObjectName(objectName);
    label->setWordWrap(maxLines != 1);
    if (maxLines > 1)
        label->setMaximumHeight(maxLines * label->fontMetrics().lineSpacing() + 2);
    return label;
}

QToolButton* linkButton(const QString& text, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAutoRaise(true);
    button->setFont(jiraFont(JiraTextStyle::caption2));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A row of a section's list, its lines one under the other.
std::pair<QWidget*, QVBoxLayout*> sectionRow(QWidget* list, const QString& name)
{
    // Parented to the list at once, so the list owns the row even before it enters a layout.
    auto* row = new QWidget(list);
    row->setObjectName(name);
    auto* lines = new QVBoxLayout(row);
    lines->setContentsMargins(0, 2, 0, 2);
    lines->setSpacing(2);
    return {row, lines};
}

// The cast holds because the constructor gives each of the three lists a QVBoxLayout; a widget
// with another kind of layout must not be passed here.
QBoxLayout* rowsOf(QWidget* list)
{
    return static_cast<QBoxLayout*>(list->layout());
}

// Brings a section's rows to the first items of the manager's list; a row stays while what it shows
// is the same, and the section is shown only with rows in it.
template <typename Item, typename Shown, typename Make>
void syncRows(QVBoxLayout* column, strip::KeyedWidgets<QWidget>& rows, QWidget* list, const QList<Item>& all,
              Shown shown, Make make)
{
    // rebuild() has just emptied the column, so the list is added again here, below what has been
    // placed so far. The order of the syncRows() calls is therefore the order on screen.
    column->addWidget(list);
    // mid() returns a shorter list whole, so no length check is needed, and an empty list leads to
    // no keys and a hidden section list.
    const QList<Item> items = all.mid(0, GoogleWorkspaceManager::kMaxListedItems);
    QStringList keys;
    QVariantList values;
    // keys and values run parallel to items: the key says which item a row belongs to, the value
    // what the row shows, and the index handed to make counts the same positions.
    for (const Item& item : items) {
        keys.append(item.id);
        values.append(shown(item));
    }
    // The lambda refers to the local items list, so it may be called only while sync() runs.
    rows.sync(rowsOf(list), 0, keys, values, [&](int index) { return make(items.at(index)); });
    list->setVisible(!rows.isEmpty());
}

} // namespace

// The manager and the opener are kept by reference and must outlive the view. The list widgets are
// made before anything is connected and before the first rebuild(), which relies on them and on
// their layouts.
GoogleWorkspaceWidgetView::GoogleWorkspaceWidgetView(GoogleWorkspaceManager& manager, GooglePageOpener& opener,
                                                     QWidget* parent)
    : QWidget(parent), m_manager(manager), m_opener(opener)
{
    setObjectName(QStringLiteral("googleWorkspaceWidgetView"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 4, 0, 4);
    m_column->setSpacing(12);
    for (QWidget** list : {&m_eventRows, &m_mailRows, &m_taskRows}) {
        *list = new QWidget(this);
        auto* rows = new QVBoxLayout(*list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(12);
    }
    // The braces form an initializer list, so all these signals need the same pointer type; a
    // signal with other arguments has to be connected on its own.
    for (auto signal : {&GoogleWorkspaceManager::accountEmailChanged, &GoogleWorkspaceManager::upcomingEventsChanged,
                        &GoogleWorkspaceManager::priorityMailChanged, &GoogleWorkspaceManager::tasksChanged,
                        &GoogleWorkspaceManager::isLoadingChanged, &GoogleWorkspaceManager::lastErrorChanged,
                        &GoogleWorkspaceManager::completingTaskIdsChanged, &GoogleWorkspaceManager::signedInChanged})
        connect(&m_manager, signal, this, &GoogleWorkspaceWidgetView::rebuild);
    auto& store = m_manager.store();
    for (const auto* setting : {&googleSettings::showCalendar, &googleSettings::showMail, &googleSettings::showTasks})
        setting->onChange(store, this, [this] { rebuild(); });
    // In this view the key people affect only the title of the mail section; the messages
    // themselves come from the manager.
    googleSettings::keyPeopleEmails.onChange(store, this, [this] { rebuild(); });
    rebuild();
}

void GoogleWorkspaceWidgetView::rebuild()
{
    // The lines around the lists (titles, notices, counts, buttons) are a handful and made anew; the
    // lists' rows are kept by item, so a refresh that brings one more event leaves the others as they were.
    const QList<QWidget*> lists{m_eventRows, m_mailRows, m_taskRows};
    // takeAt() hands over the layout item but leaves the widget alone, so the two are disposed of
    // separately. The three lists lose only their item and stay children of the view.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* widget = item->widget(); widget && !lists.contains(widget)) {
            // deleteLater() takes effect only back in the event loop, so the old widget is hidden
            // now to keep it from showing beside its replacement.
            widget->hide();
            widget->deleteLater();
        }
        // The button row is a nested layout. Its buttons are children of the view, not of the
        // layout, so they are dropped one by one, and through deleteLater() because a click on
        // Refresh may be what led here, with that button's signal still being handled.
        if (QLayout* inner = item->layout()) {
            while (QLayoutItem* child = inner->takeAt(0)) {
                if (QWidget* widget = child->widget())
                    widget->deleteLater();
                delete child;
            }
        }
        // For the nested row the item is the layout itself, so this frees the layout too; its own
        // items must be gone by then.
        delete item;
    }
    auto& store = m_manager.store();
    m_column->addWidget(
        textLine(QStringLiteral("Connect Google Calendar, Gmail, and Tasks in one strip. Configure OAuth and "
                                "priority senders under Settings."),
                 JiraTextStyle::caption2, JiraTextColor::secondary, QStringLiteral("googleIntro"), this));
    // Hidden first and shown again by syncRows(), so the list of a section that is left out does
    // not stay visible at its old place while it is outside the column.
    for (QWidget* list : lists)
        list->hide();

    if (m_manager.isSignedIn()) {
        if (const auto email = m_manager.accountEmail())
            m_column->addWidget(textLine(*email, JiraTextStyle::caption, JiraTextColor::secondary,
                                         QStringLiteral("googleAccount"), this, 1));
        auto sectionTitle = [&](const QString& title) {
            m_column->addWidget(textLine(title, JiraTextStyle::caption, JiraTextColor::secondary,
                                         QStringLiteral("googleSectionTitle"), this, 1, QFont::DemiBold));
        };
        auto emptyText = [&](const QString& text) {
            m_column->addWidget(
                textLine(text, JiraTextStyle::caption, JiraTextColor::secondary, QStringLiteral("googleEmpty"), this));
        };
        // Takes the full length of the manager's list, before syncRows() cuts it. If the limit
        // were 5, 8 items would give a line for the 3 left out, and exactly 5 would give none.
        auto moreText = [&](qsizetype answered) {
            if (answered > GoogleWorkspaceManager::kMaxListedItems)
                m_column->addWidget(textLine(strip::moreRowsText(answered - GoogleWorkspaceManager::kMaxListedItems),
                                             JiraTextStyle::caption2, JiraTextColor::secondary,
                                             QStringLiteral("googleMore"), this, 1));
        };
        // The rows of a switched-off section are dropped, not just hidden, so switching it on
        // again builds them from the items of that moment.
        if (!googleSettings::showCalendar.get(store))
            m_events.clear(rowsOf(m_eventRows));
        if (!googleSettings::showMail.get(store))
            m_mails.clear(rowsOf(m_mailRows));
        if (!googleSettings::showTasks.get(store))
            m_tasks.clear(rowsOf(m_taskRows));
        if (googleSettings::showCalendar.get(store)) {
            sectionTitle(QStringLiteral("Upcoming (7 days)"));
            if (m_manager.upcomingEvents().isEmpty())
                emptyText(QStringLiteral("No upcoming events."));
            // The whole event is the compared value, so whether its row is kept depends on the
            // event type's own equality.
            syncRows(
                m_column, m_events, m_eventRows, m_manager.upcomingEvents(),
                [](const GoogleWorkspaceCalendarEvent& event) { return QVariant::fromValue(event); },
                [this](const GoogleWorkspaceCalendarEvent& event) { return makeEventRow(event); });
            moreText(m_manager.upcomingEvents().size());
        }
        if (googleSettings::showMail.get(store)) {
            sectionTitle(googleMailSectionTitle(googleSettings::keyPeopleEmails.get(store)));
            if (m_manager.priorityMail().isEmpty())
                emptyText(QStringLiteral("No unread messages match your filters."));
            syncRows(
                m_column, m_mails, m_mailRows, m_manager.priorityMail(),
                [](const GoogleWorkspaceMailPreview& mail) { return QVariant::fromValue(mail); },
                [this](const GoogleWorkspaceMailPreview& mail) { return makeMailRow(mail); });
            moreText(m_manager.priorityMail().size());
        }
        if (googleSettings::showTasks.get(store)) {
            sectionTitle(QStringLiteral("Google Tasks"));
            if (m_manager.tasks().isEmpty())
                emptyText(QStringLiteral("No open tasks in your default list."));
            syncRows(
                m_column, m_tasks, m_taskRows, m_manager.tasks(),
                [this](const GoogleWorkspaceTaskItem& task) {
                    // The completing state lives in the manager, not in the task, so it is added
                    // to the compared value. Without it, a row whose task starts completing would
                    // count as unchanged and keep its empty circle and enabled button.
                    return QVariant(
                        QVariantList{QVariant::fromValue(task), m_manager.completingTaskIds().contains(task.id)});
                },
                [this](const GoogleWorkspaceTaskItem& task) { return makeTaskRow(task); });
            moreText(m_manager.tasks().size());
        }
    } else {
        // Rows of the account that was signed in are dropped, so the next sign-in starts from
        // empty lists.
        m_events.clear(rowsOf(m_eventRows));
        m_mails.clear(rowsOf(m_mailRows));
        m_tasks.clear(rowsOf(m_taskRows));
        m_column->addWidget(
            textLine(QStringLiteral("Sign in from Settings → Configure Tessarine → Google Workspace (OAuth client + "
                                    "redirect URI)."),
                     JiraTextStyle::caption, JiraTextColor::secondary, QStringLiteral("googleSignInHint"), this));
    }
    // Stands outside the sign-in branch, so an error shows while signed out as well.
    if (const auto error = m_manager.lastError())
        m_column->addWidget(
            textLine(*error, JiraTextStyle::caption2, JiraTextColor::error, QStringLiteral("googleError"), this));

    auto* buttons = new QHBoxLayout;
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), this);
    refresh->setObjectName(QStringLiteral("googleRefresh"));
    // isLoadingChanged leads to another rebuild(), which makes this button anew, so its state is
    // set once here and not updated later.
    refresh->setEnabled(!m_manager.isLoading());
    connect(refresh, &QPushButton::clicked, this, [this] { m_manager.refresh(); });
    buttons->addWidget(refresh);
    buttons->addStretch(1);
    // The page buttons follow the section settings alone and are there while signed out too. Tasks
    // have no button in this row, since each task row carries its own.
    if (googleSettings::showMail.get(store)) {
        auto* gmail = new QPushButton(QStringLiteral("Open Gmail"), this);
        gmail->setObjectName(QStringLiteral("googleOpenGmail"));
        connect(gmail, &QPushButton::clicked, this, [this] { m_opener.openGmailInbox(); });
        buttons->addWidget(gmail);
    }
    if (googleSettings::showCalendar.get(store)) {
        auto* calendar = new QPushButton(QStringLiteral("Calendar"), this);
        calendar->setObjectName(QStringLiteral("googleOpenCalendar"));
        connect(calendar, &QPushButton::clicked, this, [this] { m_opener.openGoogleCalendar(); });
        buttons->addWidget(calendar);
    }
    m_column->addLayout(buttons);
}

// Reached through syncRows() when an event needs a new row. The row becomes a child of
// m_eventRows, and its controls are children of the row, so they go when it goes.
QWidget* GoogleWorkspaceWidgetView::makeEventRow(const GoogleWorkspaceCalendarEvent& event)
{
    const auto [row, lines] = sectionRow(m_eventRows, QStringLiteral("googleEventRow"));
    auto* first = new QHBoxLayout;
    first->setSpacing(6);
    // With stretch 0 for the time and 1 for the title, the title takes the spare width. Both are
    // aligned to the top, so the time stays level with the first line of a title that wraps to
    // two.
    first->addWidget(textLine(workspaceTime(event.start), JiraTextStyle::caption, JiraTextColor::secondary,
                              QStringLiteral("googleEventTime"), row, 1),
                     0, Qt::AlignTop);
    first->addWidget(textLine(event.title, JiraTextStyle::caption, JiraTextColor::primary,
                              QStringLiteral("googleEventTitle"), row, 2),
                     1, Qt::AlignTop);
    lines->addLayout(first);
    auto* links = new QHBoxLayout;
    links->setSpacing(8);
    if (event.meetOrHangoutLink) {
        auto* join = linkButton(QStringLiteral("Join Meet"), row);
        join->setObjectName(QStringLiteral("googleJoinMeet"));
        // The link is copied into the handler, because event is only a reference and the row can
        // outlive the list it came from.
        connect(join, &QToolButton::clicked, this,
                [this, link = *event.meetOrHangoutLink] { m_opener.openInDefaultBrowser(link); });
        links->addWidget(join);
    }
    if (event.htmlLink) {
        auto* page = linkButton(QStringLiteral("Event"), row);
        page->setObjectName(QStringLiteral("googleEventLink"));
        connect(page, &QToolButton::clicked, this,
                [this, link = *event.htmlLink] { m_opener.openInDefaultBrowser(link); });
        links->addWidget(page);
    }
    links->addStretch(1);
    lines->addLayout(links);
    return row;
}

// A subject may wrap to two lines while the sender is held to one, which bounds the row's height.
// Nothing is connected here, so a mail row does not react to clicks.
QWidget* GoogleWorkspaceWidgetView::makeMailRow(const GoogleWorkspaceMailPreview& mail)
{
    const auto [row, lines] = sectionRow(m_mailRows, QStringLiteral("googleMailRow"));
    lines->addWidget(textLine(mail.subject, JiraTextStyle::caption, JiraTextColor::primary,
                              QStringLiteral("googleMailSubject"), row, 2));
    lines->addWidget(textLine(mail.fromLine, JiraTextStyle::caption2, JiraTextColor::secondary,
                              QStringLiteral("googleMailFrom"), row, 1));
    return row;
}

// Builds the row for one state of the task, open or completing, and nothing updates it afterwards.
// A change of state reaches the screen as a new row, through the flag that rebuild() adds to the
// compared value.
QWidget* GoogleWorkspaceWidgetView::makeTaskRow(const GoogleWorkspaceTaskItem& task)
{
    const QColor secondary = jiraTextColor(palette(), JiraTextColor::secondary);
    const bool completing = m_manager.completingTaskIds().contains(task.id);
    auto* row = new QWidget(m_taskRows);
    row->setObjectName(QStringLiteral("googleTaskRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->setSpacing(6);
    auto* check = new QToolButton(row);
    check->setObjectName(QStringLiteral("googleTaskCheck"));
    check->setAutoRaise(true);
    const QString symbol = completing ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle");
    // The property keeps the name of the drawn symbol, which could not be read back from the icon.
    check->setProperty("symbol", symbol);
    platform::setSymbolIcon(check, symbol, 14, secondary, devicePixelRatioF());
    check->setToolTip(QStringLiteral("Mark complete"));
    // A task already being completed cannot be sent to the manager a second time from this row.
    check->setEnabled(!completing);
    // The handler holds its own copy of the task, so a later change of the manager's list does not
    // affect it.
    connect(check, &QToolButton::clicked, this, [this, task] { m_manager.completeTask(task); });
    line->addWidget(check, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title =
        textLine(task.title, JiraTextStyle::caption, completing ? JiraTextColor::secondary : JiraTextColor::primary,
                 QStringLiteral("googleTaskTitle"), row, 2);
    // Only the strike-out changes, so the height cap that textLine() took from this font still
    // fits two lines.
    QFont font = title->font();
    font.setStrikeOut(completing);
    title->setFont(font);
    texts->addWidget(title);
    if (task.due)
        texts->addWidget(textLine(workspaceDue(*task.due), JiraTextStyle::caption2, JiraTextColor::secondary,
                                  QStringLiteral("googleTaskDue"), row, 1));
    line->addLayout(texts, 1);
    auto* open = new QToolButton(row);
    open->setObjectName(QStringLiteral("googleTaskOpen"));
    open->setAutoRaise(true);
    platform::setSymbolIcon(open, QStringLiteral("arrow.up.right.square"), 14, secondary, devicePixelRatioF());
    open->setToolTip(QStringLiteral("Open Google Tasks"));
    connect(open, &QToolButton::clicked, this, [this] { m_opener.openGoogleTasks(); });
    line->addWidget(open, 0, Qt::AlignTop);
    if (completing) {
        // The effect covers the row with all its children, so icons and texts fade together. The
        // row takes ownership of it.
        auto* dim = new QGraphicsOpacityEffect(row);
        dim->setOpacity(0.65);
        row->setGraphicsEffect(dim);
    }
    return row;
}

} // namespace tessarine::widgets::team

#include "moc_GoogleWorkspaceWidgetView.cpp"
