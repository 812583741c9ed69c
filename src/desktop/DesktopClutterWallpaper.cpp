/*
 * Finds out which picture the desktop shows and how it is laid out, and which frame of a picture
 * holding several images applies now. GNOME's setting is read by running gsettings, those of
 * Plasma and XFCE by parsing their settings files, and a wrapper adds the X11 root pixmap as an
 * alternative. Getters answer at once from the values last read, the first one starting a reading
 * on a worker; when an answer differs from what is held, the callback given to watch() runs and
 * callers ask again. The frame functions keep no state: they work from a frame count, the
 * picture's metadata, the appearance and the time.
 */
#include "desktop/DesktopClutterWallpaper.h"

#include "platform/files/BoundedFile.h"
#include "platform/process/ProcessRunner.h"
#include "platform/work/WorkerPool.h"
#include "platform/x11/WindowSystem.h"
#include "strip/ImageHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <utility>

namespace tessarine::desktop {

// Joins the fields with bars, so two presentations can be compared as text. With no file, scaling
// 3, clipping allowed and pixmap 42 it gives "|3|true|pixmap:42"; the empty first field keeps its
// bar, so the fields stay in place.
QString WallpaperPresentation::text() const
{
    QString text = (url ? url->toString(QUrl::FullyEncoded) : QString()) + QLatin1Char('|')
                   + QString::number(scalingRaw) + QLatin1Char('|')
                   + (allowClipping ? QStringLiteral("true") : QStringLiteral("false"));
    if (rootPixmap)
        text += QStringLiteral("|pixmap:") + QString::number(*rootPixmap);
    return text;
}

// Builds one answer from the source's separate getters. A source that is still reading yields no
// file and no options, which leaves the defaults of WallpaperPresentation standing.
WallpaperPresentation WallpaperSource::presentation(const QScreen* screen) const
{
    WallpaperPresentation result;
    result.url = desktopImageURL(screen);
    const QVariantMap options = desktopImageOptions(screen);
    const QVariant scaling = options.value(QString::fromLatin1(kScalingOption));
    // The type is checked because a missing option is an invalid QVariant, whose toInt() would
    // give 0 and overwrite the default.
    if (scaling.typeId() == QMetaType::Int || scaling.typeId() == QMetaType::LongLong)
        result.scalingRaw = scaling.toInt();
    const QVariant clipping = options.value(QString::fromLatin1(kAllowClippingOption));
    if (clipping.typeId() == QMetaType::Bool || clipping.typeId() == QMetaType::Int)
        result.allowClipping = clipping.toBool();
    // The pixmap is asked for only without a file, so a result never carries both.
    if (!result.url)
        result.rootPixmap = desktopRootPixmap(screen);
    return result;
}

// --- GNOME --------------------------------------------------------------------------------------

namespace {

// The limit is per key: reload() reads three keys one after another, so a gsettings that hangs can
// hold its worker for about three of these.
constexpr int kGsettingsTimeoutMs = 1000;
constexpr qsizetype kGsettingsAnswerBytes = 64 * 1024;
const QString kGnomeBackgroundSchema = QStringLiteral("org.gnome.desktop.background");

} // namespace

GnomeWallpaperSource::GnomeWallpaperSource(std::function<bool()> isDark)
    : m_isDark(std::move(isDark)), m_context(std::make_unique<QObject>())
{
}

GnomeWallpaperSource::~GnomeWallpaperSource()
{
    unwatch();
}

// Runs on a worker and touches no member. The answer still has gsettings' quotes around it, which
// parseUriValue() and optionsFor() take off. A failed run gives an empty string, the same as a key
// without a value.
QString GnomeWallpaperSource::read(const QString& key)
{
    platform::ProcessRequest request;
    request.program = QStringLiteral("gsettings");
    request.arguments = {QStringLiteral("get"), kGnomeBackgroundSchema, key};
    request.timeout = std::chrono::milliseconds(kGsettingsTimeoutMs);
    // A key's value is a short quoted path: a longer answer is not one.
    request.keepStandardOutput = {kGsettingsAnswerBytes, 0};
    const platform::ProcessResult result = platform::ProcessRunner::run(request);
    // Output beyond the limit was dropped, so what is left would be a truncated path; it counts as
    // no answer.
    if (!result.succeeded() || result.standardOutputLeftOut > 0)
        return {};
    return QString::fromUtf8(result.standardOutput).trimmed();
}

// The getters are const but the first of them has to start the reading, hence the cast. It does
// not wait: that first caller gets empty values and learns of the real ones through the change
// callback.
void GnomeWallpaperSource::ensureRead() const
{
    if (!m_read)
        const_cast<GnomeWallpaperSource*>(this)->reload();
}

void GnomeWallpaperSource::reload()
{
    // Set when the reading is asked for, not when it is answered, so getters called in between do
    // not start another one.
    m_read = true;
    // gsettings takes about a tenth of a second per key, so it runs on a worker thread; until its answer
    // arrives the values last read stand (none at first). A change during a reading reads once more.
    m_reads.start(
        m_context.get(),
        [] {
            // A picture that is not there (the schema's default on a system without GNOME's
            // backgrounds) is no picture: whatever else shows the desktop's picture may then.
            const auto existing = [](const QString& value) {
                // The check for the file touches the disk, so it is done here on the worker. The
                // raw quoted value is handed on, not the URL, and the getters parse it again.
                const std::optional<QUrl> url = parseUriValue(value);
                return url && QFileInfo(url->toLocalFile()).isFile() ? value : QString();
            };
            return Values{existing(read(QStringLiteral("picture-uri"))),
                          existing(read(QStringLiteral("picture-uri-dark"))), read(QStringLiteral("picture-options"))};
        },
        [this](const Values& values) {
            // Compared with the values held before they are overwritten. The members start empty,
            // so a first reading that finds anything counts as a change.
            const bool changed = values[0] != m_uri || values[1] != m_darkUri || values[2] != m_options;
            m_uri = values[0];
            m_darkUri = values[1];
            m_options = values[2];
            // Called after the members are set, because the callback reads them back through the
            // getters. It is empty when nobody watches or after unwatch().
            if (changed && m_onChange)
                m_onChange();
        });
}

// A second call only replaces the callback and keeps the child process already running.
void GnomeWallpaperSource::watch(std::function<void()> onChange)
{
    m_onChange = std::move(onChange);
    if (m_monitor)
        return;
    // One line per change of a key of the schema; between changes the child sleeps and so do we.
    m_monitor = std::make_unique<platform::KeptChild>(QStringLiteral("gsettings"),
                                                      QStringList{QStringLiteral("monitor"), kGnomeBackgroundSchema});
    // What the line says is ignored: any line reads all three keys again, and reload()'s
    // comparison decides whether anything changed.
    QObject::connect(m_monitor.get(), &platform::KeptChild::printed, m_context.get(), [this] { reload(); });
    ensureRead();
}

// The callback goes first, so a reading still under way stores its values but tells nobody.
void GnomeWallpaperSource::unwatch()
{
    m_onChange = {};
    // Ended on its own thread: its end is not waited for.
    m_monitor.reset();
}

// Accepts a file URL or an absolute path, with or without one pair of matching quotes.
// '/pics/a.jpg' in quotes loses them, has no scheme and becomes a file URL; a pair of quotes with
// nothing inside, a relative name or a web address gives nothing.
std::optional<QUrl> GnomeWallpaperSource::parseUriValue(const QString& gsettingsOutput)
{
    QString value = gsettingsOutput.trimmed();
    if (value.size() >= 2 && (value.front() == QLatin1Char('\'') || value.front() == QLatin1Char('"'))
        && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    if (value.isEmpty())
        return std::nullopt;
    QUrl url(value, QUrl::StrictMode);
    if (url.isValid() && url.scheme().isEmpty() && value.startsWith(QLatin1Char('/')))
        url = QUrl::fromLocalFile(value);
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    return url;
}

// Turns GNOME's mode word into the scaling number and clipping flag that presentation() reads:
// 'zoom' gives 3 with clipping, 'scaled' gives 3 without. A word not in the table gives an empty
// map, which leaves the presentation's defaults.
QVariantMap GnomeWallpaperSource::optionsFor(const QString& pictureOptions)
{
    QString value = pictureOptions.trimmed();
    value.remove(QLatin1Char('\''));
    // Scaling numbers: 1 stretch, 2 none (centred or tiled), 3 keep proportions.
    struct Mode {
        const char* name;
        int scaling;
        bool clipping;
    };
    static constexpr Mode kModes[] = {
        {"zoom", 3, true},    {"spanned", 3, true},   {"stretched", 1, true},
        {"scaled", 3, false}, {"centered", 2, false}, {"wallpaper", 2, false},
    };
    for (const Mode& mode : kModes) {
        if (value == QLatin1String(mode.name))
            return {{QString::fromLatin1(kScalingOption), mode.scaling},
                    {QString::fromLatin1(kAllowClippingOption), mode.clipping}};
    }
    return {};
}

// The screen is ignored, as GNOME's setting holds one picture for all. In a dark appearance the
// dark picture is preferred, but when that key is empty or its file was missing, the light one is
// used.
std::optional<QUrl> GnomeWallpaperSource::desktopImageURL(const QScreen*) const
{
    ensureRead();
    if (m_isDark && m_isDark()) {
        if (auto dark = parseUriValue(m_darkUri))
            return dark;
    }
    return parseUriValue(m_uri);
}

QVariantMap GnomeWallpaperSource::desktopImageOptions(const QScreen*) const
{
    ensureRead();
    return optionsFor(m_options);
}

// --- KDE Plasma and XFCE ------------------------------------------------------------------------

namespace {

// 4 MiB; a larger settings file is not parsed and counts as naming no picture.
constexpr qint64 kWallpaperSettingsCap = 4 << 20;

QVariantMap wallpaperOptions(int scaling, bool clipping)
{
    return {{QString::fromLatin1(WallpaperSource::kScalingOption), scaling},
            {QString::fromLatin1(WallpaperSource::kAllowClippingOption), clipping}};
}

// A value starting with a slash is taken as a plain path, so characters such as % and # in a file
// name keep their literal meaning instead of being read as URL syntax. Relative names and remote
// URLs give nothing.
std::optional<QUrl> localPictureUrl(QString value)
{
    value = value.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    QUrl url = value.startsWith(QLatin1Char('/')) ? QUrl::fromLocalFile(value) : QUrl(value, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    return url;
}

} // namespace

FileWallpaperSource::FileWallpaperSource(Desktop desktop, QString path)
    : m_desktop(desktop), m_path(std::move(path)), m_context(std::make_unique<QObject>())
{
}

FileWallpaperSource::~FileWallpaperSource() = default;

FileWallpaperSource::Reading FileWallpaperSource::parsePlasmaAppletsrc(const QByteArray& text)
{
    // Groups look like [Containments][7][Wallpaper][org.kde.image][General]; a containment names its
    // wallpaper plugin in its own group.
    Reading reading;
    QString group;
    QMap<QString, QString> plugins;
    QSet<QString> panels;
    struct Found {
        QString containment;
        QString image;
        int fillMode = 2;
    };
    // A list, not a map by containment, because the order in the file decides which picture wins.
    QList<Found> found;
    for (const QByteArray& rawLine : text.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            group = line;
            continue;
        }
        // Only the first equals sign separates, so a value may contain more of them. Blank lines
        // and lines without a key are skipped.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        // Anchored at both ends, so keys of a containment's subgroups are not mistaken for its
        // own.
        static const QRegularExpression containment(QStringLiteral("^\\[Containments\\]\\[(\\d+)\\]$"));
        static const QRegularExpression imageGroup(
            QStringLiteral("^\\[Containments\\]\\[(\\d+)\\]\\[Wallpaper\\]\\[org\\.kde\\.image\\]\\[General\\]$"));
        if (const auto match = containment.match(group); match.hasMatch()) {
            if (key == QLatin1String("wallpaperplugin"))
                plugins.insert(match.captured(1), value);
            // Panels (form factors 2 and 3) carry a wallpaper group too, which nobody sees.
            else if ((key == QLatin1String("formfactor")
                      && (value == QLatin1String("2") || value == QLatin1String("3")))
                     || (key == QLatin1String("plugin") && value == QLatin1String("org.kde.panel")))
                panels.insert(match.captured(1));
        } else if (const auto image = imageGroup.match(group); image.hasMatch()) {
            // Image and FillMode may come in either order, so whichever key is met first makes the
            // entry, with Plasma's default fill mode 2, and later ones fill it in.
            auto it = std::find_if(found.begin(), found.end(),
                                   [&](const Found& f) { return f.containment == image.captured(1); });
            if (it == found.end())
                it = found.insert(found.end(), Found{image.captured(1), {}, 2});
            if (key == QLatin1String("Image"))
                it->image = value;
            else if (key == QLatin1String("FillMode"))
                it->fillMode = value.toInt();
        }
    }
    // A containment that names no plugin counts as using the image plugin. One that uses another,
    // such as a slideshow or plain colour, is passed over even if an old image group is still in
    // the file.
    for (const Found& f : found) {
        if (panels.contains(f.containment)
            || plugins.value(f.containment, QStringLiteral("org.kde.image")) != QLatin1String("org.kde.image"))
            continue;
        const auto url = localPictureUrl(f.image);
        if (!url)
            continue;
        reading.url = url;
        // Plasma's fill modes: 0 stretch, 1 keep proportions, 2 crop (the default), 3 tile, 6 centre.
        switch (f.fillMode) {
        case 0:
            reading.options = wallpaperOptions(1, true);
            break;
        case 1:
            reading.options = wallpaperOptions(3, false);
            break;
        case 3:
        case 6:
            reading.options = wallpaperOptions(2, false);
            break;
        default:
            reading.options = wallpaperOptions(3, true);
            break;
        }
        // One picture stands for every screen, so the search ends at the first usable one.
        break;
    }
    return reading;
}

// Walks the nested property elements while keeping the names of the open ones in a stack; joined,
// they identify the backdrop a setting belongs to. If last-image and image-style 4 both sit under
// backdrop/screen0/monitor0/workspace0, the result is that picture with scaling 3 and no clipping.
// Malformed XML ends the loop, and what was found before it stands.
FileWallpaperSource::Reading FileWallpaperSource::parseXfceDesktopXml(const QByteArray& xml)
{
    Reading reading;
    QXmlStreamReader reader(xml);
    QStringList path;
    QHash<QString, int> styles; // per backdrop (the property holding both)
    QString pictureOwner;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("property")) {
            const QString name = reader.attributes().value(QLatin1String("name")).toString();
            // Taken before this element's own name is pushed, so that a picture and its style,
            // being siblings, get the same owner.
            const QString owner = path.join(QLatin1Char('/'));
            path.append(name);
            const QString value = reader.attributes().value(QLatin1String("value")).toString();
            // The first backdrop that names a picture wins; its style sits beside it, before or after.
            if (!reading.url && name == QLatin1String("last-image")) {
                // An empty or unusable value leaves the URL unset, so the next backdrop gets its
                // chance and overwrites the owner too.
                reading.url = localPictureUrl(value);
                pictureOwner = owner;
            } else if (name == QLatin1String("image-style") && !styles.contains(owner)) {
                styles.insert(owner, value.toInt());
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("property") && !path.isEmpty()) {
            // The reader reports an end for self-closing elements as well, so each push above is
            // matched by one pop.
            path.removeLast();
        }
    }
    // Looked up only after the whole file is read, since the style may follow the picture.
    if (reading.url) {
        // XFCE's image styles: 1 centred, 2 tiled, 3 stretched, 4 scaled, 5 zoomed (the default), 6 spanning.
        switch (styles.value(pictureOwner, 5)) {
        case 1:
        case 2:
            reading.options = wallpaperOptions(2, false);
            break;
        case 3:
            reading.options = wallpaperOptions(1, true);
            break;
        case 4:
            reading.options = wallpaperOptions(3, false);
            break;
        default:
            reading.options = wallpaperOptions(3, true);
            break;
        }
    }
    return reading;
}

// Starts the first reading without waiting for it; until the answer is in, the getters report no
// picture and no options.
void FileWallpaperSource::ensureRead() const
{
    if (!m_requested)
        const_cast<FileWallpaperSource*>(this)->reload();
}

std::optional<QUrl> FileWallpaperSource::desktopImageURL(const QScreen*) const
{
    ensureRead();
    return m_reading ? m_reading->url : std::nullopt;
}

QVariantMap FileWallpaperSource::desktopImageOptions(const QScreen*) const
{
    ensureRead();
    return m_reading ? m_reading->options : QVariantMap();
}

void FileWallpaperSource::reload()
{
    m_requested = true;
    // The file lives in the user's home, which may be on a slow or hung file system: it is read on a
    // worker, and until its answer the reading last made stands (none at first). A change during a
    // reading reads once more.
    m_reads.start(
        m_context.get(),
        [path = m_path, desktop = m_desktop] {
            // A small settings file, checked to be a regular file of a sane size before it is read.
            Reading reading;
            // Works on copies of the path and the desktop kind, so the worker touches no member. A
            // file that cannot be read gives an empty reading, which then replaces the one held.
            if (const auto bytes = platform::readRegularFile(path, kWallpaperSettingsCap))
                reading = desktop == Desktop::kde ? parsePlasmaAppletsrc(*bytes) : parseXfceDesktopXml(*bytes);
            return reading;
        },
        [this](const Reading& reading) {
            // The reading held is optional and starts unset, which differs from any reading: the
            // first answer is reported as a change even when it names no picture.
            const bool changed = m_reading != reading;
            m_reading = reading;
            if (changed && m_onChange)
                m_onChange();
        });
}

// Calling it again swaps the callback and keeps the existing watches.
void FileWallpaperSource::watch(std::function<void()> onChange)
{
    m_onChange = std::move(onChange);
    if (m_watcher)
        return;
    m_watcher = std::make_unique<QFileSystemWatcher>();
    // Desktops save the file by writing a new one and renaming it, which ends a watch of the file
    // itself; the folder's watch sees the new one.
    const QString folder = QFileInfo(m_path).absolutePath();
    m_watcher->addPath(folder);
    if (QFileInfo::exists(m_path))
        m_watcher->addPath(m_path);
    // After a save by renaming, the watcher has dropped the file, so it is added again once the
    // new one is there; the folder's watch does not report writes made in place. Both connections
    // belong to the watcher and end with it in unwatch().
    const auto changed = [this] {
        if (QFileInfo::exists(m_path) && !m_watcher->files().contains(m_path))
            m_watcher->addPath(m_path);
        reload();
    };
    QObject::connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, m_watcher.get(), changed);
    QObject::connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, m_watcher.get(), changed);
    ensureRead();
}

