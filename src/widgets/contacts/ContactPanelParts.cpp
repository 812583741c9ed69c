/*
 * Draws the favourites row and the busy spinner of the contact panels, and holds panel and caption
 * code that works with them. FavoritesSection makes its chips anew whenever the manager's
 * favourites or avatars change, and passes a tap on a chip to the callback given at construction.
 * BusyIndicator runs a timer only between its show and hide events, and each tick turns the arc
 * that paintEvent draws.
 */
#include "widgets/contacts/ContactPanelParts.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "widgets/contacts/ContactFavoritesManager.h"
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

// Both callbacks are later called without a check, so they must be set. The manager is held by
// reference and must outlive the section.
FavoritesSection::FavoritesSection(ContactFavoritesManager& manager, ToolTip toolTip, Tap tap, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_toolTip(std::move(toolTip)), m_tap(std::move(tap))
{
    setObjectName(QStringLiteral("favoritesSection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_title = new QLabel(QStringLiteral("Favorites"), this);
    QFont font = m_title->font();
    // One point smaller than the default but at least 8: 10 becomes 9 and 8 stays 8. A font sized
    // in pixels reports -1 and also ends at 8.
    font.setPointSizeF(std::max(8.0, font.pointSizeF() - 1));
    font.setWeight(QFont::DemiBold);
    m_title->setFont(font);
    colourTitle();
    layout->addWidget(m_title);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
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

// Takes the colour from the section's palette, not the title's own, which keeps the colour set
// here last time and would miss a change of look. The alpha is set, not multiplied, so repeated
// calls do not fade the text.
void FavoritesSection::colourTitle()
{
    QPalette secondary = m_title->palette();
    QColor text = palette().color(QPalette::WindowText);
    text.setAlphaF(0.6);
    secondary.setColor(QPalette::WindowText, text);
    m_title->setPalette(secondary);
}

void FavoritesSection::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // colourTitle changes only the label's palette, so it does not send this event back to the
    // section.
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
        chip->setParent(nullptr);
        // If a tap changes the favourites, this runs inside that chip's own clicked signal;
        // deleting it at once would destroy the sender while it is still emitting.
        chip->deleteLater();
    }
    const QList<ContactFavorite>& favorites = m_manager.favorites();
    for (const ContactFavorite& favorite : favorites) {
        auto* chip = new FavoriteChip(favorite, favoritePicture(favorite, m_manager.avatars().avatarData(favorite.contactIdentifier)),
                                      m_toolTip(favorite), m_row);
        // Each chip keeps its own copy of the favourite, so a later change to the manager's list
        // does not affect what the tap passes on.
        connect(chip, &QAbstractButton::clicked, this, [this, favorite] { m_tap(favorite); });
        m_rowLayout->addWidget(chip, 0, Qt::AlignVCenter);
        // Needed before adjustSize when the section is already on screen, where new children start
        // hidden and the layout would not count them.
        chip->show();
    }
    m_row->adjustSize();
    // Only the height is fixed; the width comes from the panel's layout, and a longer row runs
    // past the edge without a scroll bar.
    m_scroll->setFixedHeight(m_row->sizeHint().height());
    // Without favourites the whole section goes, title included, and the layout around it closes
    // the gap.
    setVisible(!favorites.isEmpty());
}

ContactPanel::ContactPanel(ContactPanelMode mode, ContactFavoritesManager& manager, platform::UserDefaults& defaults,
                           LinkOpener& opener, QString lastPhoneKey, FavoritesSection::ToolTip chipToolTip,
                           QWidget* parent)
    : QWidget(parent), m_mode(mode), m_manager(manager), m_defaults(defaults), m_opener(opener),
      m_lastPhoneKey(std::move(lastPhoneKey))
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(12, 12, 12, 12);
    m_layout->setSpacing(12);
    if (m_mode == ContactPanelMode::menuBarPopover) {
        m_favorites = new FavoritesSection(
            m_manager, std::move(chipToolTip), [this](const ContactFavorite& favorite) { favoriteTapped(favorite); }, this);
        m_layout->addWidget(m_favorites);
    }
    m_phone = new QLineEdit(this);
    m_phone->setPlaceholderText(QStringLiteral("Phone or +country code"));
    m_layout->addWidget(m_phone);
}

QIcon ContactPanel::buttonSymbol(const QString& symbol) const
{
    // The pixmap is painted in the palette's present colour and does not follow later changes by
    // itself.
    return QIcon(platform::symbolPixmap(symbol, 16, palette().color(QPalette::ButtonText), devicePixelRatioF()));
}

void ContactPanel::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        lookChanged();
}

void ContactPanel::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_appeared)
        return;
    m_appeared = true;
    const QString lastPhone = m_defaults.string(m_lastPhoneKey, QString());
    if (m_phone->text().isEmpty() && !lastPhone.isEmpty())
        m_phone->setText(lastPhone);
    appeared();
}

QLabel* makePanelCaption(QWidget* parent)
{
    auto* caption = new QLabel(parent);
    caption->setWordWrap(true);
    caption->setTextFormat(Qt::PlainText);
    QFont font = caption->font();
    font.setPointSizeF(std::max(8.0, font.pointSizeF() - 1));
    caption->setFont(font);
    return caption;
}

void setPanelCaption(QLabel* caption, const QString& text, bool warning)
{
    caption->setText(text);
    QPalette palette = caption->parentWidget() ? caption->parentWidget()->palette() : caption->palette();
    QColor colour = warning ? QColor(255, 149, 0) : palette.color(QPalette::WindowText);
    if (!warning)
        colour.setAlphaF(0.6);
    palette.setColor(QPalette::WindowText, colour);
    caption->setPalette(palette);
    caption->setProperty("warning", warning);
}

BusyIndicator::BusyIndicator(QWidget* parent) : QWidget(parent)
{
    setFixedSize(16, 16);
}

void BusyIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(palette().color(QPalette::WindowText), 2, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign makes
    // the arc turn clockwise: at 90 degrees it starts at -1440. It spans three quarters of a
    // circle, and the 2-pixel pen around the 12-pixel box stays inside the 16-pixel widget.
    painter.drawArc(QRectF(2, 2, 12, 12), -m_angle * 16, 270 * 16);
}

void BusyIndicator::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer)
        return;
    // 30 degrees every 80 ms makes a full turn in 12 ticks, about a second; the remainder keeps
    // the angle below 360.
    m_angle = (m_angle + 30) % 360;
    update();
}

void BusyIndicator::showEvent(QShowEvent*)
{
    // Zero means no timer is running. Without this check a second show event would start another
    // timer and lose the id of the first.
    if (!m_timer)
        m_timer = startTimer(80);
}

void BusyIndicator::hideEvent(QHideEvent*)
{
    if (m_timer)
        killTimer(m_timer);
    // Cleared so that the next show event starts a timer again; the angle is kept and the arc goes
    // on from where it stopped.
    m_timer = 0;
}

} // namespace tessarine::widgets::contacts
