#include "widgets/desk/SearchWidgetViews.h"

#include "platform/words/PlatformWords.h"
#include "platform/words/TextUnits.h"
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
        &searchSettings::webSearchBrowser,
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
        &searchSettings::mapsBrowser,
        [](const QString& text, WebSearchBrowser browser, BrowserLauncher& launcher) {
            openMapsSearch(text, browser, launcher);
        },
    };
    return kind;
}

void submitSearch(const SearchWidgetKind& kind, const SearchViewServices& services, const QString& query)
{
    const QString trimmed = platform::trimmedWhitespaceAndNewlines(query);
    if (trimmed.isEmpty())
        return;
    kind.open(trimmed, kind.browser->get(services.store), services.launcher);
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

} // namespace tessarine::widgets::desk
