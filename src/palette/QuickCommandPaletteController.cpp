#include "palette/QuickCommandPaletteController.h"

#include "palette/QuickCommandsPaletteView.h"

#include "platform/x11/ClickCatcher.h"
#include "platform/x11/GlobalHotKey.h"
#include "strip/SlicedWork.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLoggingCategory>
#include <QGuiApplication>
#include <QParallelAnimationGroup>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace tessarine::palette {

namespace {

Q_LOGGING_CATEGORY(lcPalette, "tessarine.palette", QtInfoMsg)

// The whole panel drawn in one piece held the thread for 25 ms, and for twice that on a busy machine:
// a quarter of it at a time stays well inside a slice.
constexpr int kPreparingBandHeight = QuickCommandPaletteController::kHeight / 4;

// Where the content starts its growth (and ends its shrinking) inside a panel of `size`.
QRect grownFrom(const QSize& size)
{
    const double w = size.width() * 0.965;
    const double h = size.height() * 0.965;
    return QRectF((size.width() - w) / 2, (size.height() - h) / 2 + 6, w, h).toRect();
}

// Fades the panel and moves its content between two places inside it. The panel keeps its size: a
// window resized at every frame cost a round trip to the display for its frame and a new backing store
// each time, for content that grows by a few pixels. The layout waits meanwhile, or it would put the
// content back at once; it takes over again at the end.
QParallelAnimationGroup* animatePanel(QWidget* panel, QWidget* content, double opacityTo, const QRect& contentTo,
                                      int durationMs, QEasingCurve::Type easing)
{
    auto* group = new QParallelAnimationGroup(panel);
    auto* fade = new QPropertyAnimation(panel, "windowOpacity", group);
    fade->setDuration(durationMs);
    fade->setEndValue(opacityTo);
    fade->setEasingCurve(easing);
    auto* move = new QPropertyAnimation(content, "geometry", group);
    move->setDuration(durationMs);
    move->setEndValue(contentTo);
    move->setEasingCurve(easing);
    group->addAnimation(fade);
    group->addAnimation(move);
    panel->layout()->setEnabled(false);
    const QPointer<QWidget> guarded(panel);
    // Only at its end: one stopped for the closing leaves the content where it was, for the closing to
    // go on from there.
    QObject::connect(group, &QAbstractAnimation::finished, panel, [guarded] {
        if (guarded && guarded->layout()) {
            guarded->layout()->setEnabled(true);
            guarded->layout()->activate();
        }
    });
    return group;
}

} // namespace

QuickCommandPaletteController::QuickCommandPaletteController(QObject* parent) : QObject(parent)
{
}

QuickCommandPaletteController::~QuickCommandPaletteController()
{
    tearDown();
    delete m_prepared.data();
    delete m_preparing.data();
}

QuickCommandPaletteController& QuickCommandPaletteController::shared()
{
    static auto* instance = new QuickCommandPaletteController();
    return *instance;
}

QRect QuickCommandPaletteController::paletteFrame(const std::optional<QRect>& stripFrame, const QRect& screen,
                                                  bool stripAtTop)
{
    const QRect anchor = stripFrame.value_or(screen);
    int x = anchor.x() + anchor.width() / 2 - kWidth / 2;
    x = std::min(std::max(x, screen.left() + 12), screen.x() + screen.width() - kWidth - 12);
    int y = 0;
    if (stripAtTop)
        y = stripFrame ? anchor.y() + anchor.height() + 10 : screen.y() + 10;
    else
        y = stripFrame ? anchor.y() - 10 - kHeight : screen.y() + screen.height() - 10 - kHeight;
    y = std::min(std::max(y, screen.top() + 12), screen.y() + screen.height() - kHeight - 12);
    return QRect(x, y, kWidth, kHeight);
}

bool QuickCommandPaletteController::isOpen() const
{
    return m_panel && m_panel->isVisible();
}

QuickCommandsPaletteView* QuickCommandPaletteController::view() const
{
    return m_panel ? m_panel->findChild<QuickCommandsPaletteView*>() : nullptr;
}

