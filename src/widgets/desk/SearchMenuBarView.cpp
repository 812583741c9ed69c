/*
 * Shows a search widget as a symbol button and opens its search field in a popover on a click. The
 * flag m_showPopover holds the wanted state; a click flips it through setShowPopover, which passes
 * it to the anchor with one callback for closing and one that builds the content. That content is
 * a fresh SearchWidgetView, so its typed text is copied into m_query as it changes and given to
 * the next one.
 */
#include "widgets/desk/SearchMenuBarView.h"

#include "platform/words/TextUnits.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/SymbolButton.h"
#include "widgets/desk/SearchFieldWithSuggestions.h"
#include "widgets/desk/SearchWidgetView.h"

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

constexpr int kPopoverMinimumWidth = 300;
constexpr double kSearchSymbolPointSize = 17;

} // namespace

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
    // Both sizes have the same width, 300, so only the height can vary, between 40 and 400.
    options.fitToContent = strip::PopoverSizeRange{QSize(kPopoverMinimumWidth, 40), QSize(kPopoverMinimumWidth, 400)};
    m_anchor = new strip::PopoverAnchor(m_button, options);
    connect(m_button, &QAbstractButton::clicked, this, [this] { setShowPopover(!m_showPopover); });
    connect(&m_services.store, &Store::tessarineMenuBarScaleChanged, this, &SearchMenuBarView::redraw);
    redraw();
}

SearchMenuBarView::~SearchMenuBarView()
{
    // The pointer is null when no popover exists, and delete then does nothing.
    delete popover();
}

void SearchMenuBarView::redraw()
{
    // A preview stays at 17 whatever the store holds; elsewhere a scale of 1.2 gives 20.4.
    m_button->setPixelSize(kSearchSymbolPointSize * (m_inPreview ? 1.0 : m_services.store.tessarineMenuBarScale()));
    adjustSize();
    updateGeometry();
}

void SearchMenuBarView::setShowPopover(bool show)
{
    // A queued close may arrive when the flag is already false; it ends here.
    if (m_showPopover == show)
        return;
    m_showPopover = show;
    // isDark may be an empty function, so it is tested before the call. It is asked again at each
    // opening.
    if (show)
        m_anchor->setForceDark(m_services.isDark && m_services.isDark());
    // The closing callback only resets the flag; going through setShowPopover would call the
    // anchor again.
    m_anchor->updatePopover(
        m_showPopover, [this] { m_showPopover = false; },
        [this]() -> QWidget* {
            auto* content = new SearchWidgetView(m_kind, m_services, m_query);
            content->setAutoFillBackground(false);
            connect(content->field(), &SearchFieldWithSuggestions::queryChanged, this,
                    [this](const QString& query) { m_query = query; });
            // Closing from inside the popover's own signal would delete the sender under it.
            connect(
                content, &SearchWidgetView::submitted, this, [this] { setShowPopover(false); }, Qt::QueuedConnection);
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

#include "moc_SearchMenuBarView.cpp"
