/*
 * Fills the launcher popover with one icon per favourite in the manager's current list, or with a
 * hint when that list is empty. The constructor builds the lasting parts once, then calls rebuild,
 * which replaces the icons and lets layOut place them. A change of the current list runs rebuild
 * again, while a resize runs only layOut, so the icons themselves survive a new width. Both work
 * on m_icons, whose order is the order of the favourites and so of the grid cells.
 */
#include "widgets/launcher/AppLauncherPopoverContent.h"

#include "settings/WidgetSettingsStore.h"
#include "strip/TextStyle.h"
#include "widgets/launcher/AppLauncherManager.h"
#include "widgets/launcher/AppLauncherPopoverIconView.h"

#include <QContextMenuEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::launcher {

namespace {

constexpr int kGridPadding = 8;
constexpr int kGridRowSpacing = 8;
constexpr int kColumnSpacing = 8;

QColor popoverHintColor(const QPalette& palette)
{
    return strip::textShade(palette, strip::TextShade::secondary);
}

} // namespace

// --- Content ------------------------------------------------------------------------------------

AppLauncherPopoverContent::AppLauncherPopoverContent(AppLauncherManager& manager, settings::WidgetSettingsStore& store,
                                                     QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store)
{
    setObjectName(QStringLiteral("appLauncherPopoverContent"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_hint = new QLabel(kEmptyHint, this);
    m_hint->setObjectName(QStringLiteral("appLauncherEmptyHint"));
    m_hint->setWordWrap(true);
    m_hint->setFont(captionFont());
    m_hint->setContentsMargins(12, 12, 12, 12);
    QPalette hintPalette = m_hint->palette();
    hintPalette.setColor(QPalette::WindowText, popoverHintColor(palette()));
    m_hint->setPalette(hintPalette);
    layout->addWidget(m_hint);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("appLauncherGridScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->setMaximumHeight(kMaxGridHeight);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_grid = new QWidget;
    m_grid->setAutoFillBackground(false);
    m_gridLayout = new QGridLayout(m_grid);
    m_gridLayout->setContentsMargins(kGridPadding, kGridPadding, kGridPadding, kGridPadding);
    m_gridLayout->setVerticalSpacing(kGridRowSpacing);
    m_gridLayout->setHorizontalSpacing(kColumnSpacing);
    // The scroll area takes ownership of the grid here. The grid already has its layout, which
    // QScrollArea needs at this point to show the widget.
    m_scroll->setWidget(m_grid);
    layout->addWidget(m_scroll);
    layout->addStretch(1);

    connect(&m_manager, &AppLauncherManager::currentAppsChanged, this, &AppLauncherPopoverContent::rebuild);
    rebuild();
}

QList<AppLauncherPopoverIconView*> AppLauncherPopoverContent::icons() const
{
    QList<AppLauncherPopoverIconView*> result;
    for (const auto& icon : m_icons) {
        // The pointers are guarded, so an icon that was destroyed elsewhere reads as null and is
        // left out.
        if (icon)
            result.append(icon);
    }
    return result;
}

void AppLauncherPopoverContent::rebuild()
{
    // An icon may be the one whose menu changed the list: it is freed on the next turn.
    for (const auto& icon : std::as_const(m_icons)) {
        if (icon) {
            // Hidden at once, because until the deferred delete runs the old icon is still a child
            // of the grid, beside the new ones.
            icon->hide();
            icon->deleteLater();
        }
    }
    // The old icons are still alive here, so their pointers are not null. Without this, layOut
    // would place and show them again.
    m_icons.clear();
    const FavouriteList apps = m_manager.currentApps();
    m_hint->setVisible(apps.isEmpty());
    m_scroll->setVisible(!apps.isEmpty());
    AppLauncherManager& manager = m_manager;
    const std::optional<QString> groupId = manager.currentGroupId();
    for (const FavouriteApp& app : apps) {
        // The favourite is captured by value, since the callback outlives the local list.
        auto onLaunch = [&manager, app] { manager.launchApp(app); };
        // The list is the one shown at the moment of the click.
        auto onRemove = [&manager, app] { manager.removeApp(app.id, manager.currentGroupId()); };
        m_icons.append(new AppLauncherPopoverIconView(manager, m_store, app, groupId, onLaunch, onRemove, m_grid));
    }
    layOut();
}

void AppLauncherPopoverContent::layOut()
{
    // Adaptive columns of at least 56 points across the width there is.
    const int available = std::max(0, width() - 2 * kGridPadding - m_scroll->verticalScrollBar()->sizeHint().width());
    // A width of 220 with a scroll bar 14 wide leaves 190, and (190 + 8) / (56 + 8) gives 3
    // columns. The added spacing makes up for the last column having none after it. The minimum of
    // 1 also keeps the divisions by columns below from dividing by zero.
    const int columns =
        std::max(1, (available + kColumnSpacing) / (AppLauncherPopoverIconView::kWidth + kColumnSpacing));
    m_columns = columns;
    // This frees only the layout items. The icons belong to the grid widget and stay alive to be
    // placed again.
    while (m_gridLayout->count() > 0)
        delete m_gridLayout->takeAt(0);
    int index = 0;
    for (const auto& icon : std::as_const(m_icons)) {
        if (!icon)
            continue;
        m_gridLayout->addWidget(icon, index / columns, index % columns, Qt::AlignCenter);
        icon->show();
        ++index;
    }
}

void AppLauncherPopoverContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

} // namespace tessarine::widgets::launcher

#include "moc_AppLauncherPopoverContent.cpp"