QWidget* QuickCommandPaletteController::makePanel(bool composited)
{
    auto* panel = new QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    panel->setObjectName(QStringLiteral("quickCommandPalettePanel"));
    panel->setWindowTitle(QStringLiteral("Commands"));
    panel->setAttribute(Qt::WA_TranslucentBackground, composited);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    const QPointer<QuickCommandPaletteController> self(this);
    QuickCommandsPaletteView* content = m_hooks.makeView([self] {
        if (self)
            QTimer::singleShot(0, self, [self] { self->dismiss(false); });
    });
    content->setOpaqueBackdrop(!composited);
    layout->addWidget(content);
    return panel;
}

void QuickCommandPaletteController::prepare()
{
    if (m_prepared || !m_hooks.makeView || QCoreApplication::closingDown())
        return;
    if (!m_preparing) {
        m_preparingComposited = !m_hooks.windows || m_hooks.windows->compositorActive();
        m_preparingStep = 0;
        m_skipDrawingAhead = false;
    }
    while (!advancePreparing()) {
    }
}

bool QuickCommandPaletteController::advancePreparing()
{
    // The window exists on the display, unmapped, and its content is laid out, styled and drawn once
    // off screen: the opening then only places and maps it. Nothing shows until then.
    switch (m_preparingStep++) {
    case 0:
        m_preparing = makePanel(m_preparingComposited);
        m_preparing->resize(kWidth, kHeight);
        return false;
    case 1:
        m_preparing->ensurePolished();
        m_preparing->layout()->activate();
        return false;
    case 2:
        m_preparing->winId();
        if (QWindow* window = m_preparing->windowHandle())
            window->setFlag(Qt::WindowStaysOnTopHint);
        m_preparingParts.clear();
        for (QWidget* part : m_preparing->findChildren<QWidget*>())
            m_preparingParts.append(part);
        m_preparingBands = 0;
        return false;
    default:
        // Drawn here in one go when the panel is wanted ahead now; in idle turns the pieces were drawn
        // a slice at a time before.
        while (drawNextPiece()) {
        }
        m_prepared = m_preparing;
        m_preparedComposited = m_preparingComposited;
        m_preparing = nullptr;
        qCDebug(lcPalette) << "the palette's panel is made ahead";
        return true;
    }
}

void QuickCommandPaletteController::prepareWhenIdle(int delayMs)
{
    if (!m_hooks.makeView || m_prepared)
        return;
    // Made when the user has settled, never in the middle of a start or a closing's fade.
    QTimer::singleShot(delayMs, this, [this] {
        if (isOpen() || m_prepared || m_preparing || QCoreApplication::closingDown())
            return;
        m_preparingComposited = !m_hooks.windows || m_hooks.windows->compositorActive();
        m_preparingStep = 0;
        m_skipDrawingAhead = false;
        stepPreparing();
    });
}

