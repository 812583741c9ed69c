/*
 * Builds a search widget's settings page: a browser picker tied to a stored setting, and a list of
 * past searches that can be removed singly or all at once. The picker and the setting follow each
 * other, with the picker's signals blocked while the stored value is being shown. History changes
 * go to the shared history manager, not to the rows; its entriesChanged signal then leads to
 * rebuildHistory, which brings rows, empty text and clear button into line.
 */
#include "widgets/desk/SearchSettingsPage.h"

#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"

#include <QComboBox>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessarine::widgets::desk {

namespace {

// Gives the visit in the user's time zone and in the short formats of the default locale, date
// first.
QString searchVisitedText(const QDateTime& visitedAt)
{
    const QLocale locale;
    const QDateTime local = visitedAt.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + u' '
           + locale.toString(local.time(), QLocale::ShortFormat);
}

} // namespace

SearchSettingsPage::SearchSettingsPage(const SearchWidgetKind& kind, SearchViewServices services, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_services(services)
{
    setObjectName(kind.id + QStringLiteral("SettingsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    QGroupBox* browser = settings::makeSection(QStringLiteral("Browser"), this);
    m_picker = new QComboBox;
    m_picker->setObjectName(QStringLiteral("browserPicker"));
    // Each item carries the setting's string form as its data, so finding and storing a choice
    // depends on neither its title nor its position.
    for (WebSearchBrowser value : settings::kAllWebSearchBrowsers)
        m_picker->addItem(webSearchBrowserTitle(value), settings::toString(value));
    settings::addRow(browser, settings::makeLabelledRow(kind.pickerLabel, m_picker, browser));
    settings::addRow(browser, settings::makeCaption(kind.helpText, browser));
    layout->addWidget(browser);

    // Shows the stored choice. Without the blocker, setCurrentIndex would emit currentIndexChanged
    // and write the value just read back into the store. A value that is not in the list gives
    // index -1, which leaves nothing selected.
    auto showBrowser = [this] {
        const int index = m_picker->findData(settings::toString(m_kind.browser->get(m_services.store)));
        const QSignalBlocker blocker(m_picker);
        m_picker->setCurrentIndex(index);
    };
    showBrowser();
    kind.browser->onChange(m_services.store, this, showBrowser);
    // Item data that does not parse as a browser leaves the setting as it was.
    connect(m_picker, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (const auto value = settings::webSearchBrowserFromString(m_picker->itemData(index).toString()))
            m_kind.browser->set(m_services.store, *value);
    });

    QGroupBox* history = settings::makeSection(QStringLiteral("History"), this);
    auto* body = new QWidget(history);
    m_rowsLayout = new QVBoxLayout(body);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    settings::addRow(history, body);
    m_empty = settings::makeSecondaryText(kind.emptyHistoryText, history);
    m_empty->setObjectName(QStringLiteral("emptyHistory"));
    settings::addRow(history, m_empty);
    m_clear = new QPushButton(QStringLiteral("Clear all history…"), history);
    m_clear->setObjectName(QStringLiteral("clearHistory"));
    QPalette destructive = m_clear->palette();
    destructive.setColor(QPalette::ButtonText, QColor(0xd7, 0x2d, 0x2d));
    m_clear->setPalette(destructive);
    settings::addRow(history, m_clear);
    connect(m_clear, &QPushButton::clicked, this, &SearchSettingsPage::confirmClear);
    layout->addWidget(history);
    layout->addStretch(1);

    connect(&m_services.history, &SearchHistoryManager::entriesChanged, this, &SearchSettingsPage::rebuildHistory);
    // The first fill has to wait until m_rowsLayout, m_empty and m_clear exist, because
    // rebuildHistory uses them without a null check.
    rebuildHistory();
}

void SearchSettingsPage::rebuildHistory()
{
    const QList<SearchHistoryEntry>& entries = m_services.history.entries();
    QStringList keys;
    QVariantList shown;
    // Keys and values are added in the order of the entries, so one index means the same search in
    // all three lists: index 2 is the third key, the third value and entries.at(2).
    for (const SearchHistoryEntry& entry : entries) {
        keys.append(entry.id.toString());
        shown.append(QVariant::fromValue(entry));
    }
    m_rows.sync(m_rowsLayout, 0, keys, shown, [&](int index) { return makeHistoryRow(entries.at(index)); });
    // Exactly one of the two is shown: the empty text without entries, the clear button with them.
    m_empty->setVisible(entries.isEmpty());
    m_clear->setVisible(!entries.isEmpty());
}

QWidget* SearchSettingsPage::makeHistoryRow(const SearchHistoryEntry& entry)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("historyRow"));
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 2, 0, 2);
    auto* text = new QLabel(row);
    // Typed text such as "<b>" must appear as it was entered; a label left to detect the format
    // could take it for markup.
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setText(entry.text);
    // Room for two lines: a line spacing of 16 gives a limit of 34 pixels, and text that wraps
    // further is cut off.
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
    // With its width hint ignored, a long search takes the space left beside the time instead of
    // widening the page.
    text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    rowLayout->addWidget(text, 1, Qt::AlignTop);
    QLabel* time = settings::makeCaption(searchVisitedText(entry.visitedAt), row);
    time->setWordWrap(false);
    rowLayout->addWidget(time, 0, Qt::AlignTop);
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    // The entry is captured by value, since the parameter refers into the history's list, which
    // may change before the menu is opened.
    connect(row, &QWidget::customContextMenuRequested, this, [this, row, entry](const QPoint& at) {
        auto* menu = new QMenu(row);
        menu->setObjectName(QStringLiteral("historyRowMenu"));
        // popup() returns at once, so the menu lives on the heap and deletes itself when it
        // closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // A menu is a window of its own and would not take the page's light or dark palette.
        menu->setPalette(row->palette());
        QAction* remove = menu->addAction(QStringLiteral("Remove from history"));
        // Removing rebuilds the rows, the menu's own row included: do it once the menu is gone.
        connect(
            remove, &QAction::triggered, this, [this, entry] { m_services.history.removeEntry(entry); },
            Qt::QueuedConnection);
        menu->popup(row->mapToGlobal(at));
    });
    return row;
}

void SearchSettingsPage::confirmClear()
{
    // open() does not wait for an answer either, so the dialog must outlive this call; it deletes
    // itself on closing, and the choice arrives through buttonClicked.
    auto* dialog = new QMessageBox(this);
    dialog->setObjectName(QStringLiteral("confirmClear"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setPalette(palette());
    dialog->setIcon(QMessageBox::Warning);
    dialog->setWindowTitle(m_kind.clearTitle);
    dialog->setText(m_kind.clearTitle);
    QPushButton* clearAll = dialog->addButton(QStringLiteral("Clear all"), QMessageBox::DestructiveRole);
    clearAll->setObjectName(QStringLiteral("clearAll"));
    dialog->addButton(QMessageBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    // Pressing Enter straight away cancels, so clearing takes a deliberate choice.
    dialog->setDefaultButton(QMessageBox::Cancel);
    // Only the "Clear all" button empties the history; Cancel falls through and changes nothing.
    connect(dialog, &QMessageBox::buttonClicked, this, [this, clearAll](QAbstractButton* button) {
        if (button == clearAll)
            m_services.history.setEntries({});
    });
    dialog->open();
}

} // namespace tessarine::widgets::desk

#include "moc_SearchSettingsPage.cpp"
