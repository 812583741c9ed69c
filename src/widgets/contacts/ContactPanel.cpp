/*
 * Provides the common base of the contact panels: a column with optional favourites above a phone
 * field, and hooks for the derived panel. Derived classes add their own controls through
 * panelLayout and react in favoriteTapped, lookChanged and appeared, none of which the constructor
 * calls. The caption helpers below style the message lines of such panels.
 */
#include "widgets/contacts/ContactPanel.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "strip/TextStyle.h"
#include "widgets/contacts/ContactFavoritesManager.h"
#include "widgets/contacts/QuickTextAvatarView.h"
#include "widgets/contacts/SharedContactAvatarStore.h"
#include "settings/FormControls.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimerEvent>
#include <QVBoxLayout>

namespace tessarine::widgets::contacts {

ContactPanel::ContactPanel(ContactPanelMode mode, ContactFavoritesManager& manager, platform::UserDefaults& defaults,
                           LinkOpener& opener, QString lastPhoneKey, FavoritesSection::ToolTip chipToolTip,
                           QWidget* parent)
    : QWidget(parent)
    , m_mode(mode)
    , m_manager(manager)
    , m_defaults(defaults)
    , m_opener(opener)
    , m_lastPhoneKey(std::move(lastPhoneKey))
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(12, 12, 12, 12);
    m_layout->setSpacing(12);
    // Outside the popover no section is made, so favoritesSection() returns null and chip taps
    // never occur.
    if (m_mode == ContactPanelMode::menuBarPopover) {
        m_favorites = new FavoritesSection(
            m_manager, std::move(chipToolTip), [this](const ContactFavorite& favorite) { favoriteTapped(favorite); },
            this);
        m_layout->addWidget(m_favorites);
    }
    m_phone = new QLineEdit(this);
    m_phone->setPlaceholderText(QStringLiteral("Phone or +country code"));
    settings::nameAfterPlaceholder(m_phone);
    m_layout->addWidget(m_phone);
}

void ContactPanel::setButtonSymbol(QAbstractButton* button, const QString& symbol) const
{
    // The colour is read at the time of the call, so a lookChanged override has to set its symbols
    // again.
    platform::setSymbolIcon(button, symbol, 16, palette().color(QPalette::ButtonText), devicePixelRatioF());
}

void ContactPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // An override that changes the panel's own palette would bring this event back here.
    if (event->type() == QEvent::PaletteChange)
        lookChanged();
}

void ContactPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    // Set before the hook runs; hiding and showing the same panel again fills in nothing.
    m_appeared = true;
    const QString lastPhone = m_defaults.string(m_lastPhoneKey, QString());
    // A number already in the field wins over the stored one.
    if (m_phone->text().isEmpty() && !lastPhone.isEmpty())
        m_phone->setText(lastPhone);
    appeared();
}

QLabel* makePanelCaption(QWidget* parent)
{
    auto* caption = new QLabel(parent);
    caption->setWordWrap(true);
    // Keeps characters such as "<" in a message from being read as markup.
    caption->setTextFormat(Qt::PlainText);
    caption->setFont(strip::textStyleFont(strip::TextStyle::subheadline));
    return caption;
}

void setPanelCaption(QLabel* caption, const QString& text, bool warning)
{
    caption->setText(text);
    // Starts from the parent's palette because the caption's own still holds the last colour:
    // after a warning, normal text would otherwise be a faded orange.
    QPalette palette = caption->parentWidget() ? caption->parentWidget()->palette() : caption->palette();
    QColor colour = warning ? QColor(255, 149, 0) : palette.color(QPalette::WindowText);
    if (!warning)
        colour.setAlphaF(0.6);
    palette.setColor(QPalette::WindowText, colour);
    caption->setPalette(palette);
    caption->setProperty("warning", warning);
}

} // namespace tessarine::widgets::contacts

#include "moc_ContactPanel.cpp"