bool QuickCommandPaletteController::drawNextPiece()
{
    if (m_skipDrawingAhead)
        return false;
    // Each part drawn alone first: its first drawing looks up its fonts and sets its symbols drawing on
    // the workers, and the whole panel's drawing then finds the fonts made.
    while (m_preparing && !m_preparingParts.isEmpty()) {
        const QPointer<QWidget> part = m_preparingParts.takeFirst();
        // A hidden part is drawn by nothing, and may hold what the program loads only when used.
        if (!part || part->size().isEmpty() || !part->isVisibleTo(m_preparing))
            continue;
        QPixmap scratch(part->size());
        scratch.fill(Qt::transparent);
        part->render(&scratch, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return true;
    }
    if (!m_preparing || m_preparingBands * kPreparingBandHeight >= m_preparing->height())
        return false;
    m_preparing->grab(QRect(0, m_preparingBands * kPreparingBandHeight, m_preparing->width(), kPreparingBandHeight));
    ++m_preparingBands;
    return m_preparingBands * kPreparingBandHeight < m_preparing->height();
}

void QuickCommandPaletteController::stepPreparing()
{
    // An opening meanwhile finished the panel and took it.
    if (m_preparingStep > 0 && !m_preparing)
        return;
    // The parts are drawn a few milliseconds' worth per turn.
    if (m_preparingStep == kDrawPartsStep) {
        ++m_preparingStep;
        strip::runInSlices(
            m_preparing, [this] { return drawNextPiece(); }, [this] { stepPreparing(); });
        return;
    }
    if (!advancePreparing())
        QTimer::singleShot(0, m_preparing.data(), [this] { stepPreparing(); });
}

void QuickCommandPaletteController::discardPrepared()
{
    if (m_prepared)
        m_prepared->deleteLater();
    m_prepared = nullptr;
}

void QuickCommandPaletteController::toggle(quint32 keyTime)
{
    Q_UNUSED(keyTime);
    if (isOpen()) {
        dismiss(true);
        return;
    }
    // A panel the system hid is replaced whole, never left behind with its click catcher.
    tearDown();
    if (!m_hooks.makeView)
        return;

    const std::optional<QRect> strip = m_hooks.stripFrame ? m_hooks.stripFrame() : std::nullopt;
    QScreen* screen = strip ? QGuiApplication::screenAt(strip->center()) : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect screenFrame = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    const QRect frame = paletteFrame(strip, screenFrame, m_hooks.stripAtTop && m_hooks.stripAtTop());

    if (m_hooks.windows)
        m_previousWindow = m_hooks.windows->activeWindow();

    // Without a compositor see-through pixels are black: the panel is then opaque and cut to shape.
    const bool composited = !m_hooks.windows || m_hooks.windows->compositorActive();
    // A panel half made ahead is finished rather than begun again, all but its drawing: drawn ahead it
    // only fills the caches its first paint on screen, coming next, fills anyway, and drawn now on top
    // of that paint it held the opening for as long again.
    if (m_preparing) {
        m_skipDrawingAhead = true;
        prepare();
    }
    // The panel made ahead is taken when it was made for the desktop as it is now.
    if (m_prepared && m_preparedComposited != composited)
        discardPrepared();
    QWidget* panel = m_prepared.data();
    m_prepared = nullptr;
    if (!panel)
        panel = makePanel(composited);
    QuickCommandsPaletteView* content = panel->findChild<QuickCommandsPaletteView*>();
    // What the rows show may have changed since the panel was made.
    content->catalogue().invalidate();
    m_panel = panel;

    m_catcher = std::make_unique<platform::ClickCatcher>();
    connect(m_catcher.get(), &platform::ClickCatcher::clicked, this, [this] { dismiss(true); });
    m_catcher->show(screenFrame, screen ? screen->devicePixelRatio() : 1.0);

    panel->setGeometry(frame);
    panel->setWindowOpacity(0.0);
    panel->show();
    if (QWindow* window = panel->windowHandle()) {
        // Every desktop, like the strip.
        window->setFlag(Qt::WindowStaysOnTopHint);
    }
    panel->raise();
    panel->activateWindow();
    // Asking the display where the windows are waits for the next turn: the panel shows first. The
    // catcher follows the panel by itself once the window manager has mapped it. The sources' refresh
    // waits for the opening to end: it maps the modules that list files and more.
    const QPointer<QuickCommandPaletteController> self(this);
    QMetaObject::invokeMethod(
        panel,
        [self] {
            if (self && self->m_catcher && self->m_panel)
                self->m_catcher->keepBelow({self->m_panel->windowHandle(), self->stripWindow()});
        },
        Qt::QueuedConnection);
    QTimer::singleShot(kOpeningMs, content, &QuickCommandsPaletteView::refreshSources);

    auto* group =
        animatePanel(panel, content, 1.0, QRect(QPoint(0, 0), frame.size()), kOpeningMs, QEasingCurve::OutCubic);
    content->setGeometry(grownFrom(frame.size()));
    m_animation = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);

    if (m_hotKey) {
        m_hotKey->setHoldKeysOnPress(false);
        m_hotKey->holdKeysFor(quint32(panel->winId()));
    }
    for (const int delay : {20, 60, 120, 250}) {
        QTimer::singleShot(delay, panel, [self] {
            if (self)
                self->focusSearchField();
        });
    }
    emit openChanged();
}

void QuickCommandPaletteController::focusSearchField()
{
    QuickCommandsPaletteView* content = view();
    // A closing panel asking for the focus would take it back from the window it is given to.
    if (!content || !m_panel || m_closingAnimated)
        return;
    m_panel->activateWindow();
    content->searchField()->setFocus(Qt::OtherFocusReason);
    handOverHeldKeysWhenFocused();
}

void QuickCommandPaletteController::handOverHeldKeysWhenFocused()
{
    QuickCommandsPaletteView* content = view();
    if (m_hotKey && content && m_panel->isActiveWindow() && content->searchField()->hasFocus())
        m_hotKey->handOverHeldKeys();
}

