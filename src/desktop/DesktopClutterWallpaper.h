#pragma once

#include "platform/process/KeptChild.h"
#include "platform/work/WorkerPool.h"

#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QFileSystemWatcher;
class QScreen;

namespace tessarine::platform {
class WindowSystem;
}

namespace tessarine::desktop {

// How the desktop shows its picture on one screen.
struct WallpaperPresentation {
    std::optional<QUrl> url;
    // The desktop's scaling mode as a number; -1 when the desktop names none.
    int scalingRaw = -1;
    // Whether the picture may be cropped to fill the screen.
    bool allowClipping = true;
    // Without a picture file: the pixmap a window manager's desktop shows (platform/x11/RootPixmap.h).
    std::optional<uint32_t> rootPixmap;

    bool operator==(const WallpaperPresentation&) const = default;

    // "<absolute url>|<scaling>|true" (the url empty when there is none), and "|pixmap:<id>" for a
    // root pixmap.
    QString text() const;
};

// Where the desktop's picture and its options come from.
class WallpaperSource {
public:
    // Option keys of desktopImageOptions(); a value that is no number counts as absent.
    static constexpr auto kScalingOption = "scaling";
    static constexpr auto kAllowClippingOption = "allowClipping";

    virtual ~WallpaperSource() = default;
    virtual std::optional<QUrl> desktopImageURL(const QScreen* screen) const = 0;
    virtual QVariantMap desktopImageOptions(const QScreen* screen) const = 0;
    // The root pixmap shown where the desktop names no picture file; none by default.
    virtual std::optional<uint32_t> desktopRootPixmap(const QScreen* screen) const
    {
        (void)screen;
        return std::nullopt;
    }
    // Reads the desktop's settings again (after a change notice, a screen change or wake).
    virtual void reload() {}
    // Calls `onChange` whenever the desktop's picture or its options may have changed, from a watch
    // of the desktop's setting (nothing polls), until unwatch().
    virtual void watch(std::function<void()> onChange) { (void)onChange; }
    virtual void unwatch() {}

    WallpaperPresentation presentation(const QScreen* screen) const;
};

// One reading of a desktop's setting at a time, on a worker: asked again during one, it reads once
// more when that one ends. Each answer goes to `take` on the GUI thread, unless `context` is gone.
class ReadsInTurn {
public:
    template <typename Read, typename Take>
    void start(QObject* context, Read read, Take take)
    {
        if (m_reading) {
            m_again = true;
            return;
        }
        m_reading = true;
        m_again = false;
        platform::runInBackground(context, read, [this, context, read, take](const auto& result) {
            m_reading = false;
            take(result);
            if (m_again)
                start(context, read, take);
        });
    }

private:
    bool m_reading = false;
    bool m_again = false;
};

// The GNOME desktop's picture ("org.gnome.desktop.background": picture-uri, picture-uri-dark in a dark
// session, picture-options), read with gsettings on a worker thread once and again only when the
// setting changes (`gsettings monitor`, one quiet child process, while watched) or on reload(). A
// fresh reading that differs is announced through the watch. The same picture serves every screen.
class GnomeWallpaperSource : public WallpaperSource {
public:
    explicit GnomeWallpaperSource(std::function<bool()> isDark);
    ~GnomeWallpaperSource() override;

    std::optional<QUrl> desktopImageURL(const QScreen* screen) const override;
    QVariantMap desktopImageOptions(const QScreen* screen) const override;
    void reload() override;
    void watch(std::function<void()> onChange) override;
    void unwatch() override;

    // "'file:///a.jpg'" -> file:///a.jpg; none for an empty or unparsable value or a non-file URL.
    static std::optional<QUrl> parseUriValue(const QString& gsettingsOutput);
    // picture-options mapped to the scaling number and the clipping flag.
    static QVariantMap optionsFor(const QString& pictureOptions);

private:
    void ensureRead() const;
    static QString read(const QString& key);

    using Values = std::array<QString, 3>; // picture-uri, picture-uri-dark, picture-options

    std::function<bool()> m_isDark;
    std::function<void()> m_onChange;
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<platform::KeptChild> m_monitor;
    mutable bool m_read = false;
    ReadsInTurn m_reads;
    mutable QString m_uri;
    mutable QString m_darkUri;
    mutable QString m_options;
};

// The picture a desktop that keeps it in a file shows: KDE Plasma (the image wallpaper of the
// desktop containments in plasma-org.kde.plasma.desktop-appletsrc) or XFCE (the backdrop's last-image
// in xfce4-desktop.xml). The file is read on a worker thread once and again when it changes (a file
// watch) or on reload(), never on a timer; a fresh reading that differs is announced through the
// watch. What is not a regular file of a settings file's size reads as no picture.
class FileWallpaperSource : public WallpaperSource {
public:
    enum class Desktop { kde, xfce };
    FileWallpaperSource(Desktop desktop, QString path);
    ~FileWallpaperSource() override;

