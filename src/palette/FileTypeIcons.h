#pragma once

#include "strip/PictureCache.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMimeType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace tessarine::palette {

// One icon per file type for the palette's file rows, and one per icon name for its application rows,
// kept for the program's life.
//
// Every icon is the picture kit's: the theme's file for the name is found, checked for its size and
// decoded on a worker at the pixels a row shows, and the GUI thread only draws what is decoded. A
// theme's page icon takes milliseconds of SVG work to draw, and a theme may hold a file of megabytes
// or a FIFO under a type's name: drawn on the GUI thread, either held up the key press that listed
// the type. Until a type's picture is in, the generic document's stands in.
//
// prepare() asks for the types a file index holds in idle time after it loads, one type per turn of
// the event loop, so their pictures are usually in before the first key press lists them. Types are
// told by the extension alone (the file is never read). An application's icon name (a desktop entry's
// Icon=, a theme name or a picture's path) is made into its icon in idle time too, and decoded when a
// row first shows it. GUI thread only.
class FileTypeIcons : public QObject {
    Q_OBJECT
public:
    // The theme's icon for a type, decoded at most `pixelSize` device pixels on a side (tests count and
    // stand in for the theme).
    using ThemeIconSource = std::function<QIcon(const QMimeType& type, int pixelSize)>;
    static ThemeIconSource themeIconSource();

    // The icon an application's icon name stands for (tests stand in for the theme).
    using NamedIconSource = std::function<QIcon(const QString& name)>;
    static NamedIconSource namedIconSource();

    explicit FileTypeIcons(ThemeIconSource source = themeIconSource(), NamedIconSource named = namedIconSource(),
                           QObject* parent = nullptr);
    static FileTypeIcons& shared();

    // The icon of the type an extension names (lower case, without the dot); a folder's icon.
    QIcon iconForExtension(const QString& extension);
    QIcon folderIcon();
    // The icon of an application's icon name; an empty or unknown name gives the generic program icon.
    QIcon iconNamed(const QString& name);

    // Queues the types of these extensions, and the folder icon, to be decoded for the largest side in
    // `sizes` (device-independent pixels) at `devicePixelRatio`; smaller sides are scaled from it. A
    // new largest side makes the types' icons anew; types asked for at it already are skipped.
    void prepare(const QStringList& extensions, const QList<int>& sizes, qreal devicePixelRatio);
    // The same for applications' icon names (their icons are made; the picture kit decodes them when
    // first drawn).
    void prepareNamed(const QStringList& names);
    bool isPreparing() const { return !m_queue.isEmpty(); }
    // The device pixels a type's picture is decoded at.
    int typePixelSize() const { return m_typePixels; }

signals:
    void preparedAll();

private:
    struct Entry {
        QIcon icon;
        // Its picture was asked of the picture kit ahead of any row.
        bool asked = false;
    };
    QString typeKey(const QString& extension);
    Entry& entryFor(const QString& key);
    void queue(const QStringList& keys);
    void prepareNext();

    ThemeIconSource m_source;
    NamedIconSource m_named;
    QHash<QString, QString> m_typeByExtension;
    QHash<QString, Entry> m_entries;
    QStringList m_queue;
    QTimer m_idle;
    // Until a view says the sides it draws, the size the picture kit decodes icons at.
    int m_typePixels = strip::kIconPixels;
};

} // namespace tessarine::palette
