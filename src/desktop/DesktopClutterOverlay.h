#pragma once

#include "desktop/DesktopClutterWallpaper.h"
#include "desktop/DesktopLayerPanel.h"
#include "platform/notifications/NotificationCenter.h"
#include "strip/ImageHelpers.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class QFileSystemWatcher;
class QScreen;

namespace tessarine::platform {
class Clock;
class UserDefaults;
class WindowSystem;
} // namespace tessarine::platform
namespace tessarine::desktop {

// One screen's picture: the custom picture, or the screen's own desktop picture (a file, or the root
// pixmap a window manager's desktop shows), over a neutral colour of the session's appearance. The
// picture is decoded off the main thread, once for the size the view shows it at, and then drawn as
// it is: however large the file, the view holds a screen's worth and repaints without scaling. Given
// another picture or size, it keeps showing the one it has until the new one is ready; a newer request
// supersedes an older one still decoding, so decodes never pile up.
class DesktopClutterOverlayView : public QWidget {
    Q_OBJECT
public:
    DesktopClutterOverlayView(std::optional<QString> customImagePath, std::optional<WallpaperPresentation> system,
                              bool dark, const QDateTime& now, QWidget* parent = nullptr);

    std::optional<QString> customImagePath() const { return m_customImagePath; }
    // Shows another picture (or the same one again, its file changed, or in another appearance or at
    // another time), once it is ready; the picture shown stays until then.
    void setContent(std::optional<QString> customImagePath, std::optional<WallpaperPresentation> system, bool dark,
                    const QDateTime& now);
    // The picture as prepared for the view's size in device pixels; null until it is ready, and without
    // one.
    const QImage& image() const { return m_image; }
    // A custom picture always fills; a desktop picture fills when it may be cropped, else fits.
    bool fillsArea() const;
    // Starts preparing the picture for the view's present size, unless that is done or under way (a
    // resize and a paint call it too).
    void preparePicture();
    // The picture for the view's present size is in, or there is none to wait for.
    bool isPictureReady() const;
    // Why the picture asked for cannot be shown, as the view says it on screen; empty while it shows.
    const QString& problem() const { return m_problem; }
    // Whether it says that the picture is being read: no picture to show yet, and one on its way (a
    // picture of hundreds of megabytes takes seconds).
    bool isShowingLoading() const { return m_image.isNull() && !m_ready; }

    // The picture of a desktop image file (the frame the appearance or time picks, else the file read
    // whole) as shown on a screen of `pixels`: scaled while it is decoded so that it fills the screen
    // (then cut to it) or fits within it. Null when unreadable, and then `problem` says why; `frames`
    // gets what the file holds, read on the way. Runs on any thread.
    static QImage wallpaperImage(const QString& path, bool dark, const QDateTime& now, QSize pixels, bool fill,
                                 QString* problem = nullptr, dynamicwallpaper::Frames* frames = nullptr);
    // A picture already decoded, scaled the same way.
    static QImage fittedPicture(const QImage& picture, QSize pixels, bool fill);

signals:
    void pictureReady();
    // What the desktop image file at `path` holds, read by the worker that decoded it: the controller
    // follows a dynamic picture's frames without reading the file on the main thread.
    void framesRead(const QString& path, const tessarine::desktop::dynamicwallpaper::Frames& frames);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QSize pixelSize() const;

