/*
 * Frames a search field and carries out its submissions: when the field reports one, its text goes
 * to submitSearch and the view then emits its own submitted signal, so that a host such as the
 * popover can close.
 */
#include "widgets/desk/SearchWidgetView.h"

#include "platform/words/TextUnits.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/SymbolButton.h"
#include "widgets/desk/SearchFieldWithSuggestions.h"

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

constexpr int kSearchContentInset = 12;

} // namespace

SearchWidgetView::SearchWidgetView(const SearchWidgetKind& kind, SearchViewServices services, const QString& query,
                                   QWidget* parent)
    : QWidget(parent), m_kind(kind), m_services(services)
{
    setObjectName(kind.id + QStringLiteral("WidgetView"));
    // The view paints its own background by default; SearchMenuBarView turns this off for its
    // popover.
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kSearchContentInset, kSearchContentInset, kSearchContentInset, kSearchContentInset);
    m_field = new SearchFieldWithSuggestions(services.history, kind.placeholder, true, query, this);
    layout->addWidget(m_field);
    connect(m_field, &SearchFieldWithSuggestions::submitted, this, [this] {
        // The search runs before the signal is emitted, because a listener may close this view,
        // and the text is read from the field it owns.
        submitSearch(m_kind, m_services, m_field->query());
        emit submitted();
    });
}

} // namespace tessarine::widgets::desk

#include "moc_SearchWidgetView.cpp"