// A reading under way still updates what the getters return, but no callback hears of it.
void FileWallpaperSource::unwatch()
{
    m_onChange = {};
    m_watcher.reset();
}

// --- A window manager's root pixmap ------------------------------------------------------------

RootPixmapFallbackSource::RootPixmapFallbackSource(std::unique_ptr<WallpaperSource> desktop,
                                                   platform::WindowSystem& windows, bool rootPixmapFirst)
    : m_desktop(std::move(desktop)), m_windows(windows), m_rootPixmapFirst(rootPixmapFirst)
{
}

// The pixmap connection has the window system as its context, not this object, so it would go on
// calling the callback if it were not cut here.
RootPixmapFallbackSource::~RootPixmapFallbackSource()
{
    unwatch();
}

// When the root pixmap takes precedence and one is set, the desktop's file is withheld;
// presentation() then finds no URL and asks for the pixmap.
std::optional<QUrl> RootPixmapFallbackSource::desktopImageURL(const QScreen* screen) const
{
    if (m_rootPixmapFirst && m_windows.desktopPicturePixmap() != 0)
        return std::nullopt;
    return m_desktop->desktopImageURL(screen);
}

QVariantMap RootPixmapFallbackSource::desktopImageOptions(const QScreen* screen) const
{
    return m_desktop->desktopImageOptions(screen);
}

