/*
 * Builds a dialog that reads contacts on a worker thread and lets the user filter them and pick
 * one. The constructor lays out the widgets and starts loadContacts(), whose result lands in
 * m_contacts or m_loadError. From there applyQuery() puts the matching rows in the model, and
 * showState() chooses between the progress bar, the message and the list. m_contacts stays
 * unfiltered, so a change of the search text filters the full set again. A chosen row goes to
 * pick(), which runs the callback and then accepts the dialog.
 */
#include "widgets/contacts/ContactPickSheet.h"

#include "platform/work/WorkerPool.h"
#include "strip/HoverKeptView.h"
#include "strip/PictureCache.h"
#include "strip/TextStyle.h"
#include "widgets/contacts/ContactFunctions.h"
#include "widgets/contacts/QuickTextAvatarView.h"
#include "settings/FormControls.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace tessarine::widgets::contacts {

namespace {

QColor warningColour()
{
    return QColor(255, 149, 0);
}

// A pick-sheet row: the contact's picture (36), its name, and below it its first number as written.
class ContactRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height is the same for all rows, as the list's uniform item sizes require.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), 48};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cast is unchecked, so the view must use a ContactListModel directly; with a proxy
        // model in between it would read the wrong object.
        const auto* model = static_cast<const ContactListModel*>(index.model());
        const platform::Contact& contact = model->contacts().at(index.row());
        // Pen and font change below, and the view may use this painter for the next row, so its
        // state is put back at the end.
        painter->save();
        if (option.state & QStyle::State_MouseOver) {
            QColor hover = option.palette.color(QPalette::Text);
            hover.setAlphaF(0.06);
            painter->fillRect(option.rect, hover);
        }
        const QColor primary = option.palette.color(QPalette::Text);
        // QRect's centre is a whole number: in a row from 0 that is 48 high it is 23, so the
        // picture spans 5.5 to 41.5.
        const QRectF avatar(option.rect.left() + 6, option.rect.center().y() - 18 + 0.5, 36, 36);
        paintContactAvatar(*painter, avatar, contact.thumbnailImageData, contactDisplayName(contact), primary);
        const double left = avatar.right() + 10;
        // Name and number share this box, one at its top and one at its bottom. In a row 300 wide
        // from 0, the picture ends at 42, the text starts at 52 and is 299 - 52 - 6 = 241 wide.
        const QRectF textRect(left, option.rect.top() + 6, option.rect.right() - left - 6, option.rect.height() - 12);
        painter->setPen(primary);
        const QFontMetrics metrics(option.font);
        const QString name = metrics.elidedText(contactDisplayName(contact), Qt::ElideRight, int(textRect.width()));
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, name);
        if (!contact.phoneNumbers.isEmpty()) {
            painter->setFont(strip::textStyleFont(strip::TextStyle::subheadline));
            painter->setPen(strip::textShade(option.palette, strip::TextShade::secondary));
            painter->drawText(textRect, Qt::AlignLeft | Qt::AlignBottom, contact.phoneNumbers.first().value);
        }
        painter->restore();
    }
};

} // namespace

ContactPickSheet::ContactPickSheet(platform::AddressBook book, OnSelect onSelect, QWidget* parent)
    : QDialog(parent), m_book(std::move(book)), m_onSelect(std::move(onSelect))
{
    setObjectName(QStringLiteral("contactPickSheet"));
    setWindowTitle(QStringLiteral("Choose a contact"));
    setModal(true);
    setMinimumSize(400, 420);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Choose a contact"), this);
    QFont headline = title->font();
    headline.setWeight(QFont::DemiBold);
    title->setFont(headline);
    layout->addWidget(title);
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("contactSearchField"));
    m_search->setPlaceholderText(QStringLiteral("Search name or number"));
    settings::nameAfterPlaceholder(m_search);
    layout->addWidget(m_search);

    m_stack = new QStackedWidget(this);
    m_progress = new QProgressBar(m_stack);
    // An empty range makes the bar show endless activity, as the read reports no progress.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    auto* progressPage = new QWidget(m_stack);
    auto* progressLayout = new QVBoxLayout(progressPage);
    progressLayout->addWidget(m_progress);
    progressLayout->addStretch(1);
    // Added first, so it has index 0, by which showState() selects it.
    m_stack->addWidget(progressPage);
    m_message = new QLabel(m_stack);
    m_message->setObjectName(QStringLiteral("contactPickMessage"));
    m_message->setWordWrap(true);
    // Load errors are shown here too, and plain text keeps markup in them from being interpreted.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_stack->addWidget(m_message);
    m_model = new ContactListModel(this);
    m_list = new strip::HoverKeptView<QListView>(m_stack);
    m_list->setObjectName(QStringLiteral("contactPickList"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new ContactRowDelegate(m_list));
    strip::repaintWhenPicturesArrive(m_list->viewport());
    m_list->setMouseTracking(true);
    m_list->setUniformItemSizes(true);
    m_list->setMinimumHeight(280);
    m_stack->addWidget(m_list);
    layout->addWidget(m_stack, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("contactPickCancel"));
    // Buttons in a QDialog are auto-default, so without this Return in the search field would
    // press Cancel.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(m_search, &QLineEdit::textChanged, this, &ContactPickSheet::applyQuery);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { pick(index.row()); });
    connect(m_list, &QListView::activated, this, [this](const QModelIndex& index) { pick(index.row()); });
    // Comes last because it calls showState() at once, which needs the stack and the message
    // label.
    loadContacts();
}

