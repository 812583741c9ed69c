/*
 * Builds a popover that shows one of three lists held by the workspace manager: events, mail or
 * tasks. The constructor lays out a fixed frame (header, scrolled rows, footer, error line) once,
 * and from then on every relevant manager signal leads to the same rebuild, which reads the
 * manager's current state and takes no data from the signal. Rebuild describes each item by a key
 * and by the values its row shows, and the row list uses these to decide which row widgets to
 * keep. Clicks go the other way: to the manager for a refresh or a completed task, to the page
 * opener for anything seen in a browser.
 */
#include "widgets/team/GoogleWorkspacePopoverContent.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/TextUnits.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/TextRowList.h"
#include "widgets/team/GooglePageOpener.h"
#include "widgets/team/GoogleWorkspaceSettings.h"
#include "widgets/team/JiraDivider.h"
#include "widgets/team/JiraPlainButton.h"
#include "widgets/team/JiraProgressIndicator.h"
#include "widgets/team/JiraViewStyle.h"

#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QVariant>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessarine::widgets::team {

namespace {

const QColor kPopoverErrorOrange(0xFF, 0x95, 0x00);

// The line limit is only a height cap, so text beyond it is clipped without an ellipsis. With a
// line spacing of 17 and two lines, the cap is 2 * 17 + 2 = 36 pixels. A limit of 1 turns wrapping
// off and sets no cap, so a long text must be shortened by the caller.
QLabel* wrappedLabel(const QString& text, JiraTextStyle style, JiraTextColor color, int maxLines, QWidget* parent)
{
    QLabel* label = makeJiraLabel(text, style, color, parent);
    label->setWordWrap(maxLines > 1);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (maxLines > 1)
        label->setMaximumHeight(maxLines * label->fontMetrics().lineSpacing() + 2);
    return label;
}

// A whole row as one plain button; its labels let clicks through to it.
JiraPlainButton* rowButton(const QString& objectName, QWidget* parent)
{
    auto* button = new JiraPlainButton(parent);
    button->setObjectName(objectName);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return button;
}

// The parent must not be null, because its pixel ratio decides how sharply the symbol is rendered.
// The symbol's name is also kept as a property, since a pixmap alone can't tell which symbol it
// was drawn from.
QLabel* symbolLabel(const QString& symbol, const QColor& color, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("googleRowSymbol"));
    label->setProperty("symbol", symbol);
    platform::setSymbolPixmap(label, symbol, size, color, parent->devicePixelRatioF());
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setAlignment(Qt::AlignTop);
    return label;
}

} // namespace

// Besides setting the popover's minimum size, the width is used to shorten sender lines in mail
// rows. The return after the switch covers a value outside the enumerators.
QSize googlePopoverSize(GoogleWorkspacePopoverKind kind)
{
    switch (kind) {
    case GoogleWorkspacePopoverKind::calendar:
        return {420, 360};
    case GoogleWorkspacePopoverKind::mail:
        return {460, 420};
    case GoogleWorkspacePopoverKind::tasks:
        return {420, 420};
    }
    return {420, 360};
}

// A setting of nothing but spaces or line breaks counts as empty, so " \n" gives "Unread (Inbox)".
QString googleMailSectionTitle(const QString& keyPeopleEmails)
{
    return platform::trimmedWhitespaceAndNewlines(keyPeopleEmails).isEmpty() ? QStringLiteral("Unread (Inbox)")
                                                                             : QStringLiteral("Unread (key people)");
}

