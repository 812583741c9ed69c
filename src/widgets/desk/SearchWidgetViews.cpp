#include "widgets/desk/SearchWidgetViews.h"

#include "platform/words/PlatformWords.h"
#include "platform/words/TextUnits.h"
#include "platform/x11/AppearanceSource.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "widgets/desk/SearchFieldWithSuggestions.h"
#include "strip/SymbolButton.h"

#include <QComboBox>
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

using Store = settings::WidgetSettingsStore;

constexpr int kContentInset = 12;
constexpr int kPopoverMinimumWidth = 300;
constexpr double kSearchSymbolPointSize = 17;

QString visitedText(const QDateTime& visitedAt)
{
    const QLocale locale;
    const QDateTime local = visitedAt.toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + u' ' + locale.toString(local.time(), QLocale::ShortFormat);
}

} // namespace

const SearchWidgetKind& SearchWidgetKind::web()
{
    static const SearchWidgetKind kind{
        QStringLiteral("websearch"),
        QStringLiteral("magnifyingglass"),
        QStringLiteral("Search the web…"),
        QStringLiteral("Open searches in"),
        QStringLiteral("Type a site like youtube.com to open it directly, or any other text to search with Google. "
                       "If Safari or Chrome isn’t installed, the system default browser is used."),
        QStringLiteral("No visits yet. Searches and sites you open are listed here."),
        QStringLiteral("Clear all web search history?"),
        &Store::webSearchBrowser,
        &Store::setWebSearchBrowser,
        &Store::webSearchBrowserChanged,
        [](const QString& text, WebSearchBrowser browser, BrowserLauncher& launcher) {
            openWebSearch(text, browser, launcher);
        },
    };
    return kind;
}

const SearchWidgetKind& SearchWidgetKind::maps()
{
    static const SearchWidgetKind kind{
        QStringLiteral("maps"),
        QStringLiteral("map"),
        QStringLiteral("Search Google Maps…"),
        QStringLiteral("Open maps in"),
        QStringLiteral("Opens Google Maps in Safari or Chrome. Paste a full https:// URL to open it directly, or type an "
                       "address / place / business name to search."),
        QStringLiteral("No searches yet. Places and queries you open are listed here."),
        QStringLiteral("Clear all maps history?"),
        &Store::mapsBrowser,
        &Store::setMapsBrowser,
        &Store::mapsBrowserChanged,
        [](const QString& text, WebSearchBrowser browser, BrowserLauncher& launcher) {
            openMapsSearch(text, browser, launcher);
        },
    };
    return kind;
}

namespace {

bool desktopIsDark()
{
    return platform::AppearanceSource::shared().isDark();
}

} // namespace

SearchViewServices SearchViewServices::sharedWeb()
{
    return {WebSearchHistoryManager::shared(), Store::shared(), BrowserLauncher::shared(), desktopIsDark};
}

SearchViewServices SearchViewServices::sharedMaps()
{
    return {MapsHistoryManager::shared(), Store::shared(), BrowserLauncher::shared(), desktopIsDark};
}

void submitSearch(const SearchWidgetKind& kind, const SearchViewServices& services, const QString& query)
{
    const QString trimmed = platform::trimmedWhitespaceAndNewlines(query);
    if (trimmed.isEmpty())
        return;
    kind.open(trimmed, (services.store.*kind.browser)(), services.launcher);
    services.history.addEntry(trimmed);
}

void submitWebSearch(const QString& query, const SearchViewServices& services)
{
    submitSearch(SearchWidgetKind::web(), services, query);
}

void submitMapsSearch(const QString& query, const SearchViewServices& services)
{
    submitSearch(SearchWidgetKind::maps(), services, query);
}

// --- SearchWidgetView ----------------------------------------------------------------------------

