/*
 * Finds, decodes and draws pictures without making the GUI thread wait for a disk. Each request,
 * by path, bytes, theme names or desktop entry, becomes a string key plus a piece of work; the
 * cache answers with what it knows now, and the work stamps, reads and decodes on a worker. The
 * icons made here hold no image: their engine asks the shared cache again at every draw and paints
 * the fallback until the answer is ready. News comes back through picturesChanged, so a view
 * showing such an icon must be connected to that signal or it may keep the fallback until
 * something else repaints it.
 */
#include "strip/PictureCache.h"

#include "platform/files/BoundedFile.h"
#include "platform/symbols/DevicePixmapIconEngine.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/work/WorkerPool.h"
#include "platform/workspace/DesktopEntry.h"
#include "platform/workspace/Workspace.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QIconEngine>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmapCache>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tessarine::strip {

// Info messages are on by default, so a refused theme icon is logged without further setup; debug
// messages are not.
Q_LOGGING_CATEGORY(lcPictures, "tessarine.strip.pictures", QtInfoMsg)

namespace {

// The first letter keeps the kinds of request apart, and the size is in the key because each size
// is decoded separately. Frame 0 of /a.png at 256 gives "f|256|0|/a.png". The path must stay last:
// forget() matches it as the key's ending, and a "%1" inside it would be replaced by any arg()
// chained after it.
QString keyOf(const PictureSource& source, int maxPixelSize)
{
    if (!source.path.isEmpty())
        return QStringLiteral("f|%1|%2|%3").arg(maxPixelSize).arg(source.frame).arg(source.path);
    // Bytes are told apart by a hash of them and their length: a photo of a few MB hashes in about a
    // millisecond, far less than the decode it saves.
    return QStringLiteral("d|%1|%2|%3|%4")
        .arg(maxPixelSize)
        .arg(qHash(source.bytes, 0x7e55a41eU))
        .arg(source.bytes.size())
        .arg(QString::fromLatin1(source.format));
}

// What one image counts against kKeptBytes: 256 x 256 at four bytes a pixel is 262,144 bytes, so
// 192 of them fill the 48 MiB.
qint64 costOf(const QImage& image)
{
    return image.isNull() ? 0 : qint64(image.sizeInBytes());
}

// Draws a picture the cache holds, scaled to the size asked, or the fallback until it is decoded and
// when it cannot be.
class PictureFileEngine final : public platform::DevicePixmapIconEngine {
public:
    using Find = std::function<PictureCache::Lookup(PictureCache::Ask)>;

    PictureFileEngine(Find find, QIcon fallback) : m_find(std::move(find)), m_fallback(std::move(fallback)) {}

    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // Measuring draws nothing: whoever draws the icon asks again when it does.
        const PictureCache::Lookup found = m_find(PictureCache::Ask::ahead);
        if (found.state != PictureCache::State::ready)
            return m_fallback.actualSize(size, mode, state);
        // Fits the picture into the size asked but never reports more than its own pixels: a 256 x
        // 128 image asked at 64 x 64 gives 64 x 32, and asked at 512 x 512 stays 256 x 128.
        return found.image.size().scaled(size, Qt::KeepAspectRatio).boundedTo(found.image.size());
    }