// Goes through this class's own desktopImageURL(), so the order of precedence is decided in one
// place. Without precedence the pixmap serves only when the desktop names no file, which includes
// the time before its first reading is in. Pixmap 0 means none is set.
std::optional<uint32_t> RootPixmapFallbackSource::desktopRootPixmap(const QScreen* screen) const
{
    if (desktopImageURL(screen))
        return std::nullopt;
    const uint32_t pixmap = m_windows.desktopPicturePixmap();
    return pixmap != 0 ? std::optional<uint32_t>(pixmap) : std::nullopt;
}

void RootPixmapFallbackSource::reload()
{
    m_desktop->reload();
}

// The desktop's source and the pixmap signal each get a copy of the callback, which must not be
// empty: the signal's handler calls it unchecked. The earlier connection is cut first, or a second
// watch() would report each pixmap change twice.
void RootPixmapFallbackSource::watch(std::function<void()> onChange)
{
    m_desktop->watch(onChange);
    QObject::disconnect(m_pixmapWatch);
    m_pixmapWatch = QObject::connect(&m_windows, &platform::WindowSystem::desktopPicturePixmapChanged, &m_windows,
                                     [onChange] { onChange(); });
}

void RootPixmapFallbackSource::unwatch()
{
    QObject::disconnect(m_pixmapWatch);
    m_desktop->unwatch();
}