// The manager and the opener are held by reference and must outlive this widget. The settings
// callback may be empty, in which case the signed-out view leaves out its button.
GoogleWorkspacePopoverContent::GoogleWorkspacePopoverContent(GoogleWorkspacePopoverKind kind,
                                                             GoogleWorkspaceManager& manager, GooglePageOpener& opener,
                                                             QWidget* parent, std::function<void()> openSettings)
    : QWidget(parent), m_kind(kind), m_manager(manager), m_opener(opener), m_openSettings(std::move(openSettings))
{
    setObjectName(QStringLiteral("googlePopoverContent"));
    const QSize size = googlePopoverSize(kind);
    setMinimumSize(size);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    m_title = makeJiraLabel(QString(), JiraTextStyle::headline, JiraTextColor::primary, this, QFont::DemiBold);
    m_title->setObjectName(QStringLiteral("googlePopoverTitle"));
    header->addWidget(m_title);
    header->addStretch(1);
    m_refresh = new QPushButton(QStringLiteral("Refresh"), this);
    m_refresh->setObjectName(QStringLiteral("googlePopoverRefresh"));
    m_refresh->setFlat(true);
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_manager.refresh(); });
    header->addWidget(m_refresh);
    column->addLayout(header);
    column->addWidget(new JiraDivider(this));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("googlePopoverScroll"));
    // The list takes the viewport's width, so titles wrap to it; with the horizontal bar off,
    // anything wider would be cut.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    // This layout belongs to the inner list widget, which rebuild finds again through
    // parentWidget() and uses as the parent of new rows.
    m_rows = new QVBoxLayout(list);
    m_rows->setContentsMargins(0, 4, 0, 4);
    m_rows->setSpacing(10);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    column->addWidget(new JiraDivider(this));

    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    // The title is picked from the same kind as the click handler's switch below. A new kind needs
    // a case in both, or it would read "Open Tasks" and do nothing.
    const QString openTitle = kind == GoogleWorkspacePopoverKind::calendar ? QStringLiteral("Open Calendar")
                              : kind == GoogleWorkspacePopoverKind::mail   ? QStringLiteral("Open Gmail")
                                                                           : QStringLiteral("Open Tasks");
    auto* open = new QPushButton(openTitle, this);
    open->setObjectName(QStringLiteral("googlePopoverOpen"));
    open->setFlat(true);
    connect(open, &QPushButton::clicked, this, [this] {
        switch (m_kind) {
        case GoogleWorkspacePopoverKind::calendar:
            return m_opener.openGoogleCalendar();
        case GoogleWorkspacePopoverKind::mail:
            return m_opener.openGmailInbox();
        case GoogleWorkspacePopoverKind::tasks:
            return m_opener.openGoogleTasks();
        }
    });
    footer->addWidget(open);
    footer->addStretch(1);
    m_progress = new JiraProgressIndicator(14, this);
    m_progress->setObjectName(QStringLiteral("googlePopoverProgress"));
    footer->addWidget(m_progress);
    column->addLayout(footer);

    m_error = makeJiraLabel(QString(), JiraTextStyle::caption2, JiraTextColor::error, this);
    m_error->setObjectName(QStringLiteral("googlePopoverError"));
    m_error->setWordWrap(true);
    column->addWidget(m_error);

    // These signals share one signature, so one loop can connect them all. A cycle that changes
    // several properties runs rebuild several times, which is why rebuild keeps unchanged rows.
    // The unread count isn't connected because nothing here shows it.
    for (auto signal : {&GoogleWorkspaceManager::upcomingEventsChanged, &GoogleWorkspaceManager::priorityMailChanged,
                        &GoogleWorkspaceManager::tasksChanged, &GoogleWorkspaceManager::isLoadingChanged,
                        &GoogleWorkspaceManager::lastErrorChanged, &GoogleWorkspaceManager::completingTaskIdsChanged,
                        &GoogleWorkspaceManager::signedInChanged})
        connect(&m_manager, signal, this, &GoogleWorkspacePopoverContent::rebuild);
    // The mail title depends on this setting, which no manager signal reports.
    googleSettings::keyPeopleEmails.onChange(m_manager.store(), this, [this] { rebuild(); });
    // The first fill has to come last: rebuild uses the title, the refresh button, the progress
    // mark, the error label and the row layout without checking them for null.
    rebuild();
}

