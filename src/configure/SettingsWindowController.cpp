#include "configure/SettingsWindowController.h"

#include "configure/ConfigureNotifications.h"
#include "configure/MenuBarPreviewSection.h"
#include "configure/SettingsView.h"
#include "strip/SlicedWork.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/x11/AppActivator.h"
#include "settings/WidgetIconView.h"
#include "strip/ImageHelpers.h"

#include <QApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QIcon>
#include <QKeySequence>
#include <QShortcut>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace tessarine::configure {

namespace {

std::optional<QRect> primaryVisibleFrame()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return std::nullopt;
    return screen->availableGeometry();
}

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kPortalSettings = QStringLiteral("org.freedesktop.portal.Settings");

} // namespace

SettingsWindowController::SettingsWindowController(ConfigureServices& services,
                                                   std::unique_ptr<AppearanceResolver> appearance,
                                                   std::function<std::optional<QRect>()> visibleFrame, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_appearance(appearance ? std::move(appearance) : std::make_unique<AppearanceResolver>(services.clock))
    , m_visibleFrame(visibleFrame ? std::move(visibleFrame)
                                  : std::function<std::optional<QRect>()>(primaryVisibleFrame))
{
    // Handled on a later turn, so the poster's code has returned before the window shows.
    m_openToken = std::make_unique<platform::ObserverToken>(
        services.notifications.addObserver(tessarineOpenSettings, [this](const platform::Notification& notification) {
            QTimer::singleShot(0, this, [this, notification] { handleOpenSettings(notification); });
        }));
}

SettingsWindowController::~SettingsWindowController()
{
    removeAppearanceObservers();
    delete m_window;
}

SettingsWindowController& SettingsWindowController::shared()
{
    static auto* instance = new SettingsWindowController(ConfigureServices::shared(), nullptr);
    return *instance;
}

QSize SettingsWindowController::contentSize(double width, double height, std::optional<QRect> visibleFrame)
{
    double w = std::max(width, double(kMinWidth));
    double h = std::max(height, double(kMinHeight));
    if (visibleFrame) {
        // Room for the window manager's title bar and border. A screen smaller than the minimum still
        // holds the whole window: the content scrolls inside it instead.
        w = std::max(1.0, std::min(w, visibleFrame->width() - 32.0));
        h = std::max(1.0, std::min(h, visibleFrame->height() - 32.0));
    }
    return QSize(static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)));
}

QSize SettingsWindowController::minimumFor(const QSize& content)
{
    return QSize(kMinWidth, kMinHeight).boundedTo(content);
}

void SettingsWindowController::handleOpenSettings(const platform::Notification& notification)
{
    const QVariant id = notification.userInfo.value(kConfigureWidgetIdKey);
    if (id.metaType().id() == QMetaType::QString)
        m_pendingConfigureWidgetId = id.toString();
    else
        m_pendingConfigureWidgetId.reset();
    showWindow();
}

void SettingsWindowController::showWindow()
{
    if (!m_window) {
        createWindow();
        return;
    }
    // The window being built shows itself, and the chosen page with it.
    if (m_showPending)
        return;
    // A minimised or hidden window is brought back rather than replaced: two windows would be two
    // editors of the same settings.
    if (m_window->isMinimized())
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    bringForward(m_window);
    applyAppearance();
    deliverPendingSelection();
    announceAppearance();
}

