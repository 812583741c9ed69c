#include "palette/FileTypeIcons.h"

#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>

namespace tessarine::palette {

namespace {

const QString kFolderTypeKey = QStringLiteral("inode/directory");

QString preparedSizeKey(int side, qreal ratio)
{
    return QString::number(side) + u'@' + QString::number(ratio);
}

} // namespace

FileTypeIcons::ThemeIconSource FileTypeIcons::themeIconSource()
{
    return [](const QMimeType& type) {
        if (type.name() == kFolderTypeKey)
            return QIcon::fromTheme(QStringLiteral("folder"));
        return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName(),
                                                                  QIcon::fromTheme(QStringLiteral("text-x-generic"))));
    };
}

FileTypeIcons::FileTypeIcons(ThemeIconSource source, QObject* parent) : QObject(parent), m_source(std::move(source))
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
    const QString key = extension.isEmpty()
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
        entry.theme = m_source ? m_source(database.mimeTypeForName(key)) : QIcon();
        it = m_entries.insert(key, entry);
    }
    return *it;
}

QIcon FileTypeIcons::iconForExtension(const QString& extension)
{
    const Entry& entry = entryFor(typeKey(extension));
    return entry.prepared.isNull() ? entry.theme : entry.prepared;
}

QIcon FileTypeIcons::folderIcon()
{
    const Entry& entry = entryFor(kFolderTypeKey);
    return entry.prepared.isNull() ? entry.theme : entry.prepared;
}

void FileTypeIcons::prepare(const QStringList& extensions, const QList<int>& sizes, qreal devicePixelRatio)
{
    QStringList keys{kFolderTypeKey};
    for (const QString& extension : extensions) {
        const QString key = typeKey(extension);
        if (!keys.contains(key))
            keys.append(key);
    }
    for (const QString& key : keys) {
        const Entry& entry = entryFor(key);
        QList<int> missing;
        for (const int side : sizes) {
            if (side > 0 && !entry.preparedSizes.contains(preparedSizeKey(side, devicePixelRatio)) && !missing.contains(side))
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
        if (entry.theme.isNull())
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
