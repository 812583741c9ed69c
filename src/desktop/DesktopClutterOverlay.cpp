#include "desktop/DesktopClutterOverlay.h"

#include "platform/bookmarks/Bookmarks.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/x11/AppearanceSource.h"
#include "platform/x11/WindowSystem.h"
#include "settings/DesktopClutterSettings.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QGuiApplication>
#include <QImageReader>
#include <QLoggingCategory>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>

Q_LOGGING_CATEGORY(lcClutter, "tessarine.desktopclutter", QtInfoMsg)

namespace tessarine::desktop {

namespace clutter = settings::desktopClutter;

// --- DesktopClutterOverlayView ------------------------------------------------------------------

DesktopClutterOverlayView::DesktopClutterOverlayView(std::optional<QString> customImagePath,
                                                     std::optional<WallpaperPresentation> system, bool dark,
                                                     const QDateTime& now, QWidget* parent)
    : QWidget(parent), m_customImagePath(std::move(customImagePath)), m_systemPresentation(std::move(system)), m_dark(dark)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (m_customImagePath) {
        const bool started = platform::Bookmarks::startAccessing(*m_customImagePath);
        QImageReader reader(*m_customImagePath);
        reader.setAutoTransform(true);
        m_image = reader.read();
        if (started)
            platform::Bookmarks::stopAccessing(*m_customImagePath);
    } else if (m_systemPresentation && m_systemPresentation->url) {
        m_image = wallpaperImage(m_systemPresentation->url->toLocalFile(), dark, now);
    }
}

bool DesktopClutterOverlayView::fillsArea() const
{
    return m_customImagePath || !m_systemPresentation || m_systemPresentation->allowClipping;
}

QImage DesktopClutterOverlayView::wallpaperImage(const QString& path, bool dark, const QDateTime& now)
{
    const int count = dynamicwallpaper::imageCount(path);
    if (count > 0) {
        const QTime time = now.time();
        const int index = dynamicwallpaper::chosenFrameIndex(
            count, count < 2 ? std::nullopt : dynamicwallpaper::firstImageMetadata(path), dark, time.hour(), time.minute());
        QImageReader reader(path);
        reader.setAutoTransform(true);
        if (index == 0 || reader.jumpToImage(index)) {
            QImage frame = reader.read();
            if (!frame.isNull())
                return frame;
        }
    }
    return QImage(path);
}

void DesktopClutterOverlayView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Without a picture, or around one that fits, the desktop's own neutral colour shows, never black.
    painter.fillRect(rect(), m_dark ? QColor(0x3a, 0x3d, 0x42) : QColor(0xc9, 0xcd, 0xd3));
    if (m_image.isNull())
        return;
    painter.setClipRect(rect());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF scaled = QSizeF(m_image.size()).scaled(size(), fillsArea() ? Qt::KeepAspectRatioByExpanding
                                                                            : Qt::KeepAspectRatio);
    const QRectF target((width() - scaled.width()) / 2.0, (height() - scaled.height()) / 2.0, scaled.width(),
                        scaled.height());
    painter.drawImage(target, m_image);
}

// --- DesktopClutterOverlayController ------------------------------------------------------------

DesktopClutterOverlayController::DesktopClutterOverlayController(platform::UserDefaults& defaults,
                                                                 platform::NotificationCenter& notifications,
                                                                 WallpaperSource& wallpapers, platform::Clock& clock,
                                                                 Options options, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_notifications(notifications)
    , m_wallpapers(wallpapers)
    , m_clock(clock)
    , m_options(std::move(options))
{
    // Precise: a coarse timer may fire a few seconds early, before the frame has changed.
    m_frameTimer.setSingleShot(true);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_frameTimer, &QTimer::timeout, this, &DesktopClutterOverlayController::refresh);
}

DesktopClutterOverlayController::~DesktopClutterOverlayController()
{
    removePanels();
}

DesktopClutterOverlayController& DesktopClutterOverlayController::shared()
{
    static auto* instance = [] {
        auto isDark = [] { return platform::AppearanceSource::shared().isDark(); };
        static std::unique_ptr<WallpaperSource> wallpapers = makeDesktopWallpaperSource(isDark);
        auto* controller = new DesktopClutterOverlayController(platform::UserDefaults::shared(),
                                                               platform::NotificationCenter::shared(),
                                                               *wallpapers, platform::Clock::system(),
                                                               Options{isDark, {}, true, &platform::WindowSystem::shared()});
        // The picture of a light or dark session can differ.
        QObject::connect(&platform::AppearanceSource::shared(), &platform::AppearanceSource::appearanceChanged, controller,
                         [controller] {
                             if (controller->isRunning())
                                 controller->refresh();
                         });
        return controller;
    }();
    return *instance;
}