void SettingsWindowController::createWindow()
{
    // The window's first paint reads the style's own pictures, which loads every picture decoder: they
    // load on a worker while the window is built, not on this thread when it paints.
    strip::loadPictureDecodersAhead(this);
    m_bridge.setColorScheme(m_appearance->resolveDark() ? ColorScheme::dark : ColorScheme::light);
    useReadableIndicators();

    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("configureWindow"));
    window->setWindowTitle(QStringLiteral("Configure Tessarine"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowIcon(applicationIcon());
    // The keys a desktop window closes with; a control that takes Escape itself (an open list) gets it first.
    for (const QKeySequence& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, window, &QWidget::close);
    }
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    // On a screen smaller than the content's minimum (a small one, or a large scale factor) the window
    // still fits, and the content scrolls inside it; otherwise no scroll bar or frame shows.
    auto* scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("configureScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    // The preview's views (one per widget on the strip, each a small strip item of its own) are the
    // window's largest part: they are made a few a turn and the window shows once they are all there,
    // so it opens complete and no turn holds the thread for the sum of them.
    m_view = new SettingsView(
        m_services, [this] { return m_bridge.colorScheme() == ColorScheme::dark; }, scroll,
        PreviewStrip::Build::inSteps);
    connect(&m_bridge, &ConfigureColorSchemeBridge::colorSchemeChanged, m_view->preview(),
            &MenuBarPreviewSection::sampleAppearance);
    scroll->setWidget(m_view);
    layout->addWidget(scroll);

    auto storedNumber = [this](const QString& key, double fallback) {
        const QVariant stored = m_services.defaults.object(key);
        const int type = stored.metaType().id();
        return (type == QMetaType::Double || type == QMetaType::LongLong) ? stored.toDouble() : fallback;
    };
    const std::optional<QRect> frame = m_visibleFrame();
    const QSize size = contentSize(storedNumber(kWindowWidthKey, kDefaultWidth),
                                   storedNumber(kWindowHeightKey, kDefaultHeight), frame);
    window->setMinimumSize(minimumFor(size));
    window->resize(size);
    if (frame)
        window->move(frame->center() - QPoint(size.width() / 2, size.height() / 2));

    m_window = window;
    window->installEventFilter(this);
    applyAppearance();
    m_showPending = true;
    PreviewStrip* strip = m_view->preview()->strip();
    if (strip->isBuilt())
        prepareIconsThenShow();
    else
        connect(strip, &PreviewStrip::built, this, &SettingsWindowController::prepareIconsThenShow,
                Qt::SingleShotConnection);
}

void SettingsWindowController::prepareIconsThenShow()
{
    // Every row of the widget list and many preview items show a symbol drawn from the icon theme's
    // pictures: drawn all at once, they would make the first paint the longest turn of the opening.
    auto icons = std::make_shared<QList<QPointer<settings::WidgetIconView>>>();
    if (m_view) {
        for (settings::WidgetIconView* icon : m_view->findChildren<settings::WidgetIconView*>())
            icons->append(icon);
    }
    strip::runInSlices(
        this,
        [icons] {
            if (icons->isEmpty())
                return false;
            if (const QPointer<settings::WidgetIconView> icon = icons->takeFirst())
                icon->prepare();
            return !icons->isEmpty();
        },
        [this] { showCreatedWindow(); });
}

void SettingsWindowController::showCreatedWindow()
{
    m_showPending = false;
    QWidget* window = m_window;
    if (!window)
        return;
    window->show();
    bringForward(window);
    applyAppearance();
    registerAppearanceObservers();
    // A panel or the strip taking an edge, or a new screen size, leaves less room: the window follows.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        connect(screen, &QScreen::availableGeometryChanged, window, [this] { fitFrameToScreen(); });
    emit windowCreated(window);

    QPointer<SettingsWindowController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_window)
            return;
        self->applyAppearance();
        self->deliverPendingSelection();
        self->announceAppearance();
    });
}

void SettingsWindowController::bringForward(QWidget* window)
{
    if (m_services.activator) {
        m_services.activator->activateWindow(window);
        return;
    }
    window->raise();
    window->activateWindow();
}

void SettingsWindowController::deliverPendingSelection()
{
    if (!m_pendingConfigureWidgetId)
        return;
    const QString id = *m_pendingConfigureWidgetId;
    m_pendingConfigureWidgetId.reset();
    auto& center = m_services.notifications;
    QTimer::singleShot(0, this, [&center, id] {
        center.post(tessarineConfigureSelectWidget, nullptr, {{kConfigureWidgetIdKey, id}});
    });
}

void SettingsWindowController::announceAppearance()
{
    auto& center = m_services.notifications;
    QTimer::singleShot(0, this, [&center] { center.post(tessarineConfigureWindowDidAppear); });
}

