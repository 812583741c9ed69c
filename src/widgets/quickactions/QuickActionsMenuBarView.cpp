/*
 * Draws the strip item as a row of tool buttons kept in step with the action manager. A change of
 * the configured apps, the in-front application, the bar scale or the palette leads to rebuild(),
 * which reads the manager afresh, keeps the buttons that still hold and makes the others. A click
 * on the lead button flips m_showPopover and has the anchor follow it; a click on an action goes
 * straight to the manager. A configuration preview draws the same buttons but ignores clicks.
 */
#include "widgets/quickactions/QuickActionsMenuBarView.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/words/PlainText.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PictureCache.h"
#include "strip/PopoverAnchor.h"
#include "widgets/quickactions/QuickActionManager.h"
#include "widgets/quickactions/QuickActionsPopoverContent.h"

#include <QEvent>
#include <QHash>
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
    m_buttons.setAlignment(Qt::AlignVCenter);
    m_anchor = new strip::PopoverAnchor(
        this, strip::PopoverAnchor::Options{QSize(kPopoverWidth, kPopoverHeight), false, false, std::nullopt});
    connect(&m_manager, &QuickActionManager::appsChanged, this, &QuickActionsMenuBarView::rebuild);
    connect(&m_manager, &QuickActionManager::frontmostApplicationChanged, this, &QuickActionsMenuBarView::rebuild);
    connect(&m_store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this,
            &QuickActionsMenuBarView::rebuild);
    // Comes last because it fills m_row through m_buttons; without it the strip would stay empty
    // until the first signal.
    rebuild();
}

QuickActionsMenuBarView::~QuickActionsMenuBarView()
{
    // The popover's callbacks capture this view, so it goes while the members they use still
    // exist.
    if (m_anchor && m_anchor->popover())
        delete m_anchor->popover();
}

QList<QuickActionShortcut> QuickActionsMenuBarView::shortcuts() const
{
    // Gives the full list, not cut at kMaxBarButtons as the row of buttons is.
    const auto app = m_manager.frontmostApp();
    return app ? app->shortcuts : QList<QuickActionShortcut>();
}

double QuickActionsMenuBarView::symbolScale() const
{
    // A preview keeps its natural size whatever scale the user has stored.
    return m_preview ? 1.0 : m_store.tessarineMenuBarScale();
}

int QuickActionsMenuBarView::symbolSide() const
{
    // Rounds to whole pixels: 17 at scale 1.0, and 17 * 1.5 = 25.5 becomes 26.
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
    const QColor color = palette().color(QPalette::WindowText);
    const int side = symbolSide();
    // The members are updated before the sync because drawSymbol() reads them. On the first run
    // m_symbolSide is still 0 and the colour invalid, so the look counts as new.
    const bool newLook = color != m_symbolColor || side != m_symbolSide;
    m_symbolColor = color;
    m_symbolSide = side;
    const auto app = m_manager.frontmostApp();
    const bool withActions = app && !app->shortcuts.isEmpty();
    // With 60 actions the first 50 get a button; a shorter list is taken whole.
    const QList<QuickActionShortcut> shown =
        withActions ? app->shortcuts.mid(0, kMaxBarButtons) : QList<QuickActionShortcut>();
    std::optional<QuickActionApp> lead;
    if (withActions) {
        // The lead button shows nothing of the actions, so they are cleared before comparing;
        // otherwise editing one action would also remake the application's button.
        lead = *app;
        lead->shortcuts.clear();
    }
    QHash<QUuid, QuickActionShortcut> before;
    for (const QuickActionShortcut& shortcut : std::as_const(m_barShortcuts))
        before.insert(shortcut.id, shortcut);

    // The lead button (the application's icon, or the bolt) and one button per action, each kept while
    // what it shows holds: an action added, edited or removed makes or drops its own button only, and
    // a click on one is never lost to a look-alike made meanwhile.
    QStringList keys{withActions ? QStringLiteral("app:") + app->idString() : QStringLiteral("bolt")};
    for (const QuickActionShortcut& shortcut : shown)
        keys.append(shortcut.id.toString());
    m_buttons.sync(
        m_row, 0, keys,
        [&](int index) -> QToolButton* {
            if (index > 0)
                return makeActionButton(shown.at(index - 1));
            return withActions ? makeAppButton(*app) : makeBoltButton();
        },
        [&](QToolButton* button, int index) {
            // The application's icon has a fixed size and no tint, so a new colour or scale does
            // not touch it.
            if (index == 0 && withActions)
                return lead == m_leadApp;
            // Title, tool tip and click handler are set when a button is made, and the handler
            // holds its own copy of the action. An edited action therefore needs a new button, or
            // a click would still run the old one. An id not shown before yields a default record,
            // which differs too.
            if (index > 0 && before.value(shown.at(index - 1).id) != shown.at(index - 1))
                return false;
            // A button that is otherwise unchanged is redrawn in place, so a theme or scale change
            // does not replace it.
            if (newLook)
                drawSymbol(button, index == 0 ? QStringLiteral("bolt.fill") : shown.at(index - 1).icon, index == 0);
            return true;
        });
    // Stored only after the sync, which compares against what the previous run showed.
    m_leadApp = lead;
    m_barShortcuts = shown;
    // The lead key was put first, so the first widget is the lead and the rest are actions.
    // Exactly one of m_appButton and m_boltButton is set afterwards.
    QList<QToolButton*> buttons = m_buttons.widgets();
    QToolButton* first = buttons.isEmpty() ? nullptr : buttons.takeFirst();
    m_appButton = withActions ? first : nullptr;
    m_boltButton = withActions ? nullptr : first;
    m_actionButtons = buttons;
    updateGeometry();
    adjustSize();
}

