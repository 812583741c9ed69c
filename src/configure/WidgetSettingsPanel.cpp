/*
 * Turns the current sidebar selection into the one page that fills the panel. A selection change
 * is first classified into a page kind, then the old page is deleted and a new one built in its
 * place, so pages are not cached and a widget's page is made afresh on each visit. The two helpers
 * build the plain parts, the empty-state sheet and the header above a widget's settings; the
 * larger pages are separate classes that are handed the shared services. Each page is a child of
 * the panel, which therefore owns it.
 */
#include "configure/WidgetSettingsPanel.h"

#include "configure/ConfigureNotifications.h"
#include "configure/ConfigureSelection.h"
#include "configure/FocusGroupsDetailView.h"
#include "configure/SeparatorSettingsView.h"
#include "configure/WidgetSettingsContent.h"
#include "settings/FormControls.h"

#include "settings/WidgetCatalogue.h"
#include "settings/WidgetIconView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessarine::configure {

namespace {

QWidget* makePlaceholder(QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("placeholder"));
    auto* layout = new QVBoxLayout(page);
    layout->addStretch(1);
    auto* symbol = new QLabel(page);
    // Read from the palette once, while the page is being built, then thinned to 45% opacity so
    // the symbol stays fainter than the title.
    QColor secondary = page->palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.45f);
    settings::showSymbol(symbol, QStringLiteral("square.grid.2x2"), 44, secondary);
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);
    auto* title = new QLabel(QStringLiteral("Select a widget"), page);
    title->setObjectName(QStringLiteral("placeholderTitle"));
    QFont font = title->font();
    // Relative to the label's own font, so a 10 pt base gives a 14 pt title.
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    title->setFont(font);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto* description =
        settings::makeSecondaryText(QStringLiteral("Choose a widget from the list to configure its settings."), page);
    description->setAlignment(Qt::AlignCenter);
    layout->addWidget(description);
    layout->addStretch(1);
    return page;
}

QWidget* makeWidgetHeader(const settings::AnyTessarineWidget& widget, QWidget* parent)
{
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("widgetHeader"));
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(20, 16, 20, 4);
    layout->setSpacing(12);
    // In the text colour of whichever look the window is in when it paints.
    layout->addWidget(new settings::WidgetIconView(widget.icon(), 28, QColor(), header));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(widget.name(), header);
    // Without this QLabel guesses the format, and a name that looks like markup would be rendered
    // as rich text.
    name->setTextFormat(Qt::PlainText);
    QFont font = name->font();
    font.setPointSizeF(font.pointSizeF() * 1.3);
    font.setWeight(QFont::DemiBold);
    name->setFont(font);
    texts->addWidget(name);
    auto* description = settings::makeSecondaryText(widget.description(), header);
    description->setWordWrap(true);
    texts->addWidget(description);
    layout->addLayout(texts, 1);
    return header;
}

} // namespace

WidgetSettingsPanel::WidgetSettingsPanel(ConfigureServices& services, ConfigureSelection& selection, QWidget* parent)
    : QWidget(parent), m_services(services), m_selection(selection)
{
    setObjectName(QStringLiteral("widgetSettingsPanel"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(&selection, &ConfigureSelection::selectedWidgetIdChanged, this, &WidgetSettingsPanel::showSelection);
    showSelection();
}

// No selection and an id the catalogue does not know both end as the placeholder, so a stale id
// needs no handling by the caller.
WidgetSettingsPanel::PageKind WidgetSettingsPanel::pageKindFor(const std::optional<QString>& selection)
{
    if (!selection)
        return PageKind::placeholder;
    if (*selection == kFocusGroupsPageId)
        return PageKind::focusGroups;
    if (*selection == kSettingsPageId)
        return PageKind::stripSettings;
    return settings::widgetForId(*selection) ? PageKind::widget : PageKind::placeholder;
}

void WidgetSettingsPanel::showSelection()
{
    const std::optional<QString> selection = m_selection.selectedWidgetId();
    // The flag is needed because m_shown starts empty, which equals "nothing selected": without it
    // the first call would return early and leave the panel with no page.
    if (m_hasShown && selection == m_shown)
        return;
    m_hasShown = true;
    m_shown = selection;
    // Deleting a widget also takes it out of its parent and layout, so the layout never holds two
    // pages. On the first call the pointer is null and this does nothing.
    delete m_page;
    m_kind = pageKindFor(selection);
    switch (m_kind) {
    case PageKind::placeholder:
        m_page = makePlaceholder(this);
        break;
    case PageKind::focusGroups:
        m_page = new FocusGroupsDetailView(m_services, m_selection, this);
        break;
    case PageKind::stripSettings: {
        auto* scroll = new QScrollArea(this);
        scroll->setObjectName(QStringLiteral("stripSettingsScroll"));
        // Its controls take the keys, and it scrolls to the one that has them: no silent stop of its own.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // Needs no parent here, as setWidget makes the scroll area its owner.
        scroll->setWidget(new SeparatorSettingsView(m_services));
        m_page = scroll;
        break;
    }
    case PageKind::widget: {
        // Dereferenced below without a check: pageKindFor gives this kind only after the same
        // look-up has succeeded.
        const auto widget = settings::widgetForId(*selection);
        auto* page = new QWidget(this);
        page->setObjectName(QStringLiteral("widgetPage:") + *selection);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(makeWidgetHeader(*widget, page));
        // The stretch of 1 gives the content the height left over by the header.
        layout->addWidget(new WidgetSettingsContent(*selection, m_services, page), 1);
        m_page = page;
        break;
    }
    }
    m_layout->addWidget(m_page);
    // A child created when its parent is already visible starts hidden, so a page built after a
    // selection change is shown explicitly.
    m_page->show();
}

} // namespace tessarine::configure

#include "moc_WidgetSettingsPanel.cpp"
