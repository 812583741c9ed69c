/*
 * Draws one favourite as a picture above its name and offers its actions in a context menu.
 * Launching and removing go through the callbacks given at construction, while the other menu
 * actions call the manager directly with a copy of the favourite. Painting asks the manager for
 * the picture and name each time, so an iconsChanged signal needs no more than a repaint.
 */
#include "widgets/launcher/AppLauncherPopoverIconView.h"

#include "platform/words/PlainText.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/TextStyle.h"
#include "widgets/launcher/AppIconHelpers.h"
#include "widgets/launcher/AppLauncherManager.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::launcher {

namespace {

constexpr int kCellStackSpacing = 4;
constexpr int kCellCornerRadius = 8;
constexpr double kCellSymbolSize = 24;

QColor popoverIconNameColor(const QPalette& palette)
{
    return strip::textShade(palette, strip::TextShade::secondary);
}

} // namespace

// The base class gets a function rather than a value, so the magnify setting is read from the
// store at each call. The store and the manager are held by reference and must outlive the icon.
AppLauncherPopoverIconView::AppLauncherPopoverIconView(AppLauncherManager& manager,
                                                       settings::WidgetSettingsStore& store, const FavouriteApp& app,
                                                       std::optional<QString> groupId, std::function<void()> onLaunch,
                                                       std::function<void()> onRemove, QWidget* parent)
    : BouncingIcon([&store] { return store.appLauncherMagnifyOnHover(); }, parent)
    , m_manager(manager)
    , m_app(app)
    , m_groupId(std::move(groupId))
    , m_onLaunch(std::move(onLaunch))
    , m_onRemove(std::move(onRemove))
{
    setObjectName(QStringLiteral("appLauncherPopoverIcon:") + app.idString());
    setCursor(Qt::PointingHandCursor);
    setToolTip(platform::plainToolTip(m_manager.displayName(app)));
    setFixedSize(sizeHint());
    connect(&m_manager, &AppLauncherManager::iconsChanged, this, qOverload<>(&QWidget::update));
}

QSize AppLauncherPopoverIconView::sizeHint() const
{
    // With a name 12 high the height is 40 + 4 + 12 + 8 = 64. Of the last 8, paintEvent leaves 4
    // above the picture, which puts the other 4 below the name.
    const int nameHeight = QFontMetrics(caption2Font()).height();
    // Room around the stack for its magnified drawing.
    return {kWidth, kPicture + kCellStackSpacing + nameHeight + 8};
}

QString AppLauncherPopoverIconView::shownName() const
{
    return middleElided(m_manager.displayName(m_app), caption2Font(), kWidth, 1);
}

void AppLauncherPopoverIconView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(width() / 2.0, height() / 2.0);
    // The three steps scale about the centre instead of the top left corner. At a width of 56 and
    // a scale of 1.25, x = 28 stays put and the picture's left edge moves from 8 to 3.
    painter.translate(centre);
    painter.scale(motion().scale(), motion().scale());
    painter.translate(-centre);

    const QRectF picture((width() - kPicture) / 2.0, 4, kPicture, kPicture);
    paintFavouriteIcon(painter, picture, m_manager.icon(m_app), m_manager.hasApplicationFile(m_app), kCellCornerRadius,
                       IconFit::aspectFit, kCellSymbolSize, popoverIconNameColor(palette()));
    painter.setFont(caption2Font());
    painter.setPen(palette().color(QPalette::WindowText));
    // The picture spans 4 to 44, so the name starts at 48.
    const QRectF name(0, picture.bottom() + kCellStackSpacing, width(), QFontMetrics(caption2Font()).height());
    painter.drawText(name, Qt::AlignHCenter | Qt::AlignTop, shownName());
}

void AppLauncherPopoverIconView::launch()
{
    // Calling an empty std::function throws, so a missing callback makes the launch do nothing.
    if (m_onLaunch)
        m_onLaunch();
}

QMenu* AppLauncherPopoverIconView::makeContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("appLauncherIconMenu"));
    // The actions capture copies and the manager, not this icon, so they do not depend on the
    // icon's members when triggered. The group is the one the icon was made for, even if another
    // has become current since.
    AppLauncherManager& manager = m_manager;
    const FavouriteApp app = m_app;
    const std::optional<QString> groupId = m_groupId;
    menu->addAction(QStringLiteral("Open"), menu, [launch = m_onLaunch] {
        if (launch)
            launch();
    });
    menu->addAction(QStringLiteral("Show All Windows"), menu, [&manager, app] { manager.activateApp(app); });
    menu->addAction(QStringLiteral("Reveal in Files"), menu, [&manager, app] { manager.revealInFileManager(app); });
    // Whether the app runs is asked once, as the menu is built. An open menu does not gain or lose
    // this entry.
    if (manager.isRunning(app))
        menu->addAction(QStringLiteral("Quit"), menu, [&manager, app] { manager.quitApp(app); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Set Custom Icon..."), menu,
                    [&manager, app, groupId] { chooseCustomIcon(manager, app, [groupId] { return groupId; }); });
    if (app.customIconPath)
        menu->addAction(QStringLiteral("Remove Custom Icon"), menu,
                        [&manager, app, groupId] { manager.removeCustomIcon(app, groupId); });
    menu->addSeparator();
    QAction* remove = menu->addAction(QStringLiteral("Remove from Favourites"), menu, [remove = m_onRemove] {
        if (remove)
            remove();
    });
    remove->setProperty("destructive", true);
    return menu;
}

void AppLauncherPopoverIconView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = makeContextMenu(this);
    // popup returns at once, so the menu has to free itself on closing. Otherwise each opening
    // would leave one more menu attached to the icon until the icon goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace tessarine::widgets::launcher

#include "moc_AppLauncherPopoverIconView.cpp"