void SettingsWindowController::applyAppearance()
{
    if (!m_window)
        return;
    const ColorScheme scheme = m_appearance->resolveDark() ? ColorScheme::dark : ColorScheme::light;
    m_bridge.setColorScheme(scheme);
    // Children inherit the window's palette, so every view of the window shows the chosen look.
    const QPalette palette = AppearanceResolver::paletteFor(scheme);
    if (m_window->palette() != palette)
        m_window->setPalette(palette);
}

void SettingsWindowController::configureWindowSyncAppearance()
{
    if (!m_window)
        return;
    m_appearance->clearCache();
    applyAppearance();
}

void SettingsWindowController::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant&)
{
    if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme"))
        configureWindowSyncAppearance();
}

void SettingsWindowController::registerAppearanceObservers()
{
    if (m_didRegisterAppearanceObservers)
        return;
    QDBusConnection::sessionBus().connect(kPortalService, kPortalPath, kPortalSettings,
                                          QStringLiteral("SettingChanged"), this,
                                          SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    m_didRegisterAppearanceObservers = true;
}

void SettingsWindowController::removeAppearanceObservers()
{
    if (!m_didRegisterAppearanceObservers)
        return;
    QDBusConnection::sessionBus().disconnect(kPortalService, kPortalPath, kPortalSettings,
                                             QStringLiteral("SettingChanged"), this,
                                             SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    m_didRegisterAppearanceObservers = false;
}

QIcon SettingsWindowController::applicationIcon()
{
    return QIcon::fromTheme(QStringLiteral("vantorel.Tessarine"), QIcon(QStringLiteral(":/assets/tessarine.svg")));
}

QRect SettingsWindowController::fittedGeometry(const QRect& frame, const QRect& geometry, const QRect& visible,
                                               const QSize& minimum)
{
    const int left = geometry.left() - frame.left();
    const int top = geometry.top() - frame.top();
    const int right = frame.right() - geometry.right();
    const int bottom = frame.bottom() - geometry.bottom();
    const QSize room(std::max(1, visible.width() - left - right), std::max(1, visible.height() - top - bottom));
    // The minimum gives way to the screen: what does not fit scrolls inside the window.
    const QSize smallest = minimum.boundedTo(room);
    QSize size = geometry.size().boundedTo(room).expandedTo(smallest);
    const int frameWidth = size.width() + left + right;
    const int frameHeight = size.height() + top + bottom;
    // The title bar stays on screen before anything else: it is what the window is moved by.
    const int x = std::max(visible.left(), std::min(frame.left(), visible.left() + visible.width() - frameWidth));
    const int y = std::max(visible.top(), std::min(frame.top(), visible.top() + visible.height() - frameHeight));
    return QRect(QPoint(x + left, y + top), size);
}

void SettingsWindowController::fitFrameToScreen()
{
    if (!m_window || m_fitting || !m_window->isVisible() || m_window->isMaximized() || m_window->isFullScreen())
        return;
    const std::optional<QRect> visible = m_visibleFrame();
    if (!visible)
        return;
    const QRect frame = m_window->frameGeometry();
    if (visible->contains(frame))
        return;
    const QRect fitted = fittedGeometry(frame, m_window->geometry(), *visible, m_window->minimumSize());
    if (fitted == m_window->geometry())
        return;
    m_fitting = true;
    m_window->setMinimumSize(m_window->minimumSize().boundedTo(fitted.size()));
    m_window->setGeometry(fitted);
    m_fitting = false;
}

void SettingsWindowController::saveSize()
{
    if (!m_window)
        return;
    m_services.defaults.setDouble(kWindowWidthKey, m_window->width());
    m_services.defaults.setDouble(kWindowHeightKey, m_window->height());
}

bool SettingsWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        saveSize();
        fitFrameToScreen();
        break;
    case QEvent::Move:
    case QEvent::Show:
        fitFrameToScreen();
        break;
    case QEvent::Close:
        saveSize();
        removeAppearanceObservers();
        m_window->removeEventFilter(this);
        m_window = nullptr; // deleted on close; the next request builds a new one
        break;
    case QEvent::ApplicationPaletteChange:
    case QEvent::ThemeChange:
        if (m_window)
            QTimer::singleShot(0, this, &SettingsWindowController::configureWindowSyncAppearance);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tessarine::configure

#include "moc_SettingsWindowController.cpp"