    // Not null even while loading or after a failure, since the fallback is drawn then.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("tessarine-picture-file"); }
    // The copy shares no drawn state; it asks the same cache through its own copy of the finder.
    QIconEngine* clone() const override { return new PictureFileEngine(m_find, m_fallback); }

private:
    QPixmap devicePixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        if (size.isEmpty())
            return {};
        const PictureCache::Lookup found = m_find(PictureCache::Ask::toShow);
        if (found.state != PictureCache::State::ready) {
            // The size is in raw pixels here, as it is for the scaling below, so the fallback is
            // asked for at ratio 1.0; its own ratio is then reset so that it is not drawn smaller
            // than asked.
            QPixmap fallback = m_fallback.pixmap(size, 1.0, mode, state);
            fallback.setDevicePixelRatio(1.0);
            return fallback;
        }
        // QImage's cacheKey differs for a newly decoded image, so pixmaps made from an older one
        // are simply no longer found. The mode is included because the disabled form is stored
        // already dimmed.
        const QString cacheKey = QStringLiteral("tessarine-picture:%1:%2x%3:%4")
                                     .arg(found.image.cacheKey())
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(int(mode));
        QPixmap cached;
        if (QPixmapCache::find(cacheKey, &cached))
            return cached;
        QImage image = found.image;
        // Only shrinks: a 32 x 32 picture asked at 64 x 64 is returned at 32 x 32 rather than
        // blurred up.
        if (image.width() > size.width() || image.height() > size.height())
            image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPixmap pixmap = QPixmap::fromImage(image);
        if (mode == QIcon::Disabled) {
            // The same dimming the toolkit gives a disabled icon of its own.
            QIcon plain(pixmap);
            pixmap = plain.pixmap(pixmap.size(), 1.0, QIcon::Disabled, state);
        }
        QPixmapCache::insert(cacheKey, pixmap);
        return pixmap;
    }

    Find m_find;
    QIcon m_fallback;
};

} // namespace

// Made on the first call and never deleted, so its destructor does not run during static teardown,
// when the application object may be gone.
PictureCache& PictureCache::shared()
{
    static PictureCache* cache = [] {
        auto* made = new PictureCache;
        // Theme pictures handed out as pixmaps wait where the symbols wait.
        connect(made, &PictureCache::picturesChanged, &platform::SymbolRenderings::shared(),
                &platform::SymbolRenderings::tryWaitingAgain);
        return made;
    }();
    return *cache;
}

PictureCache::PictureCache(QObject* parent)
    : QObject(parent), m_cache(this, {kKeptBytes, kKeptEntries, kRecheckAfter, kParallelDecodes}, costOf, [this] {
        emit picturesChanged();
    })
{
}

PictureCache::Lookup PictureCache::picture(const PictureSource& source, int maxPixelSize, Ask ask)
{
    if (source.path.isEmpty() && source.bytes.isEmpty())
        return {State::failed, {}};
    // The outer lambda borrows the arguments by reference and so may run only during this call.
    // The work it returns outlives the call on a worker, which is why it copies the source and the
    // known stamp.
    return lookUp(keyOf(source, maxPixelSize), ask, [&source, maxPixelSize](const Cache::Known* known) -> Cache::Work {
        // Bytes never change; a file may have.
        if (known && source.path.isEmpty())
            return {};
        std::optional<PictureStamp> stamp = known ? std::optional(known->stamp) : std::nullopt;
        return [source, maxPixelSize, stamp] {
            Cache::Outcome outcome;
            if (!source.path.isEmpty()) {
                // Stamped before decoding: if the file is rewritten meanwhile, the older stamp is
                // kept and a later look sees the difference and decodes again.
                outcome.stamp = pictureStamp(source.path);
                if (stamp && *stamp == outcome.stamp) {
                    outcome.unchanged = true;
                    return outcome;
                }
            }
            outcome.value = decodePicture(source, maxPixelSize);
            return outcome;
        };
    });
}

PictureCache::Lookup PictureCache::themePicture(const QStringList& names, const platform::IconThemes& themes,
                                                int maxPixelSize, Ask ask)
{
    if (names.isEmpty())
        return {State::failed, {}};
    // The three strings go in with one arg() call, so a "%" in a theme or icon name is not taken
    // for a placeholder. The order of the names is part of the key, since the first one found
    // wins.
    const QString key =
        QStringLiteral("t|%1|%2|%3|%4").arg(maxPixelSize).arg(themes.theme, themes.fallbackTheme, names.join(u'|'));
    return lookUp(key, ask, [&names, &themes, maxPixelSize](const Cache::Known* known) -> Cache::Work {
        const QString knownFile = known ? known->file : QString();
        std::optional<PictureStamp> stamp = known ? std::optional(known->stamp) : std::nullopt;
        return [names, themes, maxPixelSize, knownFile, stamp] {
            // The file found before is looked at again; only when it changed or went is the name
            // looked up anew.
            if (!knownFile.isEmpty() && stamp && pictureStamp(knownFile) == *stamp)
                return Cache::unchangedOutcome();
            // Also reached when no file was known, so a name that no theme had is searched for
            // again and an icon installed since can be found.
            return themeOutcome(names, themes, maxPixelSize);
        };
    });
}

