#include "widgets/quickactions/QuickActionsMenuBarView.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/words/PlainText.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PictureCache.h"
#include "strip/PopoverAnchor.h"
#include "widgets/quickactions/QuickActionManager.h"
#include "widgets/quickactions/QuickActionsPopoverContent.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::quickactions {

// --- Strip view -----------------------------------------------------------------------------------

QuickActionsMenuBarView::QuickActionsMenuBarView(QuickActionManager& manager, settings::WidgetSettingsStore& store,
                                                 const settings::StripViewContext& context, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store), m_preview(context.configureMenuBarPreview)
{
    setObjectName(QStringLiteral("quickActionsMenuBarView"));
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(4);
    m_row->setAlignment(Qt::AlignVCenter);
    m_anchor = new strip::PopoverAnchor(
        this, strip::PopoverAnchor::Options{QSize(kPopoverWidth, kPopoverHeight), false, false, std::nullopt});
    connect(&m_manager, &QuickActionManager::appsChanged, this, &QuickActionsMenuBarView::rebuild);
    connect(&m_manager, &QuickActionManager::frontmostApplicationChanged, this, &QuickActionsMenuBarView::rebuild);
    connect(&m_store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this,
            &QuickActionsMenuBarView::rebuild);
    rebuild();
}

QuickActionsMenuBarView::~QuickActionsMenuBarView()
{
    if (m_anchor && m_anchor->popover())
        delete m_anchor->popover();
}

QList<QuickActionShortcut> QuickActionsMenuBarView::shortcuts() const
{
    const auto app = m_manager.frontmostApp();
    return app ? app->shortcuts : QList<QuickActionShortcut>();
}

double QuickActionsMenuBarView::symbolScale() const
{
    return m_preview ? 1.0 : m_store.tessarineMenuBarScale();
}

int QuickActionsMenuBarView::symbolSide() const
{
    return static_cast<int>(std::lround(kSymbolPointSize * symbolScale()));
}

QToolButton* QuickActionsMenuBarView::makeButton(const QString& name)
{
    auto* button = new QToolButton(this);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 0; }"));
    return button;
}

void QuickActionsMenuBarView::rebuild()
{
    while (QLayoutItem* item = m_row->takeAt(0))
        delete item;
    // The button whose click led here may still be on the stack: buttons go on the next turn.
    QList<QToolButton*> old = m_actionButtons;
    old << m_appButton << m_boltButton;
    for (QToolButton* button : old) {
        if (button) {
            button->hide();
            button->deleteLater();
        }
    }
    m_actionButtons.clear();
    m_appButton = nullptr;
    m_boltButton = nullptr;

    const QColor color = palette().color(QPalette::WindowText);
    const int side = symbolSide();
    const auto app = m_manager.frontmostApp();
    if (app && !app->shortcuts.isEmpty()) {
        m_appButton = makeButton(QStringLiteral("quickActionsAppButton"));
        m_appButton->setIcon(app->iconImage(m_manager.workspace()));
        strip::repaintWhenPicturesArrive(m_appButton);
        m_appButton->setIconSize(QSize(kAppIconSide, kAppIconSide));
        m_appButton->setFixedSize(kAppIconSide, kAppIconSide);
        m_appButton->setToolTip(platform::plainToolTip(QStringLiteral("Actions for ") + app->name));
        m_appButton->setAccessibleName(QStringLiteral("Actions for ") + app->name);
        connect(m_appButton, &QToolButton::clicked, this, [this] {
            if (!m_preview)
                setShowPopover(!m_showPopover);
        });
        m_row->addWidget(m_appButton, 0, Qt::AlignVCenter);
        m_appButton->show();
        for (const QuickActionShortcut& shortcut : app->shortcuts.mid(0, kMaxBarButtons)) {
            QToolButton* button =
                makeButton(QStringLiteral("quickActionButton:") + shortcut.id.toString(QUuid::WithoutBraces));
            showQuickActionSymbol(button, shortcut.icon, side, color, devicePixelRatioF(),
                                  [button](const QPixmap& symbol) { button->setIcon(QIcon(symbol)); });
            button->setIconSize(QSize(side, side));
            button->setFixedSize(side, side);
            button->setToolTip(platform::plainToolTip(shortcut.title + QStringLiteral(" (") + shortcut.detailText()
                                                      + QLatin1Char(')')));
            button->setAccessibleName(shortcut.title);
            connect(button, &QToolButton::clicked, this, [this, shortcut] {
                if (!m_preview)
                    m_manager.run(shortcut);
            });
            m_row->addWidget(button, 0, Qt::AlignVCenter);
            button->show();
            m_actionButtons.append(button);
        }
    } else {
        m_boltButton = makeButton(QStringLiteral("quickActionsBoltButton"));
        m_boltButton->setAccessibleName(QStringLiteral("Quick Actions"));
        showQuickActionSymbol(m_boltButton, QStringLiteral("bolt.fill"), side, color, devicePixelRatioF(),
                              [button = m_boltButton](const QPixmap& symbol) { button->setIcon(QIcon(symbol)); });
        m_boltButton->setIconSize(QSize(side, side));
        m_boltButton->setFixedSize(std::max(side, 24), std::max(side, 24));
        connect(m_boltButton, &QToolButton::clicked, this, [this] {
            if (!m_preview)
                setShowPopover(!m_showPopover);
        });
        m_row->addWidget(m_boltButton, 0, Qt::AlignVCenter);
        m_boltButton->show();
    }
    updateGeometry();
    adjustSize();
}

QSize QuickActionsMenuBarView::sizeHint() const
{
    int width = 0;
    int height = 0;
    int count = 0;
    QList<QToolButton*> buttons = m_actionButtons;
    buttons.prepend(m_appButton ? m_appButton : m_boltButton);
    for (QToolButton* button : buttons) {
        if (!button)
            continue;
        width += button->width();
        height = std::max(height, button->height());
        ++count;
    }
    return {width + std::max(count - 1, 0) * m_row->spacing(), height};
}

void QuickActionsMenuBarView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        rebuild();
}

void QuickActionsMenuBarView::setShowPopover(bool show)
{
    if (m_showPopover == show)
        return;
    m_showPopover = show;
    updatePopover();
}

void QuickActionsMenuBarView::updatePopover()
{
    m_anchor->updatePopover(
        m_showPopover, [this] { m_showPopover = false; },
        [this] {
            auto* content = new QuickActionsPopoverContent(m_manager, [this] { setShowPopover(false); });
            content->setMinimumSize(220, 120);
            return content;
        });
}

strip::StripPopover* QuickActionsMenuBarView::popover() const
{
    return m_anchor->popover();
}

} // namespace tessarine::widgets::quickactions

#include "moc_QuickActionsMenuBarView.cpp"