void DesktopClutterOverlayController::start()
{
    m_started = true;
    m_preferenceObserver = connect(&m_defaults, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == clutter::kHiddenMirrorKey)
            refresh();
    });
    m_wallpapers.watch([this] { refresh(); });

    m_wallpaperSettingsObserver = m_notifications.addObserver(clutter::kWallpaperChanged,
                                                              [this](const platform::Notification&) { forceRefresh(); });
    m_screenObservers.push_back(connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watchScreen(screen);
        forceRefresh();
    }));
    m_screenObservers.push_back(connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { forceRefresh(); }));
    m_screenObservers.push_back(connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this] { forceRefresh(); }));
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    if (m_options.windows) {
        m_stackingObserver = connect(m_options.windows, &platform::WindowSystem::stackingOrderChanged, this,
                                     &DesktopClutterOverlayController::keepPanelsOverDesktopWindows);
    }
    if (m_options.observeWake) {
        m_wakeObserved = QDBusConnection::systemBus().connect(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
            SLOT(onPrepareForSleep(bool)));
    }
    refresh();
}

void DesktopClutterOverlayController::watchScreen(QScreen* screen)
{
    m_screenObservers.push_back(connect(screen, &QScreen::geometryChanged, this, [this] { forceRefresh(); }));
}

void DesktopClutterOverlayController::stop()
{
    m_started = false;
    m_frameTimer.stop();
    delete m_pictureWatcher;
    m_pictureWatcher = nullptr;
    disconnect(m_preferenceObserver);
    disconnect(m_stackingObserver);
    m_wallpapers.unwatch();
    m_wallpaperSettingsObserver.reset();
    for (const auto& connection : m_screenObservers)
        disconnect(connection);
    m_screenObservers.clear();
    if (m_wakeObserved) {
        QDBusConnection::systemBus().disconnect(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
            SLOT(onPrepareForSleep(bool)));
        m_wakeObserved = false;
    }
    removePanels();
}

void DesktopClutterOverlayController::onPrepareForSleep(bool goingToSleep)
{
    if (!goingToSleep)
        forceRefresh();
}

void DesktopClutterOverlayController::forceRefresh()
{
    m_lastScreenCount = 0;
    m_lastContentSignature.clear();
    m_wallpapers.reload();
    refresh();
}

void DesktopClutterOverlayController::refresh()
{
    const bool on = m_defaults.boolValue(clutter::kHiddenMirrorKey);
    m_covering = on;
    if (!on) {
        m_frameTimer.stop();
        delete m_pictureWatcher;
        m_pictureWatcher = nullptr;
        removePanels();
        m_lastScreenCount = 0;
        m_lastContentSignature.clear();
        return;
    }
    const QList<QScreen*> screens = currentScreens();
    const QString signature = contentSignature(screens);
    const int count = static_cast<int>(screens.size());
    const bool panelsIntact = std::all_of(m_panels.begin(), m_panels.end(), [](const auto& p) { return !p.isNull(); });
    if (count != m_lastScreenCount || signature != m_lastContentSignature
        || static_cast<int>(m_panels.size()) != count || !panelsIntact) {
        m_lastScreenCount = count;
        m_lastContentSignature = signature;
        rebuildPanels(screens);
    }
    for (const auto& panel : m_panels) {
        if (panel)
            panel->orderFront();
    }
    if (m_started) {
        scheduleFrameCheck();
        watchCustomPicture();
    }
}

void DesktopClutterOverlayController::scheduleFrameCheck()
{
    m_frameTimer.stop();
    m_nextFrameCheck.reset();
    if (customImagePath())
        return;
    const bool dark = isDark();
    const QDateTime now = m_clock.now();
    for (QScreen* screen : currentScreens()) {
        const auto url = m_wallpapers.desktopImageURL(screen);
        if (!url)
            continue;
        const auto next = dynamicwallpaper::nextFrameChange(url->toLocalFile(), dark, now);
        if (next && (!m_nextFrameCheck || *next < *m_nextFrameCheck))
            m_nextFrameCheck = next;
    }
    if (m_nextFrameCheck)
        m_frameTimer.start(static_cast<int>(std::clamp<qint64>(now.msecsTo(*m_nextFrameCheck), 0, INT_MAX)));
}

// The custom picture's signature holds its time and size: a watch of the file (and of its folder, for
// a file replaced by a rename) brings the check instead of a poll.
void DesktopClutterOverlayController::watchCustomPicture()
{
    const std::optional<QString> custom = customImagePath();
    QStringList wanted;
    if (custom)
        wanted = {*custom, QFileInfo(*custom).absolutePath()};
    if (!m_pictureWatcher && wanted.isEmpty())
        return;
    if (!m_pictureWatcher) {
        m_pictureWatcher = new QFileSystemWatcher(this);
        connect(m_pictureWatcher, &QFileSystemWatcher::fileChanged, this, &DesktopClutterOverlayController::refresh);
        connect(m_pictureWatcher, &QFileSystemWatcher::directoryChanged, this, &DesktopClutterOverlayController::refresh);
    }
    const QStringList watched = m_pictureWatcher->files() + m_pictureWatcher->directories();
    if (watched == wanted)
        return;
    if (!watched.isEmpty())
        m_pictureWatcher->removePaths(watched);
    for (const QString& path : std::as_const(wanted)) {
        if (QFileInfo::exists(path))
            m_pictureWatcher->addPath(path);
    }
}

