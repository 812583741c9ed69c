#include "palette/FileTypeIcons.h"

#include <QMimeDatabase>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace tessarine::palette {

namespace {

const QString kFolderTypeKey = QStringLiteral("inode/directory");
// Keys of named icons; a type's key is a MIME name, which never starts so.
const QString kNamedKeyPrefix = QStringLiteral("icon:");

bool isNamedKey(const QString& key)
{
    return key.startsWith(kNamedKeyPrefix);
}

} // namespace

FileTypeIcons::ThemeIconSource FileTypeIcons::themeIconSource()
{
    return [](const QMimeType& type, int pixelSize) {
        if (type.name() == kFolderTypeKey)
            return strip::themePictureIcon({QStringLiteral("folder")}, QIcon(), pixelSize);
        const QString generic = QStringLiteral("text-x-generic");
        QStringList names{type.iconName(), type.genericIconName(), generic};
        names.removeAll(QString());
        names.removeDuplicates();
        return strip::themePictureIcon(names, strip::themePictureIcon({generic}, QIcon(), pixelSize), pixelSize);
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
        if (isNamedKey(key))
            entry.icon = m_named ? m_named(key.mid(kNamedKeyPrefix.size())) : QIcon();
        else
            entry.icon = m_source ? m_source(database.mimeTypeForName(key), m_typePixels) : QIcon();
        it = m_entries.insert(key, entry);
    }
    return *it;
}

QIcon FileTypeIcons::iconForExtension(const QString& extension)
{
    return entryFor(typeKey(extension)).icon;
}

QIcon FileTypeIcons::folderIcon()
{
    return entryFor(kFolderTypeKey).icon;
}

QIcon FileTypeIcons::iconNamed(const QString& name)
{
    return entryFor(kNamedKeyPrefix + name).icon;
}

void FileTypeIcons::prepare(const QStringList& extensions, const QList<int>& sizes, qreal devicePixelRatio)
{
    const int largest = sizes.isEmpty() ? 0 : *std::max_element(sizes.cbegin(), sizes.cend());
    const int pixels = int(std::lround(largest * devicePixelRatio));
    if (pixels > 0 && pixels != m_typePixels) {
        // Rows on screen keep the icons they hold; the next rows get the new size's.
        m_typePixels = pixels;
        m_entries.removeIf([](const auto& entry) { return !isNamedKey(entry.key()); });
    }
    QStringList keys{kFolderTypeKey};
    for (const QString& extension : extensions)
        keys.append(typeKey(extension));
    queue(keys);
}

void FileTypeIcons::prepareNamed(const QStringList& names)
{
    QStringList keys;
    keys.reserve(names.size());
    for (const QString& name : names)
        keys.append(kNamedKeyPrefix + name);
    queue(keys);
}

void FileTypeIcons::queue(const QStringList& keys)
{
    QSet<QString> seen;
    for (const QString& key : keys) {
        if (seen.contains(key))
            continue;
        seen.insert(key);
        // The theme is asked for an icon in an idle turn, not here: a list of a few hundred
        // applications' names would otherwise be looked up in one go.
        const auto known = m_entries.constFind(key);
        if (known == m_entries.cend() || (!known->asked && !isNamedKey(key)))
            m_queue.append(key);
    }
    if (!m_queue.isEmpty())
        m_idle.start();
}

void FileTypeIcons::prepareNext()
{
    if (m_queue.isEmpty())
        return;
    const QString key = m_queue.takeFirst();
    Entry& entry = entryFor(key);
    // A type's picture is asked for now, so a worker has it decoded before a key press lists the type.
    // An application's is not: a few hundred of them at the size a launcher shows would push the
    // pictures other views keep out of the picture kit.
    if (!isNamedKey(key) && !entry.asked) {
        entry.asked = true;
        entry.icon.actualSize(QSize(m_typePixels, m_typePixels));
    }
    if (m_queue.isEmpty())
        emit preparedAll();
    else
        m_idle.start();
}

} // namespace tessarine::palette

#include "moc_FileTypeIcons.cpp"