namespace {

// The source of the desktop's own setting.
std::unique_ptr<WallpaperSource> desktopsOwnSource(std::function<bool()> isDark)
{
    // The variable is a colon-separated list, compared in capitals: "ubuntu:GNOME" becomes UBUNTU
    // and GNOME. Names are matched whole here, KDE before XFCE.
    const QString desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper();
    // An empty XDG_CONFIG_HOME counts as unset, as the XDG base directory rules have it.
    const QString config = qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME")
                               ? QDir::homePath() + QStringLiteral("/.config")
                               : qEnvironmentVariable("XDG_CONFIG_HOME");
    const QStringList names = desktops.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (names.contains(QLatin1String("KDE")))
        return std::make_unique<FileWallpaperSource>(
            FileWallpaperSource::Desktop::kde, config + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc"));
    if (names.contains(QLatin1String("XFCE")))
        return std::make_unique<FileWallpaperSource>(
            FileWallpaperSource::Desktop::xfce,
            config + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml"));
    // Every other session gets GNOME's source, the only one here that uses the dark appearance.
    return std::make_unique<GnomeWallpaperSource>(std::move(isDark));
}

} // namespace

std::unique_ptr<WallpaperSource> makeDesktopWallpaperSource(std::function<bool()> isDark,
                                                            platform::WindowSystem& windows)
{
    // Outside the desktops that keep a picture setting of their own (a window manager's session), what
    // gsettings says is GNOME's setting, not what shows: the root pixmap, when one is set, comes first.
    static const QStringList keepers{QStringLiteral("GNOME"),  QStringLiteral("UNITY"),    QStringLiteral("CINNAMON"),
                                     QStringLiteral("BUDGIE"), QStringLiteral("PANTHEON"), QStringLiteral("KDE"),
                                     QStringLiteral("XFCE")};
    const QStringList names =
        qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // A keeper's name may be just part of the session's name, so "X-Cinnamon" counts. With "i3",
    // or with the variable unset, nothing matches and the root pixmap goes first.
    const bool ownSetting = std::any_of(names.begin(), names.end(), [](const QString& name) {
        return std::any_of(keepers.begin(), keepers.end(),
                           [&](const QString& keeper) { return name.contains(keeper); });
    });
    return std::make_unique<RootPixmapFallbackSource>(desktopsOwnSource(std::move(isDark)), windows, !ownSetting);
}

// --- Dynamic pictures ---------------------------------------------------------------------------

namespace dynamicwallpaper {

namespace {

// Declared ahead because dictionaries and values read each other recursively.
QVariant readPlistValue(QXmlStreamReader& xml);

// Expects the reader on the dictionary's start element and leaves it on its end. That holds only
// while each value reads exactly its own element; otherwise the loop would take a nested element
// for the next key.
QVariantMap readPlistDict(QXmlStreamReader& xml)
{
    QVariantMap map;
    QString key;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("key")) {
            key = xml.readElementText();
        } else {
            map.insert(key, readPlistValue(xml));
            // Cleared so that a value lacking its key cannot overwrite the entry before it.
            key.clear();
        }
    }
    return map;
}

// Integers come back as LongLong, which lightDark() insists on. A malformed integer or a type not
// handled here, such as real or date, gives an invalid QVariant.
QVariant readPlistValue(QXmlStreamReader& xml)
{
    const auto name = xml.name();
    if (name == QLatin1String("dict"))
        return readPlistDict(xml);
    if (name == QLatin1String("integer")) {
        bool ok = false;
        const qlonglong value = xml.readElementText().trimmed().toLongLong(&ok);
        return ok ? QVariant(value) : QVariant();
    }
    if (name == QLatin1String("string"))
        return xml.readElementText();
    if (name == QLatin1String("array")) {
        QVariantList list;
        while (xml.readNextStartElement())
            list.append(readPlistValue(xml));
        return list;
    }
    // Steps over the unread element with all it contains, which keeps the reader in place for the
    // caller's loop.
    xml.skipCurrentElement();
    return {};
}

// An XML property list whose top value is a dictionary. Binary property lists are not read.
std::optional<QVariantMap> parsePlistDictionary(const QByteArray& bytes)
{
    QXmlStreamReader xml(bytes);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("plist"))
        return std::nullopt;
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("dict"))
        return std::nullopt;
    QVariantMap map = readPlistDict(xml);
    // The loops end on a parse error just as they do at a closing tag, so without this check a
    // truncated list would pass for a shorter one.
    if (xml.hasError())
        return std::nullopt;
    return map;
}

