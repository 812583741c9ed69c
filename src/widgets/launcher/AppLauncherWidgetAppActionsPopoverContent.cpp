#include "widgets/launcher/AppLauncherWidgetAppActionsPopoverContent.h"

#include "widgets/launcher/AppLauncherManager.h"

#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessarine::widgets::launcher {

namespace {

constexpr int kInset = 12;
constexpr int kRowSpacing = 2;
const char* kDividerName = "divider";

} // namespace

strip::PopoverAnchor::Options AppLauncherWidgetAppActionsPopoverContent::anchorOptions()
{
    return {QSize(kWidth, kHeight), true, true, strip::PopoverSizeRange{QSize(kWidth, 80), QSize(kWidth, kHeight)}};
}

AppLauncherWidgetAppActionsPopoverContent::AppLauncherWidgetAppActionsPopoverContent(AppLauncherManager& manager,
                                                                                     const FavouriteApp& app,
                                                                                     std::optional<QString> groupId,
                                                                                     Actions actions, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_app(app), m_groupId(std::move(groupId)), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("appActionsPopoverContent"));
    setMinimumWidth(200);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(kInset, kInset, kInset, kInset);
    m_layout->setSpacing(kRowSpacing);
    rebuild();
    connect(&m_manager, &AppLauncherManager::runningBundleIdsChanged, this, [this] {
        if (m_manager.isRunning(m_app) != m_showsQuit)
            rebuild();
    });
}

void AppLauncherWidgetAppActionsPopoverContent::rebuild()
{
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    AppLauncherManager& manager = m_manager;
    const FavouriteApp app = m_app;
    const std::optional<QString> groupId = m_groupId;
    addRow(QStringLiteral("Open"), m_actions.onLaunch);
    addRow(QStringLiteral("Show All Windows"), [&manager, app] { manager.activateApp(app); });
    addRow(QStringLiteral("Reveal in Files"), [&manager, app] { manager.revealInFileManager(app); });
    m_showsQuit = manager.isRunning(app);
    if (m_showsQuit)
        addRow(QStringLiteral("Quit"), [&manager, app] { manager.quitApp(app); });
    addDivider();
    addRow(QStringLiteral("Set Custom Icon\u2026"), m_actions.onSetCustomIcon);
    if (app.customIconPath)
        addRow(QStringLiteral("Remove Custom Icon"),
               [&manager, app, groupId] { manager.removeCustomIcon(app, groupId); });
    addDivider();
    addRow(QStringLiteral("Remove from Favourites"), m_actions.onRemove, true);
    // Any height the popover has beyond the rows' goes under them.
    m_layout->addStretch(1);
    updateGeometry();
}

void AppLauncherWidgetAppActionsPopoverContent::addRow(const QString& title, const std::function<void()>& action,
                                                       bool destructive)
{
    auto* button = new QPushButton(title, this);
    button->setObjectName(title);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    // The whole row takes the click, the text sits at the leading edge.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The popover is always dark, so plain rows are drawn in light text outright: a style sheet fixes
    // a row's palette when the row is made, before it reaches the popover, so palette colours would
    // stay those of the light window around it and read dark on dark.
    button->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; padding: 4px 4px; border: none;"
                       " background: transparent; color: %1; }"
                       "QPushButton:hover { background: rgba(255,255,255,0.10); border-radius: 4px; }")
            .arg(destructive ? QStringLiteral("#ff5f57") : QStringLiteral("white")));
    // The action first, then the popover closes; nothing waits for the action's outcome. The row
    // may be gone by then (a rebuild), so the callbacks are copied out first.
    const std::function<void()> dismiss = m_actions.onDismiss;
    connect(button, &QPushButton::clicked, this, [action, dismiss] {
        if (action)
            action();
        if (dismiss)
            dismiss();
    });
    m_layout->addWidget(button);
}

void AppLauncherWidgetAppActionsPopoverContent::addDivider()
{
    auto* line = new QFrame(this);
    line->setObjectName(QString::fromLatin1(kDividerName));
    line->setFrameShape(QFrame::HLine);
    line->setFixedHeight(9);
    line->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.18);"));
    m_layout->addWidget(line);
}

QStringList AppLauncherWidgetAppActionsPopoverContent::rowTitles() const
{
    QStringList titles;
    for (int i = 0; i < m_layout->count(); ++i) {
        QWidget* widget = m_layout->itemAt(i)->widget();
        if (!widget)
            continue;
        if (auto* button = qobject_cast<QPushButton*>(widget))
            titles << button->text();
        else if (widget->objectName() == QLatin1String(kDividerName))
            titles << QStringLiteral("-");
    }
    return titles;
}

QPushButton* AppLauncherWidgetAppActionsPopoverContent::row(const QString& title) const
{
    for (int i = 0; i < m_layout->count(); ++i) {
        if (auto* button = qobject_cast<QPushButton*>(m_layout->itemAt(i)->widget()); button && button->text() == title)
            return button;
    }
    return nullptr;
}

} // namespace tessarine::widgets::launcher

#include "moc_AppLauncherWidgetAppActionsPopoverContent.cpp"
