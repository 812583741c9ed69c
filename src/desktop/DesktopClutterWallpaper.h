#pragma once

#include <QDateTime>
#include <QFuture>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <array>
#include <functional>
#include <optional>

class QScreen;

namespace tessarine::desktop {

// How the desktop shows its picture on one screen.
struct WallpaperPresentation {
    std::optional<QUrl> url;
    // The desktop's scaling mode as a number; -1 when the desktop names none.
    int scalingRaw = -1;
    // Whether the picture may be cropped to fill the screen.
    bool allowClipping = true;

    bool operator==(const WallpaperPresentation&) const = default;

    // "<absolute url>|<scaling>|true" (the url empty when there is none).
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
    // Reads the desktop's settings again (after a change notice, a screen change or wake).
    virtual void reload() {}

    WallpaperPresentation presentation(const QScreen* screen) const;
};

// The GNOME desktop's picture ("org.gnome.desktop.background": picture-uri, picture-uri-dark in a dark
// session, picture-options), read with gsettings on a worker thread and kept until reload() or for a
// few seconds, so the overlay's half-second checks neither start a process each nor wait for one; a
// fresh reading shows from the check after it arrives. The same picture serves every screen.
class GnomeWallpaperSource : public WallpaperSource {
public:
    explicit GnomeWallpaperSource(std::function<bool()> isDark);

    std::optional<QUrl> desktopImageURL(const QScreen* screen) const override;
    QVariantMap desktopImageOptions(const QScreen* screen) const override;
    void reload() override;

    // "'file:///a.jpg'" -> file:///a.jpg; none for an empty or unparsable value or a non-file URL.
    static std::optional<QUrl> parseUriValue(const QString& gsettingsOutput);
    // picture-options mapped to the scaling number and the clipping flag.
    static QVariantMap optionsFor(const QString& pictureOptions);

private:
    void ensureFresh() const;
    static QString read(const QString& key);

    using Values = std::array<QString, 3>; // picture-uri, picture-uri-dark, picture-options

    std::function<bool()> m_isDark;
    mutable QFuture<Values> m_reading;
    mutable qint64 m_readAtMs = -1;
    mutable QString m_uri;
    mutable QString m_darkUri;
    mutable QString m_options;
};

// The frame of a multi-picture desktop image that matches the appearance or the time of day.
namespace dynamicwallpaper {

// f = (h + m/60) / 24; f x max(n-1, 1) rounded half away from zero, clamped to 0...n-1.
int timeOfDayIndex(int imageCount, int hour, int minute);
// The "l" or "d" index from base64 property-list text (under "ap" or at the top); none when the text,
// the list or the indexes are unusable or out of range.
std::optional<int> appearanceIndex(const QString& base64Text, int imageCount, bool dark);
// Index 0 below two images; else the appearance rules, then the time of day.
int chosenFrameIndex(int imageCount, const std::optional<QVariantMap>& metadata, bool dark, int hour, int minute);
// "<n>|<i>|<dark>|<minute of day>", "0|0|0" when the file holds no readable image.
QString frameTag(const QString& path, bool dark, const QDateTime& now);
// The image count and the metadata of the first image of a file.
int imageCount(const QString& path);
std::optional<QVariantMap> firstImageMetadata(const QString& path);

} // namespace dynamicwallpaper

} // namespace tessarine::desktop