QToolButton* QuickActionsMenuBarView::makeAppButton(const QuickActionApp& app)
{
    QToolButton* button = makeButton(QStringLiteral("quickActionsAppButton"));
    button->setIcon(app.iconImage(m_manager.workspace()));
    strip::repaintWhenPicturesArrive(button);
    button->setIconSize(QSize(kAppIconSide, kAppIconSide));
    button->setFixedSize(kAppIconSide, kAppIconSide);
    button->setToolTip(platform::plainToolTip(QStringLiteral("Actions for ") + app.name));
    button->setAccessibleName(QStringLiteral("Actions for ") + app.name);
    connect(button, &QToolButton::clicked, this, [this] {
        if (!m_preview)
            setShowPopover(!m_showPopover);
    });
    return button;
}

QToolButton* QuickActionsMenuBarView::makeActionButton(const QuickActionShortcut& shortcut)
{
    QToolButton* button = makeButton(QStringLiteral("quickActionButton:") + shortcut.id.toString(QUuid::WithoutBraces));
    drawSymbol(button, shortcut.icon, false);
    button->setToolTip(
        platform::plainToolTip(shortcut.title + QStringLiteral(" (") + shortcut.detailText() + QLatin1Char(')')));
    button->setAccessibleName(shortcut.title);
    connect(button, &QToolButton::clicked, this, [this, shortcut] {
        if (!m_preview)
            m_manager.run(shortcut);
    });
    return button;
}

QToolButton* QuickActionsMenuBarView::makeBoltButton()
{
    QToolButton* button = makeButton(QStringLiteral("quickActionsBoltButton"));
    button->setAccessibleName(QStringLiteral("Quick Actions"));
    drawSymbol(button, QStringLiteral("bolt.fill"), true);
    connect(button, &QToolButton::clicked, this, [this] {
        if (!m_preview)
            setShowPopover(!m_showPopover);
    });
    return button;
}

void QuickActionsMenuBarView::drawSymbol(QToolButton* button, const QString& icon, bool lone)
{
    // The picture comes through the callback; icon size and frame are set below regardless, so the
    // row's width does not depend on it.
    showQuickActionSymbol(button, icon, m_symbolSide, m_symbolColor, devicePixelRatioF(),
                          [button](const QPixmap& symbol) { button->setIcon(QIcon(symbol)); });
    button->setIconSize(QSize(m_symbolSide, m_symbolSide));
    // The lone bolt keeps a target a pointer can find at any scale.
    const int frame = lone ? std::max(m_symbolSide, 24) : m_symbolSide;
    // At side 17 the lone bolt sits in a 24 pixel frame while an action gets 17; at side 26 both
    // get 26.
    button->setFixedSize(frame, frame);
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
    // Gaps lie only between buttons: an application icon of 24 with three actions of 17 gives 24 +
    // 51 + 3 * 4 = 87 wide and 24 high, a lone bolt no gap at all.
    return {width + std::max(count - 1, 0) * m_row->spacing(), height};
}

void QuickActionsMenuBarView::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Symbols are drawn in the palette's text colour, so they have to be redrawn when it changes.
    if (event->type() == QEvent::PaletteChange)
        rebuild();
}

void QuickActionsMenuBarView::setShowPopover(bool show)
{
    // Repeated requests for the same state stop here and do not reach the anchor again.
    if (m_showPopover == show)
        return;
    m_showPopover = show;
    updatePopover();
}

void QuickActionsMenuBarView::updatePopover()
{
    // The first callback only resets the flag, without calling back into the anchor, so the next
    // click on the lead button opens the popover again. The second builds the content, whose
    // dismissal goes through setShowPopover() so that flag and popover change together.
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
