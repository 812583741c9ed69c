#include "palette/FileTypeIcons.h"

#include "platform/symbols/ThemeDesignIcon.h"
#include "strip/PictureCache.h"

#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>

namespace tessarine::palette {

namespace {

const QString kFolderTypeKey = QStringLiteral("inode/directory");
// Keys of named icons; a type's key is a MIME name, which never starts so.
const QString kNamedKeyPrefix = QStringLiteral("icon:");

QString preparedSizeKey(int side, qreal ratio)
{
    return QString::number(side) + u'@' + QString::number(ratio);
}

bool isNamedKey(const QString& key)
{
    return key.startsWith(kNamedKeyPrefix);
}

} // namespace

FileTypeIcons::ThemeIconSource FileTypeIcons::themeIconSource()
{
    return [](const QMimeType& type) {
        if (type.name() == kFolderTypeKey)
            return platform::wholeDesignIcon(QIcon::fromTheme(QStringLiteral("folder")));
        return platform::wholeDesignIcon(
            QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(),
                                                               QIcon::fromTheme(QStringLiteral("text-x-generic")))));
    };
}

FileTypeIcons::NamedIconSource FileTypeIcons::namedIconSource()
{
    return [](const QString& name) {
        static const QIcon fallback = strip::genericApplicationIcon();
        // Another program's icon, named by path or by theme name, may be a picture of any size: the
        // picture kit looks it up and decodes it on a worker, the generic icon standing in meanwhile.
        return strip::namedPictureIcon(name, fallback);
    };
}

FileTypeIcons::FileTypeIcons(ThemeIconSource source, NamedIconSource named, QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_named(std::move(named))
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &FileTypeIcons::prepareNext);
}

FileTypeIcons& FileTypeIcons::shared()
{
    static auto* instance = new FileTypeIcons();
    return *instance;
}

QString FileTypeIcons::typeKey(const QString& extension)
{
    const auto known = m_typeByExtension.constFind(extension);
    if (known != m_typeByExtension.cend())
        return *known;
    static const QMimeDatabase database;
    const QString key =
        extension.isEmpty()
            ? database.mimeTypeForName(QStringLiteral("application/octet-stream")).name()
            : database.mimeTypeForFile(QStringLiteral("x.") + extension, QMimeDatabase::MatchExtension).name();
    m_typeByExtension.insert(extension, key);
    return key;
}

FileTypeIcons::Entry& FileTypeIcons::entryFor(const QString& key)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        static const QMimeDatabase database;
        Entry entry;
        if (key.startsWith(kNamedKeyPrefix))
            entry.theme = m_named ? m_named(key.mid(kNamedKeyPrefix.size())) : QIcon();
        else
            entry.theme = m_source ? m_source(database.mimeTypeForName(key)) : QIcon();
        it = m_entries.insert(key, entry);
    }
    return *it;
}

QIcon FileTypeIcons::iconFor(const QString& key)
{
    const Entry& entry = entryFor(key);
    return entry.prepared.isNull() ? entry.theme : entry.prepared;
}

QIcon FileTypeIcons::iconForExtension(const QString& extension)
{
    return iconFor(typeKey(extension));
}

QIcon FileTypeIcons::folderIcon()
{
    return iconFor(kFolderTypeKey);
}

QIcon FileTypeIcons::iconNamed(const QString& name)
{
    return iconFor(kNamedKeyPrefix + name);
}

void FileTypeIcons::prepare(const QStringList& extensions, const QList<int>& sizes, qreal devicePixelRatio)
{
    QStringList keys{kFolderTypeKey};
    for (const QString& extension : extensions)
        keys.append(typeKey(extension));
    queue(keys, sizes, devicePixelRatio);
}

void FileTypeIcons::prepareNamed(const QStringList& names, const QList<int>& sizes, qreal devicePixelRatio)
{
    QStringList keys;
    keys.reserve(names.size());
    for (const QString& name : names)
        keys.append(kNamedKeyPrefix + name);
    queue(keys, sizes, devicePixelRatio);
}

void FileTypeIcons::queue(const QStringList& keys, const QList<int>& sizes, qreal devicePixelRatio)
{
    QSet<QString> seen;
    for (const QString& key : keys) {
        if (seen.contains(key))
            continue;
        seen.insert(key);
        // The theme is asked for an icon in the idle turn that draws it, not here: a list of a few
        // hundred applications' names would otherwise be looked up in one go.
        const auto known = m_entries.constFind(key);
        QList<int> missing;
        for (const int side : sizes) {
            if (side > 0 && !missing.contains(side)
                && (known == m_entries.cend()
                    || !known->preparedSizes.contains(preparedSizeKey(side, devicePixelRatio))))
                missing.append(side);
        }
        if (!missing.isEmpty())
            m_queue.append({key, missing, devicePixelRatio});
    }
    if (!m_queue.isEmpty())
        m_idle.start();
}

void FileTypeIcons::prepareNext()
{
    if (m_queue.isEmpty())
        return;
    // One type per turn: a key press waits for at most one type's pictures.
    const Job job = m_queue.takeFirst();
    Entry& entry = entryFor(job.key);
    bool added = false;
    for (const int side : job.sizes) {
        const QString sizeKey = preparedSizeKey(side, job.ratio);
        if (entry.preparedSizes.contains(sizeKey))
            continue;
        entry.preparedSizes.insert(sizeKey);
        // An application's icon draws what the picture kit has decoded so far, from a picture it
        // keeps: drawn ahead now, it would keep the stand-in for good.
        if (entry.theme.isNull() || isNamedKey(job.key))
            continue;
        // Drawn as a row draws it (the theme's nearest size, centred in the square), so the finished
        // pixmap paints the very pixels the theme's icon would.
        QPixmap pixmap(QSize(side, side) * job.ratio);
        pixmap.setDevicePixelRatio(job.ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        entry.theme.paint(&painter, QRect(0, 0, side, side));
        painter.end();
        ++m_renders;
        entry.pixmaps.append(pixmap);
        added = true;
    }
    if (added) {
        // A new icon object: rows already on screen keep the one they hold.
        QIcon prepared;
        for (const QPixmap& pixmap : std::as_const(entry.pixmaps))
            prepared.addPixmap(pixmap);
        entry.prepared = prepared;
    }
    if (m_queue.isEmpty())
        emit preparedAll();
    else
        m_idle.start();
}

} // namespace tessarine::palette

#include "moc_FileTypeIcons.cpp"
