#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMimeType>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace tessarine::palette {

// One icon per file type for the palette's file rows, and one per icon name for its application rows,
// kept for the program's life.
//
// A theme icon finds, decodes and scales its picture the first time it paints at a size, and Qt keeps
// the result per icon object in a cache that may drop it; on a key press that work lands on the frame
// the user waits for. prepare() does it in idle time after the file index loads, one type per turn of
// the event loop, and from then on hands out an icon made of the finished pixmaps, so a row draws a
// pixmap as it stands. Types are told by the extension alone (the file is never read). GUI thread only.
// An application's icon name (a desktop entry's Icon=, a theme name or a picture's path) is looked up
// in idle time too, and drawn by the picture kit: found and decoded on a worker, the generic icon
// standing in until then, so neither a key press nor an idle turn draws another program's picture.
class FileTypeIcons : public QObject {
    Q_OBJECT
public:
    // The theme's icon for a type (tests count and stand in for the theme).
    using ThemeIconSource = std::function<QIcon(const QMimeType& type)>;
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

    // Queues the types of these extensions, and the folder icon, for pixmaps at each side in `sizes`
    // (device-independent pixels) at `devicePixelRatio`. Types done at those sizes are skipped.
    void prepare(const QStringList& extensions, const QList<int>& sizes, qreal devicePixelRatio);
    // The same for applications' icon names.
    void prepareNamed(const QStringList& names, const QList<int>& sizes, qreal devicePixelRatio);
    bool isPreparing() const { return !m_queue.isEmpty(); }
    // How many times a theme icon was rendered into a pixmap (one per type and size).
    int renderCount() const { return m_renders; }

signals:
    void preparedAll();

private:
    struct Entry {
        QIcon theme;
        QIcon prepared; // null until pixmaps exist
        QList<QPixmap> pixmaps;
        QSet<QString> preparedSizes; // "<side>@<ratio>"
    };
    struct Job {
        QString key;
        QList<int> sizes;
        qreal ratio;
    };
    QString typeKey(const QString& extension);
    Entry& entryFor(const QString& key);
    QIcon iconFor(const QString& key);
    void queue(const QStringList& keys, const QList<int>& sizes, qreal devicePixelRatio);
    void prepareNext();

    ThemeIconSource m_source;
    NamedIconSource m_named;
    QHash<QString, QString> m_typeByExtension;
    QHash<QString, Entry> m_entries;
    QList<Job> m_queue;
    QTimer m_idle;
    int m_renders = 0;
};

} // namespace tessarine::palette
