#pragma once

#include "platform/symbols/IconThemeFiles.h"
#include "strip/ImageHelpers.h"
#include "strip/WorkerCache.h"

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QAbstractButton;
class QAction;
class QWidget;

namespace tessarine::platform {
class Workspace;
}

namespace tessarine::strip {

// Pictures that many views draw small and redraw often: application icons named by path, custom icons
// the user picked, mood pictures, contact photos. Each is decoded once on the program's workers at the
// size asked and kept for every view that asks; one that does not decode is remembered as such, so a
// damaged file is not read again at every opening of a popover. A file is looked at again (one stat, on
// a worker) when asked after kRecheckAfter, and read anew only when it changed.
//
// The GUI thread only looks up what is known: a view draws its stand-in (a symbol, initials, the
// generic application icon) while a picture is loading or when it failed, and redraws on
// picturesChanged.
class PictureCache : public QObject {
    Q_OBJECT
public:
    using State = CacheState;
    using Ask = CacheAsk;
    struct Lookup {
        State state = State::loading;
        QImage image;
    };

    // Decoded pictures kept, in bytes (about 190 icons of 256 x 256); a remembered failure costs none.
    static constexpr qint64 kKeptBytes = 48LL * 1024 * 1024;
    static constexpr qsizetype kKeptEntries = 4096;
    static constexpr std::chrono::milliseconds kRecheckAfter{2000};
    // Decodes at once; the rest wait their turn.
    static constexpr int kParallelDecodes = 2;

    static PictureCache& shared();
    explicit PictureCache(QObject* parent = nullptr);

    // What is known now of the picture, its longer side at most maxPixelSize. A first ask starts the
    // decode; picturesChanged comes when it ends, unless only asks ahead waited for it: nothing shows
    // a stand-in for it then, and a program's worth of icons asked ahead would otherwise redraw every
    // view that shows pictures once per icon.
    Lookup picture(const PictureSource& source, int maxPixelSize, Ask ask = Ask::toShow);
    // The same for the picture an icon theme draws for the first of `names` it has (an application's
    // Icon= name, a file type's icon): the file is looked up in the themes on a worker, refused past
    // kMaxThemeIconBytes, and decoded there like a picture file. Failed when no theme has the name.
    Lookup themePicture(const QStringList& names, const platform::IconThemes& themes, int maxPixelSize,
                        Ask ask = Ask::toShow);
    // The same for the picture the desktop entry in `entryFile` names by its Icon key, by path or by
    // theme name: the entry is read on the worker too (bounded, regular files only). Failed when the
    // entry names none, or is no entry.
    Lookup entryPicture(const QString& entryFile, const platform::IconThemes& themes, int maxPixelSize,
                        Ask ask = Ask::toShow);
    // Drops what is known of the file at `path`: the program just wrote another picture there.
    void forget(const QString& path);
    // A decode or a look at a file is running or waiting, or its news is still to be told.
    bool isBusy() const { return m_cache.isBusy(); }

signals:
    // A picture a view waited for was decoded or failed, or one already known changed on disk. Once
    // per turn of the event loop however many came in it.
    void picturesChanged();

private:
    using Cache = WorkerCache<QImage>;

    Lookup lookUp(const QString& key, Ask ask, const Cache::MakeWork& work);
    // The theme's picture for the first of `names`, looked up and decoded on a worker.
    static Cache::Outcome themeOutcome(const QStringList& names, const platform::IconThemes& themes, int maxPixelSize);

    Cache m_cache;
};

// The icon's side the picture kit decodes pictures for icons at: enough for 128 points at twice the
// screen's ratio.
inline constexpr int kIconPixels = 256;

// The largest file an icon theme name is drawn from. A theme's largest application icons are a few
// hundred kilobytes; an SVG of megabytes takes seconds to draw at any size, and is refused.
inline constexpr qint64 kMaxThemeIconBytes = 2LL * 1024 * 1024;

// An icon drawn from the picture file at `path` through PictureCache::shared(), `fallback` showing
// until it is decoded and when it cannot be. A view that shows it calls repaintWhenPicturesArrive.
QIcon pictureIcon(const QString& path, const QIcon& fallback);

// An icon drawn from the picture an icon theme has for the first of `names` (best first, "text-x-csv",
// "text-x-generic"), through PictureCache::shared(): looked up and decoded on a worker, `fallback`
// showing until then and when no theme has one. A view that shows it calls repaintWhenPicturesArrive.
// The themes are those of the moment it is made. GUI thread. `pixelSize` picks the theme's design
// nearest it: a view that always draws the icon at one size gives that size, so the theme's own
// design for it is drawn (a theme draws a folder at 48 pixels with other margins than at 96).
QIcon themePictureIcon(const QStringList& names, const QIcon& fallback, int pixelSize = kIconPixels);

// themePictureIcon's picture for a view handed a pixmap rather than an icon: the theme's picture for
// `name` at `size` points on a screen of `devicePixelRatio`, when decoded (a null pixmap when no theme
// has it), else nothing while a worker finds and decodes it. Views waiting through
// platform::SymbolRenderings (showWhenDrawn, updateWhenDrawn) are tried again when it arrives. GUI thread.
std::optional<QPixmap> themePicturePixmap(const QString& name, int size, qreal devicePixelRatio);
// That picture as a button's or a menu action's icon: a clear stand-in of its size until it is decoded,
// then the picture in its own colours; no icon where no theme has the name.
void setThemeIcon(QAbstractButton* button, const QString& name, int size);
void setThemeIcon(QAction* action, const QString& name, int size, qreal devicePixelRatio);

// The icon another program names, as a desktop entry's Icon key does: a picture by path through
// pictureIcon, a theme name through themePictureIcon; `fallback` for an empty name.
QIcon namedPictureIcon(const QString& iconName, const QIcon& fallback);

// The icon of the application in a desktop entry file: the picture its Icon key names, through
// entryIcon; the workspace's own icon until then and for an entry that names none.
QIcon applicationIcon(const platform::Workspace& workspace, const QString& entryFile);

// The icon of the application in the desktop entry file `entryFile`, through entryPicture: the entry
// and its picture are both read on a worker, `fallback` showing until then and where it names none. A
// view that shows it calls repaintWhenPicturesArrive.
QIcon entryIcon(const QString& entryFile, const QIcon& fallback);

// The theme's generic application icon, else a neutral glyph.
QIcon genericApplicationIcon();

// Redraws `widget` whenever PictureCache::shared() has news.
void repaintWhenPicturesArrive(QWidget* widget);

} // namespace tessarine::strip