PictureCache::Lookup PictureCache::entryPicture(const QString& entryFile, const platform::IconThemes& themes,
                                                int maxPixelSize, Ask ask)
{
    if (entryFile.isEmpty())
        return {State::failed, {}};
    const QString key =
        QStringLiteral("e|%1|%2|%3|%4").arg(maxPixelSize).arg(themes.theme, themes.fallbackTheme, entryFile);
    return lookUp(key, ask, [&entryFile, &themes, maxPixelSize](const Cache::Known* known) -> Cache::Work {
        std::optional<PictureStamp> stamp = known ? std::optional(known->stamp) : std::nullopt;
        return [entryFile, themes, maxPixelSize, stamp] {
            // An entry that did not change names the same picture: it is not read again.
            const PictureStamp entryStamp = pictureStamp(entryFile);
            if (stamp && *stamp == entryStamp)
                return Cache::unchangedOutcome();
            Cache::Outcome outcome;
            // An entry that cannot be read or names no icon leaves the image null, yet still gets
            // its stamp below, so it is not read again until it changes.
            // "/usr/share/pixmaps/a.png" is decoded directly; "folder" goes through the themes.
            if (const std::optional<platform::DesktopEntry> entry = platform::readDesktopEntry(entryFile);
                entry && !entry->icon.isEmpty()) {
                if (QDir::isAbsolutePath(entry->icon))
                    outcome.value = decodePicture(PictureSource::file(entry->icon), maxPixelSize);
                else
                    outcome = themeOutcome({entry->icon}, themes, maxPixelSize);
            }
            // Replaces the file and stamp that themeOutcome set, which are those of the icon file.
            // The check at the top of this work compares the entry's stamp, so keeping the icon's
            // would make each later look read the entry again.
            outcome.file = entryFile;
            outcome.stamp = entryStamp;
            return outcome;
        };
    });
}

// Runs on a worker. The list must not be empty, as the log line takes its first name; themePicture
// turns empty lists away and entryPicture passes exactly one name.
PictureCache::Cache::Outcome PictureCache::themeOutcome(const QStringList& names, const platform::IconThemes& themes,
                                                        int maxPixelSize)
{
    Cache::Outcome outcome;
    outcome.file = platform::themeIconFile(names, themes, maxPixelSize);
    if (outcome.file.isEmpty())
        return outcome;
    outcome.stamp = pictureStamp(outcome.file);
    const std::expected<qint64, platform::FileReadError> checked =
        platform::checkRegularFile(outcome.file, kMaxThemeIconBytes);
    if (!checked) {
        qCInfo(lcPictures).noquote() << "The icon" << names.first() << "is not drawn from" << outcome.file + u':'
                                     << platform::describeFileReadError(checked.error());
        // The outcome keeps its file and stamp but has no image, so themePicture neither checks
        // nor logs the same refused file again until it changes.
        return outcome;
    }
    outcome.value = decodePicture(PictureSource::file(outcome.file), maxPixelSize);
    return outcome;
}

PictureCache::Lookup PictureCache::lookUp(const QString& key, Ask ask, const Cache::MakeWork& work)
{
    const Cache::Answer answer = m_cache.lookUp(key, ask, work);
    return {answer.state, answer.value};
}

void PictureCache::forget(const QString& path)
{
    // Drops the file at every size and frame: for /p/a.png both "f|64|0|/p/a.png" and
    // "f|256|0|/p/a.png" go. The "|" before the path keeps /x/p/a.png from matching. Theme and
    // entry keys are left alone.
    const bool forgot = m_cache.forgetIf([&path](const QString& key) {
        return key.startsWith(QLatin1String("f|")) && key.endsWith(QLatin1Char('|') + path);
    });
    if (forgot)
        emit picturesChanged();
}

