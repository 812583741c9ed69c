#include "desktop/DesktopClutterOverlay.h"

#include "platform/bookmarks/Bookmarks.h"
#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/x11/AppearanceSource.h"
#include "platform/x11/RootPixmap.h"
#include "platform/x11/WindowSystem.h"
#include "settings/DesktopClutterSettings.h"

#include <QDBusConnection>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSet>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>

Q_LOGGING_CATEGORY(lcClutter, "tessarine.desktopclutter", QtInfoMsg)

namespace tessarine::desktop {

namespace clutter = settings::desktopClutter;

// --- DesktopClutterOverlayView ------------------------------------------------------------------

namespace {

// A picture that decodes only whole (most formats but JPEG) needs its full size in memory for a
// moment, up to the pictures kit's limit (a 64-megapixel picture). A larger one is read by the kit at
// the size shown (a JPEG, a PNG row by row, straight from its file however large), and one the kit
// cannot read so (an interlaced PNG, other formats) shows the neutral colour with a line on screen
// saying why. What a view keeps is one screen's worth: 33 MB for a 4K screen.

// The part of a picture of `size` that fills `pixels` around the middle, or all of it when it fits.
QRect middleOf(QSize size, QSize pixels)
{
    const QSize part = size.boundedTo(pixels);
    return QRect(QPoint((size.width() - part.width()) / 2, (size.height() - part.height()) / 2), part);
}

// The picture decoded through the pictures kit at the size that covers (fill) or fits the screen:
// its size read first, a JPEG shrunk while it decodes, a huge PNG read row by row. When it cannot be
// shown, `problem` (when given) says why in a sentence that names the file.
QImage decodeForScreen(const strip::PictureSource& source, QSize pixels, bool fill, QString* problem)
{
    int side = 0;
    QSize scaled;
    if (const QSize upright = strip::pictureSize(source); upright.isValid() && !pixels.isEmpty()) {
        scaled =
            upright.scaled(pixels, fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        side = std::max(scaled.width(), scaled.height());
    }
    QString why;
    std::optional<QImage> shown = strip::decodePicture(source, side, &why);
    if (!shown) {
        qCWarning(lcClutter) << "Cannot show the desktop picture" << source.path << ":" << why;
        if (problem)
            *problem = QFileInfo(source.path).fileName() + QLatin1Char(' ') + why;
        return {};
    }
    QImage image = std::move(*shown);
    // The kit never enlarges: a picture smaller than the screen is brought up to it here, unless a
    // picture far wider or taller than the screen would make that many screens' worth.
    const qint64 screenArea = qint64(pixels.width()) * pixels.height();
    if (scaled.isValid() && (image.width() < scaled.width() || image.height() < scaled.height())
        && qint64(scaled.width()) * scaled.height() <= 4 * screenArea)
        image = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (fill && !pixels.isEmpty())
        image = image.copy(middleOf(image.size(), pixels));
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

DesktopClutterOverlayView::DesktopClutterOverlayView(std::optional<QString> customImagePath,
                                                     std::optional<WallpaperPresentation> system, bool dark,
                                                     const QDateTime& now, QWidget* parent)
    : QWidget(parent)
    , m_customImagePath(std::move(customImagePath))
    , m_systemPresentation(std::move(system))
    , m_dark(dark)
    , m_now(now)
{
    m_loader = new strip::PictureLoader(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DesktopClutterOverlayView::setContent(std::optional<QString> customImagePath,
                                           std::optional<WallpaperPresentation> system, bool dark, const QDateTime& now)
{
    m_customImagePath = std::move(customImagePath);
    m_systemPresentation = std::move(system);
    m_dark = dark;
    m_now = now;
    // The picture shown stays until the new one is in.
    m_requested = QSize();
    preparePicture();
}

bool DesktopClutterOverlayView::fillsArea() const
{
    return m_customImagePath || !m_systemPresentation || m_systemPresentation->allowClipping;
}

QSize DesktopClutterOverlayView::pixelSize() const
{
    return (QSizeF(size()) * devicePixelRatioF()).toSize();
}

bool DesktopClutterOverlayView::isPictureReady() const
{
    return m_ready && m_requested == pixelSize();
}

void DesktopClutterOverlayView::preparePicture()
{
    const QSize pixels = pixelSize();
    if (pixels.isEmpty() || pixels == m_requested)
        return;
    m_requested = pixels;
    m_ready = false;
    const bool fill = fillsArea();
    const bool dark = m_dark;
    const QDateTime now = m_now;
    std::function<QImage()> work;
    // Written by the work, read once its result is in.
    auto problem = std::make_shared<QString>();
    auto frames = std::make_shared<dynamicwallpaper::Frames>();
    QString framesOf;
    if (m_customImagePath) {
        work = [path = *m_customImagePath, pixels, fill, problem] {
            const bool started = platform::Bookmarks::startAccessing(path);
            QImage image = decodeForScreen(strip::PictureSource::file(path), pixels, fill, problem.get());
            if (started)
                platform::Bookmarks::stopAccessing(path);
            return image;
        };
    } else if (m_systemPresentation && m_systemPresentation->url) {
        framesOf = m_systemPresentation->url->toLocalFile();
        work = [path = framesOf, dark, now, pixels, fill, problem, frames] {
            return wallpaperImage(path, dark, now, pixels, fill, problem.get(), frames.get());
        };
    } else if (m_systemPresentation && m_systemPresentation->rootPixmap) {
        work = [pixmap = *m_systemPresentation->rootPixmap, pixels, fill] {
            return fittedPicture(platform::readRootPixmap(pixmap), pixels, fill);
        };
    }
    if (!work) {
        m_loader->cancel();
        m_image = QImage();
        m_problem.clear();
        m_imageFor = QSize();
        m_ready = true;
        update();
        emit pictureReady();
        return;
    }
    // A newer request (another size, another picture) supersedes this one: its result is dropped.
    m_loader->run([work = std::move(work)]() -> std::optional<QImage> { return work(); },
                  [this, pixels, problem, frames, framesOf](std::optional<QImage> decoded) {
                      QImage image = decoded.value_or(QImage());
                      image.setDevicePixelRatio(devicePixelRatioF());
                      m_image = std::move(image);
                      m_problem = m_image.isNull() ? *problem : QString();
                      m_imageFor = pixels;
                      m_ready = true;
                      update();
                      if (!framesOf.isEmpty())
                          emit framesRead(framesOf, *frames);
                      emit pictureReady();
                  });
}

QImage DesktopClutterOverlayView::wallpaperImage(const QString& path, bool dark, const QDateTime& now, QSize pixels,
                                                 bool fill, QString* problem, dynamicwallpaper::Frames* frames)
{
    const dynamicwallpaper::Frames held = dynamicwallpaper::readFrames(path);
    if (frames)
        *frames = held;
    if (held.count > 1) {
        strip::PictureSource frame = strip::PictureSource::file(path);
        frame.frame = dynamicwallpaper::chosenFrameIndex(held, dark, now);
        QImage image = decodeForScreen(frame, pixels, fill, nullptr);
        if (!image.isNull())
            return image;
    }
    return decodeForScreen(strip::PictureSource::file(path), pixels, fill, problem);
}

QImage DesktopClutterOverlayView::fittedPicture(const QImage& picture, QSize pixels, bool fill)
{
    if (picture.isNull() || pixels.isEmpty())
        return picture;
    QImage scaled = picture.size() == pixels
                        ? picture
                        : picture.scaled(pixels, fill ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio,
                                         Qt::SmoothTransformation);
    if (fill)
        scaled = scaled.copy(middleOf(scaled.size(), pixels));
    return scaled.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void DesktopClutterOverlayView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    preparePicture();
}

void DesktopClutterOverlayView::paintEvent(QPaintEvent*)
{
    preparePicture();
    QPainter painter(this);
    // Without a picture, or around one that fits, the desktop's own neutral colour shows, never black.
    painter.fillRect(rect(), m_dark ? QColor(0x3a, 0x3d, 0x42) : QColor(0xc9, 0xcd, 0xd3));
    if (m_image.isNull()) {
        // The picture asked for is not there: a plain sheet says why, not only the log. One on its way
        // says so, rather than leaving a plain sheet for as long as a huge picture takes.
        const QString said = !m_problem.isEmpty()
                                 ? QStringLiteral("The desktop picture cannot be shown. ") + m_problem
                                 : (isShowingLoading() ? QStringLiteral("Loading the desktop picture…") : QString());
        if (!said.isEmpty()) {
            QFont font = painter.font();
            font.setPixelSize(std::max(13, height() / 60));
            painter.setFont(font);
            painter.setPen(m_dark ? QColor(0xe6, 0xe8, 0xeb) : QColor(0x22, 0x24, 0x28));
            const int margin = std::max(16, width() / 12);
            painter.drawText(rect().adjusted(margin, margin, -margin, -margin),
                             Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, said);
        }
        return;
    }
    const QSizeF shown = m_image.deviceIndependentSize();
    if (m_imageFor == pixelSize()) {
        // Prepared for this size: drawn as it is, in the middle.
        painter.drawImage(QPointF((width() - shown.width()) / 2.0, (height() - shown.height()) / 2.0), m_image);
        return;
    }
    // Resized since, until the picture for the new size comes: the old one scaled to it.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(rect());
    const QSizeF scaled = shown.scaled(size(), fillsArea() ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    painter.drawImage(
        QRectF((width() - scaled.width()) / 2.0, (height() - scaled.height()) / 2.0, scaled.width(), scaled.height()),
        m_image);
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
        static std::unique_ptr<WallpaperSource> wallpapers =
            makeDesktopWallpaperSource(isDark, platform::WindowSystem::shared());
        auto* controller = new DesktopClutterOverlayController(
            platform::UserDefaults::shared(), platform::NotificationCenter::shared(), *wallpapers,
            platform::Clock::system(), Options{isDark, {}, true, &platform::WindowSystem::shared()});
        // The picture of a light or dark session can differ.
        QObject::connect(&platform::AppearanceSource::shared(), &platform::AppearanceSource::appearanceChanged,
                         controller, [controller] {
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
    m_preferenceObserver =
        connect(&m_defaults, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
            if (key == clutter::kHiddenMirrorKey)
                refresh();
        });
    m_wallpaperSettingsObserver = m_notifications.addObserver(
        clutter::kWallpaperChanged, [this](const platform::Notification&) { forceRefresh(); });
    m_screenObservers.push_back(connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watchScreen(screen);
        forceRefresh();
    }));
    m_screenObservers.push_back(connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { forceRefresh(); }));
    m_screenObservers.push_back(
        connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, [this] { forceRefresh(); }));
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
    if (m_options.observeWake) {
        m_wakeObserved = QDBusConnection::systemBus().connect(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
            SLOT(onPrepareForSleep(bool)));
    }
    refresh();
}

void DesktopClutterOverlayController::followRestacks(bool on)
{
    // Told of restacks, the window system reads the stacking list at every click in any window: they
    // are followed only while panels show.
    if (!m_options.windows || on == bool(m_stackingObserver))
        return;
    if (on) {
        m_stackingObserver = connect(m_options.windows, &platform::WindowSystem::stackingOrderChanged, this,
                                     &DesktopClutterOverlayController::keepPanelsOverDesktopWindows);
    } else {
        disconnect(m_stackingObserver);
        m_stackingObserver = {};
    }
}

void DesktopClutterOverlayController::watchWallpapers(bool on)
{
    if (on == m_wallpapersWatched)
        return;
    m_wallpapersWatched = on;
    if (on)
        m_wallpapers.watch([this] { refresh(); });
    else
        m_wallpapers.unwatch();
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
    followRestacks(false);
    watchWallpapers(false);
    m_wallpaperSettingsObserver.reset();
    for (const auto& connection : m_screenObservers)
        disconnect(connection);
    m_screenObservers.clear();
    if (m_wakeObserved) {
        QDBusConnection::systemBus().disconnect(QStringLiteral("org.freedesktop.login1"),
                                                QStringLiteral("/org/freedesktop/login1"),
                                                QStringLiteral("org.freedesktop.login1.Manager"),
                                                QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
        m_wakeObserved = false;
    }
    removePanels();
}

void DesktopClutterOverlayController::onPrepareForSleep(bool goingToSleep)
{
    if (!goingToSleep)
        forceRefresh();
}

void DesktopClutterOverlayController::desktopSwitched()
{
    m_wallpapers.reload();
    refresh();
}

void DesktopClutterOverlayController::forceRefresh()
{
    m_lastScreenCount = 0;
    m_lastContentSignature.clear();
    m_frames.clear();
    m_wallpapers.reload();
    refresh();
}

void DesktopClutterOverlayController::refresh()
{
    const bool on = m_defaults.boolValue(clutter::kHiddenMirrorKey);
    m_covering = on;
    // The desktop's picture matters only while panels show it: its watch (a gsettings child on GNOME)
    // runs only then.
    watchWallpapers(on && m_started);
    followRestacks(on && m_started);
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
    if (count != m_lastScreenCount || signature != m_lastContentSignature || static_cast<int>(m_panels.size()) != count
        || !panelsIntact) {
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
        // Known once a view has read the file; its arrival brings this check again.
        const auto frames = m_frames.constFind(url->toLocalFile());
        if (frames == m_frames.cend())
            continue;
        const auto next = dynamicwallpaper::nextFrameChange(*frames, dark, now);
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
        connect(m_pictureWatcher, &QFileSystemWatcher::directoryChanged, this,
                &DesktopClutterOverlayController::refresh);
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
    return signatureFor(screens, isDark(), m_clock.now());
}

QString DesktopClutterOverlayController::signatureFor(const QList<QScreen*>& screens, bool dark,
                                                      const QDateTime& now) const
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
        return QStringLiteral("custom|") + *custom + QLatin1Char('|') + QString::number(time, 'g', 17)
               + QLatin1Char('|') + QString::number(size) + QLatin1Char('|') + level;
    }
    QStringList pieces;
    for (QScreen* screen : screens) {
        const WallpaperPresentation presentation = m_wallpapers.presentation(screen);
        QString piece = presentation.text();
        if (const auto url = m_wallpapers.desktopImageURL(screen)) {
            // The file is read by the worker that decodes it, never here.
            const auto frames = m_frames.constFind(url->toLocalFile());
            piece +=
                QStringLiteral("|dyn:")
                + (frames == m_frames.cend() ? QStringLiteral("?") : dynamicwallpaper::frameTag(*frames, dark, now));
        } else {
            piece += QStringLiteral("|dyn:none");
        }
        pieces.append(piece);
    }
    return QStringLiteral("sys|") + pieces.join(QStringLiteral("||")) + QLatin1Char('|') + level;
}

void DesktopClutterOverlayController::framesRead(const QString& path, const dynamicwallpaper::Frames& frames)
{
    const auto known = m_frames.constFind(path);
    if (known != m_frames.cend() && *known == frames)
        return;
    // A few files at most are shown; one that is no longer shown is read again when it comes back.
    if (m_frames.size() >= 16)
        m_frames.clear();
    m_frames.insert(path, frames);
    if (!m_covering)
        return;
    // The views showed the frame they picked for the appearance and time they were given: that is
    // what the panels hold now, so a refresh rebuilds only when the clock has moved on to another.
    m_lastContentSignature = signatureFor(currentScreens(), m_builtDark, m_builtAt);
    refresh();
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
    ++m_rebuildCount;
    const std::optional<QString> custom = customImagePath();
    const bool coverWidgets = clutter::coverDesktopWidgets(m_defaults);
    const bool dark = isDark();
    const QDateTime now = m_clock.now();
    m_builtDark = dark;
    m_builtAt = now;
    const auto presentation = [&](QScreen* screen) -> std::optional<WallpaperPresentation> {
        if (custom)
            return std::nullopt;
        return m_wallpapers.presentation(screen);
    };
    const bool reusable =
        m_panels.size() == size_t(screens.size()) && m_views.size() == m_panels.size()
        && std::all_of(m_views.begin(), m_views.end(), [](const auto& view) { return !view.isNull(); });
    if (reusable) {
        // The panels stay, moved to their screens where those moved; each keeps its picture until the
        // new one is ready.
        for (qsizetype i = 0; i < screens.size(); ++i) {
            QScreen* screen = screens[i];
            DesktopLayerPanel* panel = m_panels[size_t(i)];
            const QRect geometry = screen ? screen->geometry() : QRect();
            if (panel->geometry() != geometry)
                panel->setGeometry(geometry);
            panel->setProperty("coversDesktopWidgets", coverWidgets);
            m_views[size_t(i)]->setContent(custom, presentation(screen), dark, now);
        }
        return;
    }
    removePanels();
    for (QScreen* screen : screens) {
        const QRect geometry = screen ? screen->geometry() : QRect();
        auto* panel = new DesktopLayerPanel(geometry);
        ++m_panelsCreated;
        panel->setObjectName(QStringLiteral("desktopClutterPanel"));
        // A window of the program like the others: a screen reader lists it by what it is.
        panel->setWindowTitle(QStringLiteral("Desktop clutter cover"));
        panel->setProperty("coversDesktopWidgets", coverWidgets);
        auto* view = new DesktopClutterOverlayView(custom, presentation(screen), dark, now, panel);
        connect(view, &DesktopClutterOverlayView::framesRead, this, &DesktopClutterOverlayController::framesRead);
        auto* layout = new QVBoxLayout(panel);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
        m_views.emplace_back(view);
        m_panels.emplace_back(panel);
        panel->orderFront();
    }
}

} // namespace tessarine::desktop

#include "moc_DesktopClutterOverlay.cpp"