// Both numbers must be there as integers; a single one is not used, so the caller moves on to its
// next choice.
std::optional<std::pair<qlonglong, qlonglong>> lightDark(const QVariantMap& map)
{
    const QVariant l = map.value(QStringLiteral("l"));
    const QVariant d = map.value(QStringLiteral("d"));
    if (l.typeId() != QMetaType::LongLong || d.typeId() != QMetaType::LongLong)
        return std::nullopt;
    return std::pair{l.toLongLong(), d.toLongLong()};
}

} // namespace

// Spreads the images evenly over the day from midnight and picks the nearest. Of 16 images, 12:00
// gives 0.5 * 15 = 7.5, rounded to 8; of two, the second takes over at noon.
int timeOfDayIndex(int imageCount, int hour, int minute)
{
    if (imageCount <= 0)
        return 0;
    const double f = (hour + minute / 60.0) / 24.0;
    // A single image is multiplied by 1, not 0, so from noon on it rounds to 1; the clamp below
    // brings that back to 0.
    const auto index = static_cast<long>(std::round(f * std::max(imageCount - 1, 1)));
    return static_cast<int>(std::clamp<long>(index, 0, imageCount - 1));
}

// The text is a property list in base64 holding a light index "l" and a dark index "d". With l 0
// and d 1, a dark appearance gives 1. Anything that does not decode, a binary list included, gives
// nothing rather than an error, and the choice falls to the next tag or the time of day.
std::optional<int> appearanceIndex(const QString& base64Text, int imageCount, bool dark)
{
    const auto decoded = QByteArray::fromBase64Encoding(base64Text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const auto dictionary = parsePlistDictionary(*decoded);
    if (!dictionary)
        return std::nullopt;
    std::optional<std::pair<qlonglong, qlonglong>> pair;
    // A pair inside "ap" wins over one at the top level, which is read only when the nested one is
    // missing or incomplete.
    const QVariant ap = dictionary->value(QStringLiteral("ap"));
    if (ap.typeId() == QMetaType::QVariantMap)
        pair = lightDark(ap.toMap());
    if (!pair)
        pair = lightDark(*dictionary);
    if (!pair)
        return std::nullopt;
    const qlonglong value = dark ? pair->second : pair->first;
    // The index comes from the file, so it is checked against the images really there before it is
    // used to pick one.
    if (value < 0 || value >= imageCount)
        return std::nullopt;
    return static_cast<int>(value);
}

namespace {

// The tags are tried in this order, and one that is present but unusable does not stop the search.
std::optional<int> appearanceFrameOfWallpaper(int imageCount, const std::optional<QVariantMap>& metadata, bool dark)
{
    if (!metadata)
        return std::nullopt;
    for (const char* path : {"apple_desktop:apr", "apple_desktop:solar"}) {
        const QVariant tag = metadata->value(QString::fromLatin1(path));
        if (tag.typeId() != QMetaType::QString)
            continue;
        if (auto index = appearanceIndex(tag.toString(), imageCount, dark))
            return index;
    }
    return std::nullopt;
}

} // namespace

// The appearance decides if the metadata names a frame for it; only otherwise does the time of day
// count. A count of 0 or 1 gives frame 0.
int chosenFrameIndex(int imageCount, const std::optional<QVariantMap>& metadata, bool dark, int hour, int minute)
{
    if (imageCount < 2)
        return 0;
    if (auto index = appearanceFrameOfWallpaper(imageCount, metadata, dark))
        return *index;
    return timeOfDayIndex(imageCount, hour, minute);
}

int chosenFrameIndex(const Frames& frames, bool dark, const QDateTime& now)
{
    const QTime time = now.time();
    return chosenFrameIndex(frames.count, frames.metadata, dark, time.hour(), time.minute());
}

// Gives nothing when the time has no say: fewer than two images, or a frame fixed by the
// appearance. Otherwise it tries each coming minute until the index changes. With two images at
// 09:30:20, it starts from 09:30:00 and returns 12:00, 150 steps on.
std::optional<QDateTime> nextFrameChange(const Frames& frames, bool dark, const QDateTime& now)
{
    const int count = frames.count;
    if (count < 2 || appearanceFrameOfWallpaper(count, frames.metadata, dark))
        return std::nullopt;
    const QTime time = now.time();
    const int current = timeOfDayIndex(count, time.hour(), time.minute());
    // The index depends on hour and minute alone, so the result falls on the start of a minute.
    // The search begins one minute later, which keeps it after the present time.
    const QDateTime minuteStart = now.addMSecs(-(time.second() * 1000 + time.msec()));
    // A day of minutes is enough: with two or more images, the index at midnight differs from that
    // at the day's end.
    for (int ahead = 1; ahead <= 24 * 60; ++ahead) {
        const QDateTime candidate = minuteStart.addSecs(60 * ahead);
        const QTime then = candidate.time();
        if (timeOfDayIndex(count, then.hour(), then.minute()) != current)
            return candidate;
    }
    return std::nullopt;
}

Frames readFrames(const QString& path)
{
    const std::optional<strip::PictureFrames> read = strip::pictureFrames(path);
    Frames frames;
    if (!read)
        return frames;
    frames.count = read->count;
    // Metadata stays unset when the file has no text entries, and the appearance lookup then
    // returns at once.
    if (!read->text.isEmpty()) {
        QVariantMap map;
        for (auto it = read->text.cbegin(); it != read->text.cend(); ++it)
            map.insert(it.key(), it.value());
        frames.metadata = std::move(map);
    }
    return frames;
}

// Sums up the frame choice as text for comparison. Sixteen images without appearance metadata,
// light, at 12:00 give "16|8|0|720". The minute of the day is part of it, so tags made in
// different minutes differ even when the frame is the same.
QString frameTag(const Frames& frames, bool dark, const QDateTime& now)
{
    if (frames.count <= 0)
        return QStringLiteral("0|0|0");
    const QTime time = now.time();
    return QStringLiteral("%1|%2|%3|%4")
        .arg(frames.count)
        .arg(chosenFrameIndex(frames, dark, now))
        .arg(dark ? 1 : 0)
        .arg(time.hour() * 60 + time.minute());
}

} // namespace dynamicwallpaper

} // namespace tessarine::desktop