// Can be called at any time after construction. It relies on the row layout holding the item rows
// first, as many as m_itemRows counts, with everything else behind them; both ways out end with a
// stretch that keeps a short list at the top.
void GoogleWorkspacePopoverContent::rebuild()
{
    switch (m_kind) {
    case GoogleWorkspacePopoverKind::calendar:
        m_title->setText(QStringLiteral("Upcoming meetings"));
        break;
    case GoogleWorkspacePopoverKind::mail:
        m_title->setText(googleMailSectionTitle(googleSettings::keyPeopleEmails.get(m_manager.store())));
        break;
    case GoogleWorkspacePopoverKind::tasks:
        m_title->setText(QStringLiteral("Tasks"));
        break;
    }
    // The header, progress mark and error are updated before the signed-out return below, so they
    // stay current in that state too.
    m_refresh->setEnabled(!m_manager.isLoading());
    m_progress->setVisible(m_manager.isLoading());
    m_error->setVisible(m_manager.lastError().has_value());
    m_error->setText(m_manager.lastError().value_or(QString()));

    // What follows the rows (an empty line, the settings button, the count of the rest) is made anew;
    // the rows themselves are kept by the item's id and made again only when what they show changed,
    // so a poll that brings the same items touches none and a ticked task redraws its own row.
    while (m_rows->count() > m_itemRows.size()) {
        // The index stays the same because later entries move down after each removal. With 3 item
        // rows, a count label and the stretch, the layout holds 5 entries and index 3 is taken
        // twice.
        QLayoutItem* item = m_rows->takeAt(int(m_itemRows.size()));
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop, so without hiding it the old widget would stay
            // visible over the new content until then.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt hands over the layout entry, and deleting that doesn't delete its widget. The
        // stretch has no widget, so this is all there is to free for it.
        delete item;
    }
    QWidget* list = m_rows->parentWidget();
    auto addEmpty = [&](const QString& text) {
        QLabel* empty = makeJiraLabel(text, JiraTextStyle::caption, JiraTextColor::secondary, list);
        empty->setObjectName(QStringLiteral("googlePopoverEmpty"));
        m_rows->addWidget(empty);
    };
    const QColor secondary = jiraTextColor(palette(), JiraTextColor::secondary);
    QStringList keys;
    QVariantList shown;
    // The functions assigned to this capture locals by reference, so they may run only during this
    // call. The click handlers they connect live as long as the row and therefore capture their
    // values by copy.
    std::function<QAbstractButton*(int)> make;

    // Signed out, an empty list would read as "nothing due": say what is missing and where to add it.
    if (!m_manager.isSignedIn()) {
        // Rows from an earlier signed-in state must go first, or the message would be added
        // beneath them. No maker is passed, as there is no row to make.
        m_itemRows.sync(m_rows, 0, {}, {});
        addEmpty(GoogleWorkspaceAPIError::of(GoogleWorkspaceAPIError::Kind::missingRefreshToken).description());
        // Calling an empty std::function throws, so the button exists only when there is something
        // to call.
        if (m_openSettings) {
            auto* settings = new QPushButton(QStringLiteral("Open Settings…"), list);
            settings->setObjectName(QStringLiteral("googlePopoverOpenSettings"));
            settings->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            connect(settings, &QPushButton::clicked, this, [this] { m_openSettings(); });
            m_rows->addWidget(settings, 0, Qt::AlignLeft);
        }
        m_rows->addStretch(1);
        return;
    }

    const QList<GoogleWorkspaceCalendarEvent> events =
        m_manager.upcomingEvents().mid(0, GoogleWorkspaceManager::kMaxListedItems);
    const QList<GoogleWorkspaceMailPreview> mails =
        m_manager.priorityMail().mid(0, GoogleWorkspaceManager::kMaxListedItems);
    const QList<GoogleWorkspaceTaskItem> tasks = m_manager.tasks().mid(0, GoogleWorkspaceManager::kMaxListedItems);
    if (m_kind == GoogleWorkspacePopoverKind::calendar) {
        // Keys and shown values are appended in step, so index i means the same event in both
        // lists and in the maker below. The other two kinds follow the same rule.
        for (const auto& event : events) {
            keys.append(event.id);
            shown.append(QVariant::fromValue(event));
        }
        make = [&](int index) -> QAbstractButton* {
            const GoogleWorkspaceCalendarEvent& event = events.at(index);
            auto* row = rowButton(QStringLiteral("googleCalendarRow"), list);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            QLabel* time =
                wrappedLabel(workspaceTime(event.start), JiraTextStyle::caption, JiraTextColor::secondary, 1, row);
            // A fixed width lines up the titles whatever the length of the time text.
            time->setFixedWidth(60);
            time->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            line->addWidget(time, 0, Qt::AlignTop);
            line->addWidget(wrappedLabel(event.title, JiraTextStyle::body, JiraTextColor::primary, 2, row), 1,
                            Qt::AlignTop);
            // The meeting link wins over the event's page; with neither, the row is still drawn
            // but a click does nothing.
            const auto link = event.meetOrHangoutLink ? event.meetOrHangoutLink : event.htmlLink;
            connect(row, &QAbstractButton::clicked, this, [this, link] {
                if (link)
                    m_opener.openInDefaultBrowser(*link);
            });
            return row;
        };
    } else if (m_kind == GoogleWorkspacePopoverKind::mail) {
        for (const auto& mail : mails) {
            keys.append(mail.id);
            shown.append(QVariant::fromValue(mail));
        }
        make = [&](int index) -> QAbstractButton* {
            const GoogleWorkspaceMailPreview& mail = mails.at(index);
            auto* row = rowButton(QStringLiteral("googleMailRow"), list);
            auto* lines = new QVBoxLayout(row);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(2);
            lines->addWidget(wrappedLabel(mail.subject, JiraTextStyle::body, JiraTextColor::primary, 2, row));
            QLabel* from = wrappedLabel(mail.fromLine, JiraTextStyle::caption, JiraTextColor::secondary, 1, row);
            // The label doesn't wrap, so a long sender would widen the row. The row has no final
            // width yet, so the limit comes from the popover's nominal size: 460 - 40 = 420 pixels
            // for mail. It doesn't grow if the popover is made wider.
            from->setText(
                from->fontMetrics().elidedText(mail.fromLine, Qt::ElideRight, googlePopoverSize(m_kind).width() - 40));
            lines->addWidget(from);
            const QUrl address = m_opener.gmailMessageUrl(mail.id);
            connect(row, &QAbstractButton::clicked, this, [this, address] { m_opener.openInDefaultBrowser(address); });
            return row;
        };
    } else {
        for (const auto& task : tasks) {
            keys.append(task.id);
            // A task being ticked is drawn dimmed with its mark: that is part of what its row shows.
            shown.append(
                QVariant(QVariantList{QVariant::fromValue(task), m_manager.completingTaskIds().contains(task.id)}));
        }
        make = [&](int index) -> QAbstractButton* {
            const GoogleWorkspaceTaskItem& task = tasks.at(index);
            const bool completing = m_manager.completingTaskIds().contains(task.id);
            auto* row = rowButton(QStringLiteral("googleTaskRow"), list);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            const int symbolSize = row->fontMetrics().height();
            line->addWidget(symbolLabel(completing ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                        secondary, symbolSize, row),
                            0, Qt::AlignTop);
            auto* lines = new QVBoxLayout;
            lines->setSpacing(2);
            lines->addWidget(wrappedLabel(task.title, JiraTextStyle::body, JiraTextColor::primary, 2, row));
            if (task.due)
                lines->addWidget(
                    wrappedLabel(workspaceDue(*task.due), JiraTextStyle::caption, JiraTextColor::secondary, 1, row));
            line->addLayout(lines, 1);
            // A disabled row emits no click, so the same task can't be ticked twice from here.
            // When the id leaves the completing set, its shown value differs and the row is made
            // anew, enabled and undimmed.
            row->setEnabled(!completing);
            if (completing) {
                // The effect covers the row with its child labels, and the row takes ownership of
                // it.
                auto* dim = new QGraphicsOpacityEffect(row);
                dim->setOpacity(0.6);
                row->setGraphicsEffect(dim);
            }
            connect(row, &QAbstractButton::clicked, this, [this, task] { m_manager.completeTask(task); });
            return row;
        };
    }
    // This must run before anything is added below, since the layout's leading entries have to be
    // the item rows.
    m_itemRows.sync(m_rows, 0, keys, shown, make);
    if (keys.isEmpty()) {
        addEmpty(m_kind == GoogleWorkspacePopoverKind::calendar ? QStringLiteral("No upcoming events")
                 : m_kind == GoogleWorkspacePopoverKind::mail   ? QStringLiteral("No matching mail")
                                                                : QStringLiteral("No open tasks"));
    }
    // Counts the full list, not the shortened copy: with 23 events, 20 rows are drawn and the
    // label below is given 3.
    const qsizetype answered = m_kind == GoogleWorkspacePopoverKind::calendar ? m_manager.upcomingEvents().size()
                               : m_kind == GoogleWorkspacePopoverKind::mail   ? m_manager.priorityMail().size()
                                                                              : m_manager.tasks().size();
    if (answered > GoogleWorkspaceManager::kMaxListedItems) {
        QLabel* more = makeJiraLabel(strip::moreRowsText(answered - GoogleWorkspaceManager::kMaxListedItems),
                                     JiraTextStyle::caption, JiraTextColor::secondary, list);
        more->setObjectName(QStringLiteral("googlePopoverMore"));
        m_rows->addWidget(more);
    }
    m_rows->addStretch(1);
}

} // namespace tessarine::widgets::team

#include "moc_GoogleWorkspacePopoverContent.cpp"