// Can be called again to reload. The former contacts stay in m_contacts until a new result
// arrives, though the progress page covers them.
void ContactPickSheet::loadContacts()
{
    m_isLoading = true;
    m_loadError.reset();
    showState();
    // An earlier read may still be running; with its watcher cut off, its late result can't
    // replace the newer one.
    if (m_watcher)
        m_watcher->disconnect(this);
    m_watcher = new QFutureWatcher<std::expected<QList<platform::Contact>, QString>>(this);
    // Connected before setFuture(), so that the end of a very quick read isn't missed.
    connect(m_watcher, &QFutureWatcherBase::finished, this, [this, watcher = m_watcher] {
        if (watcher != m_watcher)
            return;
        const std::expected<QList<platform::Contact>, QString> result = watcher->result();
        m_isLoading = false;
        // A failure leaves the former m_contacts in place; showState() tests the error first, so
        // they stay hidden.
        if (result)
            m_contacts = *result;
        else
            m_loadError = result.error();
        // Filters by the text in the field now, which may have been typed during the read.
        applyQuery();
        emit loaded();
    });
    // The worker gets its own copy of the book and never reaches the sheet, which may be gone
    // before the read ends.
    const platform::AddressBook book = m_book;
    m_watcher->setFuture(QtConcurrent::run(&platform::workerPool(), [book] { return loadPickableContacts(book); }));
}

QString ContactPickSheet::query() const
{
    return m_search->text();
}

void ContactPickSheet::setQuery(const QString& query)
{
    m_search->setText(query);
}

void ContactPickSheet::applyQuery()
{
    m_model->setContacts(filteredContacts(m_contacts, m_search->text()));
    showState();
}

// The order of the tests matters: loading hides an old result, and an error hides old contacts.
// The list's test looks at m_contacts and not at the filtered rows, so a search without a match
// shows an empty list and not the message about missing numbers.
void ContactPickSheet::showState()
{
    // One label serves both messages, so each branch sets its own colour; otherwise the warning
    // colour would stay on after a failed load.
    QPalette palette = m_message->palette();
    if (m_isLoading) {
        m_stack->setCurrentIndex(0);
    } else if (m_loadError) {
        m_message->setText(*m_loadError);
        palette.setColor(QPalette::WindowText, warningColour());
        m_message->setPalette(palette);
        m_stack->setCurrentWidget(m_message);
    } else if (!m_contacts.isEmpty()) {
        m_stack->setCurrentWidget(m_list);
    } else {
        m_message->setText(QStringLiteral("No contacts with phone numbers."));
        // The shade comes from the sheet's own palette, as the label's may still hold the warning
        // colour.
        palette.setColor(QPalette::WindowText, strip::textShade(this->palette(), strip::TextShade::secondary));
        m_message->setPalette(palette);
        m_stack->setCurrentWidget(m_message);
    }
}

// The row counts within the filtered rows shown now, not within m_contacts. A row out of range
// does nothing and leaves the sheet open.
void ContactPickSheet::pick(int row)
{
    if (row < 0 || row >= m_model->contacts().size())
        return;
    // Copied, because the callback could change the query and so replace the model's rows while it
    // still uses the contact.
    const platform::Contact contact = m_model->contacts().at(row);
    if (m_onSelect)
        m_onSelect(contact);
    accept();
}

} // namespace tessarine::widgets::contacts

#include "moc_ContactPickSheet.cpp"
