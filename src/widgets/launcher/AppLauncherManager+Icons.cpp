#include "widgets/launcher/AppLauncherManager.h"

#include "platform/paths/OwnedFiles.h"
#include "platform/work/WorkerPool.h"
#include "platform/workspace/Workspace.h"
#include "strip/EntryCache.h"
#include "strip/ImageHelpers.h"
#include "strip/PictureCache.h"

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPixmap>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcAppLauncher)

namespace tessarine::widgets::launcher {

bool AppLauncherManager::removeIconFile(const QString& path) const
{
    return platform::removeFileInsideFolder(path, m_iconFolder);
}

namespace {

// Copies for one favourite of one list run in turn.
QString iconCopyKey(const FavouriteApp& app, const std::optional<QString>& groupId)
{
    return groupId.value_or(QString()) + QLatin1Char('|') + app.idString();
}

} // namespace

void AppLauncherManager::setCustomIcon(const FavouriteApp& app, const QString& imagePath,
                                       const std::optional<QString>& groupId)
{
    if (m_iconFolder.isEmpty())
        return;
    const QString destination = m_iconFolder + QLatin1Char('/') + app.idString() + QLatin1Char('.')
                                + platform::customPictureExtension(imagePath);
    m_iconCopies.replaceWithCopy(
        iconCopyKey(app, groupId), imagePath, destination, m_iconFolder, strip::kMaxRowReadPictureBytes,
        [this, id = app.id, imagePath, destination, groupId](bool copied) {
            if (!copied) {
                qCWarning(lcAppLauncher) << "Could not copy the icon" << imagePath
                                         << "- the favourite keeps its picture";
                return;
            }
            // Read again: the favourite may have been removed or changed while the copy ran.
            const FavouriteList list = listFor(groupId);
            const auto current =
                std::find_if(list.cbegin(), list.cend(), [&](const FavouriteApp& listed) { return listed.id == id; });
            if (current == list.cend()) {
                removeIconFile(destination);
                return;
            }
            if (current->customIconPath
                && QFileInfo(*current->customIconPath).absoluteFilePath() != QFileInfo(destination).absoluteFilePath())
                removeIconFile(*current->customIconPath);
            // The same name may now hold another picture.
            m_customIcons.remove(destination);
            FavouriteApp updated = *current;
            updated.customIconPath = destination;
            replaceApp(*current, updated, groupId);
        });
}

void AppLauncherManager::removeCustomIcon(const FavouriteApp& app, const std::optional<QString>& groupId)
{
    m_iconCopies.cancel(iconCopyKey(app, groupId));
    if (app.customIconPath)
        removeIconFile(*app.customIconPath);
    FavouriteApp updated = app;
    updated.customIconPath.reset();
    replaceApp(app, updated, groupId);
}

AppLauncherManager::EntryFacts AppLauncherManager::entryFacts(const QString& path) const
{
    // Painting asks on every frame: what was read stands until the running-applications refresh
    // finds the file changed (forgetChangedEntries), so a frame touches no file at all.
    if (const auto cached = m_entryFacts.constFind(path); cached != m_entryFacts.cend())
        return *cached;
    const QFileInfo file(path);
    EntryFacts facts;
    facts.modified = file.lastModified();
    facts.exists = file.exists();
    const strip::EntryCache::Lookup read = strip::EntryCache::shared().entry(path);
    facts.entry = read.entry;
    if (facts.entry && !facts.entry->icon.isEmpty() && !QFileInfo(facts.entry->icon).isAbsolute()) {
        // A theme name may stand for a drawing of megabytes: the picture kit looks it up and decodes it
        // on a worker, the generic icon standing in until then.
        facts.icon = strip::themePictureIcon({facts.entry->icon}, strip::genericApplicationIcon());
        auto* self = const_cast<AppLauncherManager*>(this);
        connect(&strip::PictureCache::shared(), &strip::PictureCache::picturesChanged, self,
                &AppLauncherManager::iconsChanged, Qt::UniqueConnection);
    } else {
        facts.icon = m_workspace.iconForFile(path);
    }
    // Until the worker's read is in, the file's name and the generic icon stand in, asked again then.
    if (read.state == strip::CacheState::loading)
        return facts;
    return *m_entryFacts.insert(path, facts);
}

bool AppLauncherManager::forgetChangedEntries()
{
    bool forgot = false;
    for (auto it = m_entryFacts.begin(); it != m_entryFacts.end();) {
        if (QFileInfo(it.key()).lastModified() != it->modified) {
            strip::EntryCache::shared().forget(it.key());
            it = m_entryFacts.erase(it);
            forgot = true;
        } else {
            ++it;
        }
    }
    return forgot;
}

void AppLauncherManager::loadCustomIcon(const QString& path) const
{
    if (m_loadingIcons.contains(path))
        return;
    m_loadingIcons.insert(path);
    auto* self = const_cast<AppLauncherManager*>(this);
    // A picture the user chose may be large: it is decoded away from the strip, at the size it is drawn.
    platform::runInBackground(
        self, [path] { return strip::downsampleImage(path, 256); },
        [self, path](std::optional<QImage> image) {
            self->m_loadingIcons.remove(path);
            self->m_customIcons.insert(path, image ? QIcon(QPixmap::fromImage(*image)) : QIcon());
            emit self->iconsChanged();
        });
}

QIcon AppLauncherManager::icon(const FavouriteApp& app) const
{
    if (app.customIconPath) {
        const auto decoded = m_customIcons.constFind(*app.customIconPath);
        if (decoded != m_customIcons.cend() && !decoded->isNull())
            return *decoded;
        if (decoded == m_customIcons.cend())
            loadCustomIcon(*app.customIconPath);
    }
    const EntryFacts facts = entryFacts(app.path);
    // A desktop entry may name a picture file for its icon, of any size: it is decoded like a custom
    // icon, and until then, or when it cannot be shown, the theme's generic application icon (else a
    // neutral glyph) stands in, never a gap.
    if (facts.entry && QFileInfo(facts.entry->icon).isAbsolute()) {
        const auto decoded = m_customIcons.constFind(facts.entry->icon);
        if (decoded != m_customIcons.cend() && !decoded->isNull())
            return *decoded;
        if (decoded == m_customIcons.cend())
            loadCustomIcon(facts.entry->icon);
        return strip::genericApplicationIcon();
    }
    return facts.icon;
}

} // namespace tessarine::widgets::launcher