SearchWidgetView::SearchWidgetView(const SearchWidgetKind& kind, SearchViewServices services, const QString& query,
                                   QWidget* parent)
    : QWidget(parent), m_kind(kind), m_services(services)
{
    setObjectName(kind.id + QStringLiteral("WidgetView"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kContentInset, kContentInset, kContentInset, kContentInset);
    m_field = new SearchFieldWithSuggestions(services.history, kind.placeholder, true, query, this);
    layout->addWidget(m_field);
    connect(m_field, &SearchFieldWithSuggestions::submitted, this, [this] {
        submitSearch(m_kind, m_services, m_field->query());
        emit submitted();
    });
}

// --- SearchMenuBarView ---------------------------------------------------------------------------

SearchMenuBarView::SearchMenuBarView(const SearchWidgetKind& kind, SearchViewServices services,
                                     bool configureMenuBarPreview, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_services(services), m_inPreview(configureMenuBarPreview)
{
    setObjectName(kind.id + QStringLiteral("MenuBarView"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_button = new strip::SymbolButton(kind.symbol, kSearchSymbolPointSize, this);
    m_button->setObjectName(QStringLiteral("symbolButton"));
    m_button->setMargin(2);
    layout->addWidget(m_button, 0, Qt::AlignCenter);
    strip::PopoverAnchor::Options options;
    options.forceDark = false;
    options.refreshInPlace = false;
    options.fitToContent = strip::PopoverSizeRange{QSize(kPopoverMinimumWidth, 40), QSize(kPopoverMinimumWidth, 400)};
    m_anchor = new strip::PopoverAnchor(m_button, options);
    connect(m_button, &QAbstractButton::clicked, this, [this] { setShowPopover(!m_showPopover); });
    connect(&m_services.store, &Store::tessarineMenuBarScaleChanged, this, &SearchMenuBarView::redraw);
    redraw();
}

SearchMenuBarView::~SearchMenuBarView()
{
    delete popover();
}

void SearchMenuBarView::redraw()
{
    m_button->setPixelSize(kSearchSymbolPointSize * (m_inPreview ? 1.0 : m_services.store.tessarineMenuBarScale()));
    adjustSize();
    updateGeometry();
}

void SearchMenuBarView::setShowPopover(bool show)
{
    if (m_showPopover == show)
        return;
    m_showPopover = show;
    if (show)
        m_anchor->setForceDark(m_services.isDark && m_services.isDark());
    m_anchor->updatePopover(
        m_showPopover, [this] { m_showPopover = false; },
        [this]() -> QWidget* {
            auto* content = new SearchWidgetView(m_kind, m_services, m_query);
            content->setAutoFillBackground(false);
            connect(content->field(), &SearchFieldWithSuggestions::queryChanged, this,
                    [this](const QString& query) { m_query = query; });
            // Closing from inside the popover's own signal would delete the sender under it.
            connect(content, &SearchWidgetView::submitted, this, [this] { setShowPopover(false); }, Qt::QueuedConnection);
            return content;
        });
}

QWidget* SearchMenuBarView::popover() const
{
    return m_anchor->popover();
}

SearchWidgetView* SearchMenuBarView::popoverContent() const
{
    const strip::StripPopover* open = m_anchor->popover();
    return open ? qobject_cast<SearchWidgetView*>(open->content()) : nullptr;
}

// --- SearchSettingsView --------------------------------------------------------------------------

SearchSettingsView::SearchSettingsView(const SearchWidgetKind& kind, SearchViewServices services, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_services(services)
{
    setObjectName(kind.id + QStringLiteral("SettingsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    QGroupBox* browser = settings::makeSection(QStringLiteral("Browser"), this);
    auto* pickerRow = new QWidget(browser);
    auto* pickerLayout = new QHBoxLayout(pickerRow);
    pickerLayout->setContentsMargins(0, 0, 0, 0);
    pickerLayout->addWidget(new QLabel(kind.pickerLabel, pickerRow));
    pickerLayout->addStretch(1);
    m_picker = new QComboBox(pickerRow);
    m_picker->setObjectName(QStringLiteral("browserPicker"));
    for (WebSearchBrowser value : settings::kAllWebSearchBrowsers)
        m_picker->addItem(platform::platformWords(webSearchBrowserTitle(value)), settings::toString(value));
    pickerLayout->addWidget(m_picker);
    settings::addRow(browser, pickerRow);
    settings::addRow(browser, settings::makeCaption(platform::platformWords(kind.helpText), browser));
    layout->addWidget(browser);

    auto showBrowser = [this] {
        const int index = m_picker->findData(settings::toString((m_services.store.*m_kind.browser)()));
        const QSignalBlocker blocker(m_picker);
        m_picker->setCurrentIndex(index);
    };
    showBrowser();
    connect(&m_services.store, kind.browserChanged, this, showBrowser);
    connect(m_picker, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (const auto value = settings::webSearchBrowserFromString(m_picker->itemData(index).toString()))
            (m_services.store.*m_kind.setBrowser)(*value);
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
    connect(m_clear, &QPushButton::clicked, this, &SearchSettingsView::confirmClear);
    layout->addWidget(history);
    layout->addStretch(1);

    connect(&m_services.history, &SearchHistoryManager::entriesChanged, this, &SearchSettingsView::rebuildHistory);
    rebuildHistory();
}

void SearchSettingsView::rebuildHistory()
{
    qDeleteAll(m_rows);
    m_rows.clear();
    const QList<SearchHistoryEntry>& entries = m_services.history.entries();
    for (const SearchHistoryEntry& entry : entries) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("historyRow"));
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 2, 0, 2);
        auto* text = new QLabel(row);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setText(entry.text);
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 2);
        text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        rowLayout->addWidget(text, 1, Qt::AlignTop);
        QLabel* time = settings::makeCaption(visitedText(entry.visitedAt), row);
        time->setWordWrap(false);
        rowLayout->addWidget(time, 0, Qt::AlignTop);
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(row, &QWidget::customContextMenuRequested, this, [this, row, entry](const QPoint& at) {
            auto* menu = new QMenu(row);
            menu->setObjectName(QStringLiteral("historyRowMenu"));
            menu->setAttribute(Qt::WA_DeleteOnClose);
            // A menu is a window of its own and would not take the page's light or dark palette.
            menu->setPalette(row->palette());
            QAction* remove = menu->addAction(QStringLiteral("Remove from history"));
            // Removing rebuilds the rows, the menu's own row included: do it once the menu is gone.
            connect(remove, &QAction::triggered, this, [this, entry] { m_services.history.removeEntry(entry); },
                    Qt::QueuedConnection);
            menu->popup(row->mapToGlobal(at));
        });
        m_rowsLayout->addWidget(row);
        m_rows.append(row);
    }
    m_empty->setVisible(entries.isEmpty());
    m_clear->setVisible(!entries.isEmpty());
}

void SearchSettingsView::confirmClear()
{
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
    dialog->setDefaultButton(QMessageBox::Cancel);
    connect(dialog, &QMessageBox::buttonClicked, this, [this, clearAll](QAbstractButton* button) {
        if (button == clearAll)
            m_services.history.setEntries({});
    });
    dialog->open();
}

} // namespace tessarine::widgets::desk
