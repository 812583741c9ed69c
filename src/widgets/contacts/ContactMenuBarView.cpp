/*
 * Builds a strip item from a symbol button and a row of favourite pictures, and opens a FaceTime
 * or Quick Text panel in a popover. Changes to the favourites, the hidden ids, the avatars, the
 * bar scale or the palette all lead to rebuild, which resizes everything and makes the pictures
 * anew. Clicks on the symbol, and on Quick Text pictures, go through setShowPopover to the anchor,
 * which gets makePanel as its panel factory; FaceTime pictures place a call directly. The flag
 * m_showPopover records whether the popover should be open and must follow its closing.
 */
#include "widgets/contacts/ContactMenuBarView.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/x11/AppearanceSource.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "widgets/contacts/ContactActions.h"
#include "widgets/contacts/ContactFavoritesManager.h"
#include "widgets/contacts/FaceTimeWidgetView.h"
#include "widgets/contacts/QuickTextAvatarView.h"
#include "widgets/contacts/QuickTextWidgetView.h"
#include "widgets/contacts/SharedContactAvatarStore.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>

#include <cmath>

namespace tessarine::widgets::contacts {

namespace {

// Rounds to the nearest pixel, halves away from zero: at scale 1.25 the symbol's 17 becomes 21
// (from 21.25) and the item's 26 becomes 33 (from 32.5).
int px(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

// The services are held by reference, so the manager, store, defaults, opener and sender must
// outlive this view.
ContactMenuBarView::ContactMenuBarView(Kind kind, Services services, const settings::StripViewContext& context,
                                       QWidget* parent)
    : QWidget(parent), m_kind(kind), m_services(services), m_preview(context.configureMenuBarPreview)
{
    setObjectName(kind == Kind::faceTime ? QStringLiteral("faceTimeMenuBarView")
                                         : QStringLiteral("quickTextMenuBarView"));
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_symbol = new QToolButton(this);
    m_symbol->setObjectName(QStringLiteral("contactSymbolButton"));
    m_symbol->setAutoRaise(true);
    m_symbol->setFocusPolicy(Qt::NoFocus);
    m_symbol->setAccessibleName(kind == Kind::faceTime ? QStringLiteral("FaceTime") : QStringLiteral("Quick Text"));
    m_symbol->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    connect(m_symbol, &QToolButton::clicked, this, [this] { setShowPopover(!m_showPopover); });
    m_layout->addWidget(m_symbol, 0, Qt::AlignVCenter);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("contactPictureStrip"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row keeps the size that rebuild gives it instead of being stretched to the viewport.
    m_scroll->setWidgetResizable(false);
    // The strip's own background shows through the pictures' row.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget "
                                           "{ background: transparent; border: none; }"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_row = new QWidget;
    m_row->setObjectName(QStringLiteral("contactPictureRow"));
    m_row->setAutoFillBackground(false);
    m_rowLayout = new QHBoxLayout(m_row);
    m_rowLayout->setContentsMargins(0, 0, 0, 0);
    // The row was made without a parent; the scroll area takes ownership of it here.
    m_scroll->setWidget(m_row);
    m_layout->addWidget(m_scroll, 0, Qt::AlignVCenter);

    strip::PopoverAnchor::Options options;
    // Depends on m_kind, which the initialiser list has already set.
    options.contentSize = popoverContentSize();
    // An open panel keeps its state (and the number typed) while the strip redraws.
    options.forceDark = false;
    options.refreshInPlace = false;
    m_anchor = new strip::PopoverAnchor(m_symbol, options);

    ContactFavoritesManager& favorites = m_services.favorites;
    connect(&favorites, &ContactFavoritesManager::favoritesChanged, this, &ContactMenuBarView::rebuild);
    connect(&favorites, &ContactFavoritesManager::hiddenFromWidgetIdsChanged, this, &ContactMenuBarView::rebuild);
    connect(&favorites.avatars(), &SharedContactAvatarStore::entriesChanged, this, &ContactMenuBarView::rebuild);
    connect(&m_services.store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this,
            &ContactMenuBarView::rebuild);
    // Comes last because it uses the symbol, the row and the scroll area made above.
    rebuild();
}

ContactMenuBarView::~ContactMenuBarView()
{
    // A popover still open when its item goes is closed with it.
    if (m_anchor && m_anchor->popover())
        delete m_anchor->popover();
}

// A preview in the configuration view stays at 1.0 whatever the user's bar scale is.
double ContactMenuBarView::scale() const
{
    return m_preview ? 1.0 : m_services.store.tessarineMenuBarScale();
}

QSize ContactMenuBarView::popoverContentSize() const
{
    return m_kind == Kind::faceTime ? QSize(320, 360) : QSize(320, 380);
}

// Finds the pictures through the row's direct children, so no separate list has to be kept in
// step.
QList<StripFavoritePicture*> ContactMenuBarView::pictures() const
{
    return m_row->findChildren<StripFavoritePicture*>(QString(), Qt::FindDirectChildrenOnly);
}

void ContactMenuBarView::rebuild()
{
    const double s = scale();
    m_layout->setSpacing(px(4 * s));
    const int symbolSize = px(17 * s);
    platform::setSymbolIcon(m_symbol,
                            m_kind == Kind::faceTime ? QStringLiteral("video.fill") : QStringLiteral("message.fill"),
                            symbolSize, palette().color(QPalette::WindowText), devicePixelRatioF());
    m_symbol->setIconSize(QSize(symbolSize, symbolSize));
    m_symbol->setFixedSize(px(26 * s), px(26 * s));

    // A picture may be the one whose click led here: it leaves the row now and is freed on the next turn.
    for (StripFavoritePicture* picture : pictures()) {
        m_rowLayout->removeWidget(picture);
        picture->hide();
        // Taking the parent away removes the picture from pictures() at once, although the object
        // lives on until the event loop deletes it.
        picture->setParent(nullptr);
        picture->deleteLater();
    }
    m_rowLayout->setSpacing(px(4 * s));
    const QList<ContactFavorite> shown = m_services.favorites.widgetFavorites();
    const QString prefix = m_kind == Kind::faceTime ? QStringLiteral("FaceTime ") : QStringLiteral("Quick Text ");
    for (const ContactFavorite& favorite : shown) {
        auto* picture = new StripFavoritePicture(
            favorite, favoritePicture(favorite, m_services.favorites.avatars().avatarData(favorite.contactIdentifier)),
            s, prefix + favorite.displayName, m_row);
        // The favourite is captured by value, since the click comes long after this loop's list is
        // gone.
        connect(picture, &QAbstractButton::clicked, this, [this, favorite] { pictureTapped(favorite); });
        m_rowLayout->addWidget(picture, 0, Qt::AlignVCenter);
        // A child added to a row already on screen starts hidden, and a layout leaves hidden
        // widgets out of its size. Showing it here lets adjustSize below count it.
        picture->show();
    }
    m_row->adjustSize();
    m_scroll->setFixedHeight(px(26 * s));
    // The width follows the row after adjustSize, and together with the visibility set next it
    // feeds sizeHint, which updateGeometry and adjustSize then rely on.
    m_scroll->setFixedWidth(m_row->sizeHint().width());
    m_scroll->setVisible(!shown.isEmpty());
    updateGeometry();
    adjustSize();
}

QSize ContactMenuBarView::sizeHint() const
{
    const double s = scale();
    int width = m_symbol->minimumWidth();
    // isHidden rather than isVisible, because isVisible is also false while the whole item is not
    // yet on screen. At scale 1 the item is 26 wide alone, and 26 + 4 + 56 = 86 with a 56-pixel
    // row.
    if (!m_scroll->isHidden())
        width += px(4 * s) + m_scroll->minimumWidth();
    return {width, px(26 * s)};
}

void ContactMenuBarView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The symbol takes the label colour of the palette the strip gives the item.
    if (event->type() == QEvent::PaletteChange)
        rebuild();
}

void ContactMenuBarView::pictureTapped(const ContactFavorite& favorite)
{
    if (m_kind == Kind::faceTime) {
        // A tap on the strip has no caption of its own to show a failure in: the strip says it.
        auto notice = m_services.showNotice;
        placeFaceTimeCall(
            favorite.phoneNumber, false, kFaceTimeLastPhoneKey,
            [notice](std::optional<QString> message) {
                // No message means there is nothing to report, and calling an empty notice
                // function would throw. The function was copied so that this callback does not
                // reach into the view.
                if (message && notice)
                    notice(*message);
            },
            m_services.defaults, m_services.opener, this);
        return;
    }
    // The number is stored before the popover opens, so it is already in the defaults when
    // makePanel builds the panel. With the flag already set, setShowPopover returns at once and no
    // new panel is made.
    m_services.defaults.setString(kQuickTextStripPendingPhoneKey, favorite.phoneNumber);
    setShowPopover(true);
}

void ContactMenuBarView::setShowPopover(bool show)
{
    if (m_showPopover == show)
        return;
    m_showPopover = show;
    updatePopover();
}

void ContactMenuBarView::updatePopover()
{
    // The panel takes the desktop's look, light or dark, as it is when the popover opens.
    m_anchor->setForceDark(platform::AppearanceSource::shared().isDark());
    // The first callback resets the flag without going through setShowPopover. If the flag stayed
    // true after the popover closed, the next click on the symbol would ask to close it instead of
    // opening it.
    m_anchor->updatePopover(
        m_showPopover, [this] { m_showPopover = false; }, [this] { return makePanel(); });
}

// The panel is made without a parent, so the caller of the factory has to take it over. The
// minimum sizes lie below popoverContentSize and leave room to shrink.
QWidget* ContactMenuBarView::makePanel()
{
    QWidget* panel = nullptr;
    if (m_kind == Kind::faceTime) {
        panel = new FaceTimeWidgetView(ContactPanelMode::menuBarPopover, m_services.favorites, m_services.defaults,
                                       m_services.opener);
        panel->setMinimumSize(280, 220);
    } else {
        panel = new QuickTextWidgetView(ContactPanelMode::menuBarPopover, m_services.favorites, m_services.defaults,
                                        m_services.sender, m_services.opener);
        panel->setMinimumSize(280, 260);
    }
    return panel;
}

// May be null, as the check in the destructor shows.
strip::StripPopover* ContactMenuBarView::popover() const
{
    return m_anchor->popover();
}

} // namespace tessarine::widgets::contacts

#include "moc_ContactMenuBarView.cpp"