QIcon pictureIcon(const QString& path, const QIcon& fallback)
{
    // QIcon takes ownership of the engine. Decoding at one fixed size lets views of different
    // sizes share a single cache entry, scaled down when drawn.
    return QIcon(new PictureFileEngine(
        [path](PictureCache::Ask ask) {
            return PictureCache::shared().picture(PictureSource::file(path), kIconPixels, ask);
        },
        fallback));
}

QIcon themePictureIcon(const QStringList& names, const QIcon& fallback, int pixelSize)
{
    return QIcon(new PictureFileEngine(
        [names, themes = platform::currentIconThemes(), pixelSize](PictureCache::Ask ask) {
            return PictureCache::shared().themePicture(names, themes, pixelSize, ask);
        },
        fallback));
}

std::optional<QPixmap> themePicturePixmap(const QString& name, int size, qreal devicePixelRatio)
{
    // Points become whole device pixels, at least 1: size 24 at ratio 1.5 asks for 36, and size 0
    // at ratio 1 asks for 1.
    const int physical = qMax(1, qRound(qMax(1, size) * devicePixelRatio));
    const PictureCache::Lookup found =
        PictureCache::shared().themePicture({name}, platform::currentIconThemes(), physical);
    switch (found.state) {
    case PictureCache::State::loading:
        // No value means "ask again later", whereas the null pixmap below is a final answer that
        // there is nothing to draw.
        return std::nullopt;
    case PictureCache::State::failed:
        return QPixmap();
    case PictureCache::State::ready:
        break;
    }
    QPixmap pixmap = QPixmap::fromImage(found.image);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

void setThemeIcon(QAbstractButton* button, const QString& name, int size)
{
    // The ratio is read once, now; a button that later moves to a screen with another ratio keeps
    // this picture until setThemeIcon is called again.
    const qreal ratio = button->devicePixelRatioF();
    platform::SymbolRenderings::shared().showWhenDrawn(
        button, [name, size, ratio] { return themePicturePixmap(name, size, ratio); },
        platform::symbolPlaceholder(size, ratio), [button](const QPixmap& pixmap) { button->setIcon(QIcon(pixmap)); });
}

void setThemeIcon(QAction* action, const QString& name, int size, qreal devicePixelRatio)
{
    platform::SymbolRenderings::shared().showWhenDrawn(
        action, [name, size, devicePixelRatio] { return themePicturePixmap(name, size, devicePixelRatio); },
        platform::symbolPlaceholder(size, devicePixelRatio),
        [action](const QPixmap& pixmap) { action->setIcon(QIcon(pixmap)); });
}

QIcon namedPictureIcon(const QString& iconName, const QIcon& fallback)
{
    if (iconName.isEmpty())
        return fallback;
    // Only absolute paths count as files; a relative one such as "icons/a.png" is looked up as a
    // theme name.
    if (QDir::isAbsolutePath(iconName))
        return pictureIcon(iconName, fallback);
    return themePictureIcon({iconName}, fallback);
}

QIcon genericApplicationIcon()
{
    const QIcon generic = platform::themeIcon(QStringLiteral("application-x-executable"));
    return generic.isNull() ? platform::neutralSymbolIcon() : generic;
}

QIcon entryIcon(const QString& entryFile, const QIcon& fallback)
{
    return QIcon(new PictureFileEngine(
        [entryFile, themes = platform::currentIconThemes()](PictureCache::Ask ask) {
            return PictureCache::shared().entryPicture(entryFile, themes, kIconPixels, ask);
        },
        fallback));
}

QIcon applicationIcon(const platform::Workspace& workspace, const QString& entryFile)
{
    // The workspace is asked for its icon right away, on the calling thread, and is not kept by
    // the icon returned.
    return entryIcon(entryFile, workspace.iconForFile(entryFile));
}

void repaintWhenPicturesArrive(QWidget* widget)
{
    // The widget is the connection's context, so the connection ends with it and the lambda cannot
    // run on a deleted widget.
    QObject::connect(&PictureCache::shared(), &PictureCache::picturesChanged, widget, [widget] { widget->update(); });
}

} // namespace tessarine::strip

#include "moc_PictureCache.cpp"
