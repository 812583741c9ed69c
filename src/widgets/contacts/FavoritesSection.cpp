/*
 * Fills the titled favourites row and refills it from scratch whenever the manager reports changed
 * favourites or the avatar store reports changed pictures. The constructor connects both signals
 * and then runs the same refill once, so the row is right before a signal arrives. No list of
 * chips is stored: the direct children of the row widget are the record, and a refill must detach
 * old chips before it adds new ones. A click hands the chip's own copy of its favourite to the tap
 * callback.
 */
#include "widgets/contacts/FavoritesSection.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "strip/TextStyle.h"
#include "widgets/contacts/ContactFavoritesManager.h"
#include "widgets/contacts/FavoriteChip.h"
#include "widgets/contacts/QuickTextAvatarView.h"
#include "widgets/contacts/SharedContactAvatarStore.h"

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

FavoritesSection::FavoritesSection(ContactFavoritesManager& manager, ToolTip toolTip, Tap tap, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_toolTip(std::move(toolTip)), m_tap(std::move(tap))
{
    setObjectName(QStringLiteral("favoritesSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_title = new QLabel(QStringLiteral("Favorites"), this);
    m_title->setFont(strip::textStyleFont(strip::TextStyle::subheadline, QFont::DemiBold));
    colourTitle();
    layout->addWidget(m_title);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row keeps its own width and scrolls sideways instead of being squeezed into the
    // viewport, so rebuild() has to size it by hand.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_row = new QWidget;
    m_row->setAutoFillBackground(false);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 2, 0, 2);
    m_rowLayout->setSpacing(8);
    m_scroll->setWidget(m_row);
    layout->addWidget(m_scroll);
    connect(&m_manager, &ContactFavoritesManager::favoritesChanged, this, &FavoritesSection::rebuild);
    connect(&m_manager.avatars(), &SharedContactAvatarStore::entriesChanged, this, &FavoritesSection::rebuild);
    rebuild();
}

void FavoritesSection::colourTitle()
{
    QPalette secondary = m_title->palette();
    // The shade is derived from the section's palette, not from the label's, which already holds
    // the shade set last time. Only the label's palette is written, so this does not bring
    // changeEvent() back with another PaletteChange.
    secondary.setColor(QPalette::WindowText, strip::textShade(palette(), strip::TextShade::secondary));
    m_title->setPalette(secondary);
}

void FavoritesSection::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        colourTitle();
}

QList<FavoriteChip*> FavoritesSection::chips() const
{
    return m_row->findChildren<FavoriteChip*>(QString(), Qt::FindDirectChildrenOnly);
}

void FavoritesSection::rebuild()
{
    for (FavoriteChip* chip : chips()) {
        m_rowLayout->removeWidget(chip);
        chip->hide();
        // Detaching takes the chip out of chips() at once, while deleteLater() lets it live until
        // control is back in the event loop. A tap that changes the favourites can lead here from
        // inside that chip's own clicked signal.
        chip->setParent(nullptr);
        chip->deleteLater();
    }
    const QList<ContactFavorite>& favorites = m_manager.favorites();
    for (const ContactFavorite& favorite : favorites) {
        auto* chip = new FavoriteChip(
            favorite, favoritePicture(favorite, m_manager.avatars().avatarData(favorite.contactIdentifier)),
            m_toolTip(favorite), m_row);
        // The favourite is captured by value because the click comes long after the loop, when the
        // manager's list may have changed.
        connect(chip, &QAbstractButton::clicked, this, [this, favorite] { m_tap(favorite); });
        m_rowLayout->addWidget(chip, 0, Qt::AlignVCenter);
        // A child added to a parent that is already on screen stays hidden until it is shown.
        chip->show();
    }
    m_row->adjustSize();
    m_scroll->setFixedHeight(m_row->sizeHint().height());
    setVisible(!favorites.isEmpty());
}

} // namespace tessarine::widgets::contacts

#include "moc_FavoritesSection.cpp"