    std::optional<QUrl> desktopImageURL(const QScreen* screen) const override;
    QVariantMap desktopImageOptions(const QScreen* screen) const override;
    void reload() override;
    void watch(std::function<void()> onChange) override;
    void unwatch() override;

    struct Reading {
        std::optional<QUrl> url;
        QVariantMap options;
        bool operator==(const Reading&) const = default;
    };
    // The first desktop containment's image and fill mode; none without an image wallpaper.
    static Reading parsePlasmaAppletsrc(const QByteArray& text);
    // The first backdrop's last-image and image-style; none without a picture.
    static Reading parseXfceDesktopXml(const QByteArray& xml);

private:
    void ensureRead() const;

    Desktop m_desktop;
    QString m_path;
    std::function<void()> m_onChange;
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    bool m_requested = false;
    ReadsInTurn m_reads;
    std::optional<Reading> m_reading;
};

// A desktop's own source, and where it names no picture file the root pixmap the window system names
// (a window manager's session, where feh, nitrogen or hsetroot set the picture). `rootPixmapFirst`
// turns that round: a root pixmap, when one is set, is the picture.
class RootPixmapFallbackSource : public WallpaperSource {
public:
    RootPixmapFallbackSource(std::unique_ptr<WallpaperSource> desktop, platform::WindowSystem& windows,
                             bool rootPixmapFirst = false);
    ~RootPixmapFallbackSource() override;

    std::optional<QUrl> desktopImageURL(const QScreen* screen) const override;
    QVariantMap desktopImageOptions(const QScreen* screen) const override;
    std::optional<uint32_t> desktopRootPixmap(const QScreen* screen) const override;
    void reload() override;
    void watch(std::function<void()> onChange) override;
    void unwatch() override;

private:
    std::unique_ptr<WallpaperSource> m_desktop;
    platform::WindowSystem& m_windows;
    bool m_rootPixmapFirst;
    QMetaObject::Connection m_pixmapWatch;
};

// The wallpaper source of the running desktop ($XDG_CURRENT_DESKTOP): KDE and XFCE from their files,
// GNOME and the desktops that share its settings through gsettings, any other through gsettings too
// (it answers nothing there), each falling back to the root pixmap, and a plain colour without one.
std::unique_ptr<WallpaperSource> makeDesktopWallpaperSource(std::function<bool()> isDark,
                                                            platform::WindowSystem& windows);

// The frame of a multi-picture desktop image that matches the appearance or the time of day.
namespace dynamicwallpaper {

// f = (h + m/60) / 24; f x max(n-1, 1) rounded half away from zero, clamped to 0...n-1.
int timeOfDayIndex(int imageCount, int hour, int minute);
// The "l" or "d" index from base64 property-list text (under "ap" or at the top); none when the text,
// the list or the indexes are unusable or out of range.
std::optional<int> appearanceIndex(const QString& base64Text, int imageCount, bool dark);
// Index 0 below two images; else the appearance rules, then the time of day.
int chosenFrameIndex(int imageCount, const std::optional<QVariantMap>& metadata, bool dark, int hour, int minute);
// What a desktop image file holds: how many images, and the metadata of the first (its schedule).
struct Frames {
    int count = 0;
    std::optional<QVariantMap> metadata;

    bool operator==(const Frames&) const = default;
};
// Read from the file, no image decoded; a GIF is read whole to count its frames, so: workers only (the
// one that decodes the picture reads them, and the views hand them on).
Frames readFrames(const QString& path);
// The frame of the file to show.
int chosenFrameIndex(const Frames& frames, bool dark, const QDateTime& now);
// The first minute after `now` at which the time of day picks another frame of the file; none when
// the frame never follows the clock (fewer than two images, or the appearance picks it).
std::optional<QDateTime> nextFrameChange(const Frames& frames, bool dark, const QDateTime& now);
// "<n>|<i>|<dark>|<minute of day>", "0|0|0" when the file holds no readable image.
QString frameTag(const Frames& frames, bool dark, const QDateTime& now);

} // namespace dynamicwallpaper

} // namespace tessarine::desktop