// The window manager keeps the panels in the desktop layer; only another window of that layer mapped
// later (a file manager drawing the icons, the focus-timer tint) can come over them. The panels are
// raised only then, so a raise never answers a restack of its own.
void DesktopClutterOverlayController::keepPanelsOverDesktopWindows()
{
    if (m_panels.empty() || !m_options.windows)
        return;
    QSet<platform::WindowId> ours;
    for (const auto& panel : m_panels) {
        if (panel && panel->isVisible() && panel->windowHandle())
            ours.insert(static_cast<platform::WindowId>(panel->winId()));
    }
    if (ours.isEmpty())
        return;
    bool oursSeen = false;
    bool covered = false;
    for (const platform::WindowInfo& window : m_options.windows->stackingOrder()) {
        if (ours.contains(window.id))
            oursSeen = true;
        else if (oursSeen && window.kind == platform::WindowKind::Desktop)
            covered = true;
    }
    if (!covered)
        return;
    for (const auto& panel : m_panels) {
        if (panel)
            panel->raise();
    }
}

QList<QScreen*> DesktopClutterOverlayController::currentScreens() const
{
    return m_options.screens ? m_options.screens() : QGuiApplication::screens();
}

bool DesktopClutterOverlayController::isDark() const
{
    return m_options.isDark && m_options.isDark();
}

std::optional<QString> DesktopClutterOverlayController::customImagePath() const
{
    if (!clutter::useCustomWallpaper(m_defaults))
        return std::nullopt;
    const auto bookmark = clutter::customWallpaperBookmark(m_defaults);
    if (!bookmark)
        return std::nullopt;
    const auto resolved = platform::Bookmarks::resolve(*bookmark);
    if (!resolved)
        return std::nullopt;
    return resolved->path;
}

QString DesktopClutterOverlayController::contentSignature(const QList<QScreen*>& screens) const
{
    const QString level = clutter::coverDesktopWidgets(m_defaults) ? QStringLiteral("hi") : QStringLiteral("lo");
    if (const auto custom = customImagePath()) {
        const QFileInfo info(*custom);
        double time = 0;
        qint64 size = 0;
        if (info.exists()) {
            const QDateTime modified = info.lastModified();
            if (modified.isValid())
                time = static_cast<double>(modified.toMSecsSinceEpoch()) / 1000.0;
            size = info.size();
        }
        return QStringLiteral("custom|") + *custom + QLatin1Char('|') + QString::number(time, 'g', 17) + QLatin1Char('|')
            + QString::number(size) + QLatin1Char('|') + level;
    }
    const bool dark = isDark();
    const QDateTime now = m_clock.now();
    QStringList pieces;
    for (QScreen* screen : screens) {
        const WallpaperPresentation presentation = m_wallpapers.presentation(screen);
        QString piece = presentation.text();
        if (const auto url = m_wallpapers.desktopImageURL(screen))
            piece += QStringLiteral("|dyn:") + dynamicwallpaper::frameTag(url->toLocalFile(), dark, now);
        else
            piece += QStringLiteral("|dyn:none");
        pieces.append(piece);
    }
    return QStringLiteral("sys|") + pieces.join(QStringLiteral("||")) + QLatin1Char('|') + level;
}

void DesktopClutterOverlayController::removePanels()
{
    for (const auto& panel : m_panels) {
        if (panel) {
            panel->orderOut();
            panel->deleteLater();
        }
    }
    m_panels.clear();
    m_views.clear();
}

void DesktopClutterOverlayController::rebuildPanels(const QList<QScreen*>& screens)
{
    removePanels();
    ++m_rebuildCount;
    const std::optional<QString> custom = customImagePath();
    const bool coverWidgets = clutter::coverDesktopWidgets(m_defaults);
    const bool dark = isDark();
    const QDateTime now = m_clock.now();
    for (QScreen* screen : screens) {
        const QRect geometry = screen ? screen->geometry() : QRect();
        auto* panel = new DesktopLayerPanel(geometry);
        panel->setObjectName(QStringLiteral("desktopClutterPanel"));
        panel->setProperty("coversDesktopWidgets", coverWidgets);
        auto* view = custom ? new DesktopClutterOverlayView(custom, std::nullopt, dark, now, panel)
                            : new DesktopClutterOverlayView(std::nullopt, m_wallpapers.presentation(screen), dark, now, panel);
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        m_views.emplace_back(view);
        m_panels.emplace_back(panel);
        panel->orderFront();
    }
}

} // namespace tessarine::desktop