    strip::PictureLoader* m_loader = nullptr;
    std::optional<QString> m_customImagePath;
    std::optional<WallpaperPresentation> m_systemPresentation;
    bool m_dark = false;
    QDateTime m_now;
    QImage m_image;
    // The size in device pixels the picture was asked for, and whether it came back.
    QSize m_requested;
    bool m_ready = false;
    // The size the picture held now was prepared for.
    QSize m_imageFor;
    QString m_problem;
};

// Hides the desktop's icons while the quick control says so: one click-through panel per screen just
// above the desktop, showing that screen's desktop picture (or one custom picture). It checks whether
// what the panels show is still current only when something it listens to changes: the preference,
// the desktop's picture setting, the custom picture's file, screens, the appearance, wake from sleep,
// and, while panels show, the minute at which the time of day picks another frame of a dynamic picture
// and another desktop-level window coming over the panels. Nothing ticks while nothing changes.
class DesktopClutterOverlayController : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Dark desktop appearance; light when empty.
        std::function<bool()> isDark;
        // The screens to cover, in order; QGuiApplication::screens() when empty.
        std::function<QList<QScreen*>()> screens;
        // Listen for the system's wake from sleep (login1 on the system bus).
        bool observeWake = false;
        // Told of restacking, to raise the panels over a desktop-level window mapped after them (a file
        // manager drawing the desktop's icons); none leaves the stacking to the window manager.
        platform::WindowSystem* windows = nullptr;
    };

    DesktopClutterOverlayController(platform::UserDefaults& defaults, platform::NotificationCenter& notifications,
                                    WallpaperSource& wallpapers, platform::Clock& clock, Options options,
                                    QObject* parent = nullptr);
    ~DesktopClutterOverlayController() override;

    static DesktopClutterOverlayController& shared();

    void start();
    void stop();
    // Forgets what the panels show, so the next check gives them their pictures afresh.
    void forceRefresh();
    // The user switched virtual desktops: the desktop's picture is read again (some desktops keep one
    // per desktop), and the panels, on every desktop already, stay; a new picture replaces the old one
    // in place once it is decoded.
    void desktopSwitched();
    void refresh();

    // What the panels show on these screens now: a change means new content. A dynamic picture's frame
    // counts as soon as a view has read the file; until then it is "dyn:?".
    QString contentSignature(const QList<QScreen*>& screens) const;
    // The custom picture's path when the option is on and its bookmark resolves.
    std::optional<QString> customImagePath() const;

    const std::vector<QPointer<DesktopLayerPanel>>& panels() const { return m_panels; }
    const std::vector<QPointer<DesktopClutterOverlayView>>& views() const { return m_views; }
    QString lastContentSignature() const { return m_lastContentSignature; }
    // How many times the panels were given their content; how many panels were made. A change of
    // picture or of screen geometry gives the panels there are new content; panels are made only when
    // the number of screens changes or the overlay comes on.
    int rebuildCount() const { return m_rebuildCount; }
    int panelsCreated() const { return m_panelsCreated; }
    // Started and not stopped, whether or not panels show.
    bool isRunning() const { return m_started; }
    // Started, and the last check found the preference on.
    bool isCovering() const { return m_started && m_covering; }
    // When the frame of a dynamic desktop picture changes next, while a check is set for it.
    std::optional<QDateTime> nextFrameCheck() const
    {
        return m_frameTimer.isActive() ? m_nextFrameCheck : std::nullopt;
    }

private slots:
    void onPrepareForSleep(bool goingToSleep);

private:
    QList<QScreen*> currentScreens() const;
    bool isDark() const;
    void removePanels();
    void rebuildPanels(const QList<QScreen*>& screens);
    void watchScreen(QScreen* screen);
    void watchWallpapers(bool on);
    void followRestacks(bool on);
    void scheduleFrameCheck();
    void watchCustomPicture();
    void keepPanelsOverDesktopWindows();
    QString signatureFor(const QList<QScreen*>& screens, bool dark, const QDateTime& now) const;
    void framesRead(const QString& path, const dynamicwallpaper::Frames& frames);

    platform::UserDefaults& m_defaults;
    platform::NotificationCenter& m_notifications;
    WallpaperSource& m_wallpapers;
    platform::Clock& m_clock;
    Options m_options;

    std::vector<QPointer<DesktopLayerPanel>> m_panels;
    std::vector<QPointer<DesktopClutterOverlayView>> m_views;
    // What each desktop image file shown holds, as the views read it; forgotten on a forced refresh.
    QHash<QString, dynamicwallpaper::Frames> m_frames;
    // The appearance and time the panels were last given content for.
    bool m_builtDark = false;
    QDateTime m_builtAt;
    QTimer m_frameTimer;
    std::optional<QDateTime> m_nextFrameCheck;
    QFileSystemWatcher* m_pictureWatcher = nullptr;
    bool m_started = false;
    bool m_covering = false;
    QMetaObject::Connection m_preferenceObserver;
    QMetaObject::Connection m_stackingObserver;
    platform::ObserverToken m_wallpaperSettingsObserver;
    std::vector<QMetaObject::Connection> m_screenObservers;
    bool m_wakeObserved = false;
    bool m_wallpapersWatched = false;
    QString m_lastContentSignature;
    int m_lastScreenCount = 0;
    int m_rebuildCount = 0;
    int m_panelsCreated = 0;
};

} // namespace tessarine::desktop