void QuickCommandPaletteController::dismiss(bool animated)
{
    if (m_hotKey)
        m_hotKey->letGoOfHeldKeys();
    if (m_closingAnimated)
        return;
    if (!m_panel) {
        tearDown();
        return;
    }
    if (animated) {
        m_closingAnimated = true;
        if (m_animation)
            m_animation->stop();
        QWidget* panel = m_panel;
        auto* group = animatePanel(panel, view(), 0.0, grownFrom(panel->size()), 120, QEasingCurve::InCubic);
        const QPointer<QuickCommandPaletteController> self(this);
        connect(group, &QAbstractAnimation::finished, this, [self] {
            if (!self)
                return;
            self->m_closingAnimated = false;
            self->tearDown();
        });
        m_animation = group;
        group->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    tearDown();
}

void QuickCommandPaletteController::tearDown()
{
    const bool wasOpen = m_panel != nullptr;
    if (m_catcher)
        m_catcher->hide();
    m_catcher.reset();
    if (m_panel) {
        QWidget* panel = m_panel;
        m_panel = nullptr;
        panel->hide();
        panel->deleteLater();
    }
    if (wasOpen) {
        if (m_hotKey)
            m_hotKey->setHoldKeysOnPress(true);
        // The user's window gets its focus back.
        if (m_hooks.windows && m_previousWindow)
            m_hooks.windows->activate(m_previousWindow);
        if (!m_afterClosing.empty())
            runWhenFocusReturns(std::exchange(m_afterClosing, {}));
        // The next opening finds its panel made, each with a fresh view as before.
        prepareWhenIdle(kPrepareAfterClosingMs);
        emit openChanged();
    }
}

void QuickCommandPaletteController::runAfterClosing(std::function<void()> work)
{
    if (!work)
        return;
    if (m_panel) {
        m_afterClosing.push_back(std::move(work));
        return;
    }
    QTimer::singleShot(0, this, std::move(work));
}

void QuickCommandPaletteController::runWhenFocusReturns(std::vector<std::function<void()>> work)
{
    const auto runAll = [work = std::move(work)] {
        for (const auto& step : work)
            step();
    };
    const platform::WindowId target = m_previousWindow;
    platform::WindowSystem* windows = m_hooks.windows;
    if (!windows || !target || windows->activeWindow() == target) {
        QTimer::singleShot(0, this, runAll);
        return;
    }
    // The window manager hands the focus back in its own time; the work waits for it.
    auto* waiter = new QObject(this);
    connect(windows, &platform::WindowSystem::activeWindowChanged, waiter,
            [windows, waiter, target, runAll](platform::WindowId id) {
                if (id != target)
                    return;
                QObject::disconnect(windows, nullptr, waiter, nullptr);
                waiter->deleteLater();
                runAll();
            });
    QTimer::singleShot(kFocusReturnTimeoutMs, waiter, [windows, waiter, target] {
        QObject::disconnect(windows, nullptr, waiter, nullptr);
        qCWarning(lcPalette) << "Window" << target << "did not get the focus back; the chosen action was not run";
        waiter->deleteLater();
    });
}

bool QuickCommandPaletteController::registerHotKey()
{
    if (!m_hotKey) {
        m_hotKey = std::make_unique<platform::GlobalHotKey>();
        connect(m_hotKey.get(), &platform::GlobalHotKey::pressed, this, [this](quint32 time) {
            toggle(time);
            // Keys typed after the press are held for the palette's field: when no palette opens
            // they have nowhere to go, and the keyboard must not stay held meanwhile.
            if (!isOpen() || m_closingAnimated)
                m_hotKey->letGoOfHeldKeys();
        });
        // The window manager gives the panel the focus in its own time; the keys held go to the field
        // then.
        connect(qApp, &QGuiApplication::focusObjectChanged, this, [this] {
            if (m_panel)
                handOverHeldKeysWhenFocused();
        });
        m_hotKey->setHoldKeysOnPress(!isOpen());
    }
    return m_hotKey->registerControlSpace();
}

void QuickCommandPaletteController::unregisterHotKey()
{
    if (m_hotKey)
        m_hotKey->unregister();
}

bool QuickCommandPaletteController::isHotKeyRegistered() const
{
    return m_hotKey && m_hotKey->isRegistered();
}

} // namespace tessarine::palette

#include "moc_QuickCommandPaletteController.cpp"
