/*
 * Loads, edits and writes back one widget's favourites and the set of ids hidden from its strip
 * item. Edits work on a copy and hand it to setFavorites or setHiddenFromWidgetIds, which store
 * the value, write it and then announce it if it differs. Loading has a fixed order: the list,
 * then pictures still held inside favourites, then the hidden ids, which are pruned against the
 * list. Pictures are kept per contact in the shared avatar store, so favourites of the same
 * contact share one.
 */
#include "widgets/contacts/ContactFavoritesManager.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/work/WorkerPool.h"
#include "strip/ImageHelpers.h"
#include "widgets/contacts/SharedContactAvatarStore.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace tessarine::widgets::contacts {

// Both keepers are built from the members key and widgetVisibilityKey, not from the moved-from
// parameters, so the header must go on declaring the two keys before the keepers.
ContactFavoritesManager::ContactFavoritesManager(QString listKey, QString visibilityKey,
                                                 platform::UserDefaults& defaults, SharedContactAvatarStore& avatars,
                                                 QObject* parent)
    : QObject(parent)
    , key(std::move(listKey))
    , widgetVisibilityKey(std::move(visibilityKey))
    , m_defaults(defaults)
    , m_avatars(avatars)
    , m_unreadableList(defaults, key)
    , m_unreadableHidden(defaults, widgetVisibilityKey)
{
    // Signals emitted during loading reach nobody, as nothing can be connected yet; an owner reads
    // favorites() itself after construction.
    load();
}

void ContactFavoritesManager::setFavorites(const QList<ContactFavorite>& favorites)
{
    // Compared before the assignment, while the old list still exists. save() writes m_favorites,
    // so the assignment precedes it, and the signal comes last so that a slot reads the new list.
    const bool changed = favorites != m_favorites;
    m_favorites = favorites;
    save();
    if (changed)
        emit favoritesChanged();
}

void ContactFavoritesManager::setHiddenFromWidgetIds(const QSet<QUuid>& ids)
{
    const bool changed = ids != m_hidden;
    m_hidden = ids;
    saveWidgetVisibility();
    if (changed)
        emit hiddenFromWidgetIdsChanged();
}

// With no stored list both members stay empty, nothing is written and the hidden ids are not read.
void ContactFavoritesManager::load()
{
    const std::optional<QByteArray> data = m_defaults.data(key);
    if (!data)
        return;
    const std::optional<QList<ContactFavorite>> decoded =
        platform::decodeRecordList<ContactFavorite>(*data, &ContactFavorite::fromJson);
    if (!decoded) {
        // Returning here leaves the unreadable text in the preferences for now; carrying on to
        // setFavorites would write over it during loading.
        m_unreadableList.markUnreadable();
        return;
    }
    setFavorites(*decoded);
    migrateCustomAvatars();
    loadWidgetVisibility();
}

void ContactFavoritesManager::save()
{
    QJsonArray array;
    for (const ContactFavorite& favorite : std::as_const(m_favorites))
        array.append(favorite.toJson());
    // Must precede setData, which replaces the stored text.
    m_unreadableList.keepAsideBeforeWrite();
    m_defaults.setData(key, platform::encodeRecordArray(array));
}

// Moves pictures held inside favourites to the shared store. The favourite's copy is dropped in
// either case, but a picture already in the store wins; if two favourites of one contact each hold
// a picture, the first in the list is the one kept.
void ContactFavoritesManager::migrateCustomAvatars()
{
    QList<ContactFavorite> list = m_favorites;
    bool changed = false;
    bool avatarsChanged = false;
    QMap<QString, QByteArray> entries = m_avatars.entries();
    for (ContactFavorite& favorite : list) {
        if (!favorite.customAvatarData)
            continue;
        if (!entries.contains(favorite.contactIdentifier)) {
            entries.insert(favorite.contactIdentifier, *favorite.customAvatarData);
            avatarsChanged = true;
        }
        favorite.customAvatarData.reset();
        changed = true;
    }
    // The store is saved before the list is written without its pictures, so at no point are they
    // missing from both.
    if (avatarsChanged) {
        m_avatars.setEntries(entries);
        m_avatars.save();
    }
    if (changed)
        setFavorites(list);
}

void ContactFavoritesManager::loadWidgetVisibility()
{
    const std::optional<QByteArray> data = m_defaults.data(widgetVisibilityKey);
    std::optional<QSet<QUuid>> ids;
    if (data) {
        const QJsonDocument document = QJsonDocument::fromJson(*data);
        if (document.isArray()) {
            ids.emplace();
            for (const QJsonValue& value : document.array()) {
                const std::optional<QUuid> id =
                    value.isString() ? platform::uuidFromText(value.toString()) : std::nullopt;
                // One entry that is not a string or not a UUID rejects the whole set: of three ids
                // with a bad second one, none is kept.
                if (!id) {
                    ids.reset();
                    break;
                }
                ids->insert(*id);
            }
        }
        if (!ids)
            m_unreadableHidden.markUnreadable();
    }
    // Reached both when nothing is stored and when the value is unreadable; either way an empty
    // set is written, so the mark above has to come first.
    if (!ids) {
        setHiddenFromWidgetIds({});
        return;
    }
    setHiddenFromWidgetIds(*ids);
    pruneWidgetVisibility();
}

void ContactFavoritesManager::saveWidgetVisibility()
{
    // A QSet has no dependable order, so the ids are sorted to give equal sets the same stored
    // text.
    QList<QUuid> ids(m_hidden.cbegin(), m_hidden.cend());
    std::sort(ids.begin(), ids.end(), [](const QUuid& a, const QUuid& b) { return a.toString() < b.toString(); });
    QJsonArray array;
    for (const QUuid& id : ids)
        array.append(platform::uuidText(id));
    m_unreadableHidden.keepAsideBeforeWrite();
    m_defaults.setData(widgetVisibilityKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

void ContactFavoritesManager::pruneWidgetVisibility()
{
    QSet<QUuid> listed;
    for (const ContactFavorite& favorite : std::as_const(m_favorites))
        listed.insert(favorite.id);
    // intersect() changes the set it is called on, hence the copy. Ids whose favourite is gone
    // drop out.
    const QSet<QUuid> pruned = QSet<QUuid>(m_hidden).intersect(listed);
    if (pruned != m_hidden)
        setHiddenFromWidgetIds(pruned);
}

void ContactFavoritesManager::addFavorite(const ContactFavorite& favorite)
{
    QList<ContactFavorite> kept;
    for (const ContactFavorite& existing : std::as_const(m_favorites)) {
        if (existing.contactIdentifier != favorite.contactIdentifier || existing.phoneNumber != favorite.phoneNumber)
            kept.append(existing);
    }
    // Counted after the replaced favourite is left out. With 20 stored, replacing one leaves 19
    // and goes ahead, while a new contact leaves 20 and returns with nothing changed.
    if (kept.size() > kMaxFavorites - 1)
        return;
    kept.append(favorite);
    setFavorites(kept);
    QSet<QUuid> hidden = m_hidden;
    hidden.insert(favorite.id);
    setHiddenFromWidgetIds(hidden);
    // A replaced favourite had its own id, which may still be in the hidden set; pruning removes
    // it.
    pruneWidgetVisibility();
}

// An unknown id changes neither value, so no signal is sent, though both are still written.
void ContactFavoritesManager::removeFavorite(const QUuid& id)
{
    QList<ContactFavorite> list = m_favorites;
    list.removeIf([&id](const ContactFavorite& favorite) { return favorite.id == id; });
    setFavorites(list);
    QSet<QUuid> hidden = m_hidden;
    hidden.remove(id);
    setHiddenFromWidgetIds(hidden);
}

void ContactFavoritesManager::setShowInWidget(bool show, const QUuid& id)
{
    QSet<QUuid> hidden = m_hidden;
    if (show)
        hidden.remove(id);
    else
        hidden.insert(id);
    setHiddenFromWidgetIds(hidden);
}

QList<ContactFavorite> ContactFavoritesManager::widgetFavorites() const
{
    QList<ContactFavorite> shown;
    for (const ContactFavorite& favorite : m_favorites) {
        if (!m_hidden.contains(favorite.id))
            shown.append(favorite);
    }
    return shown;
}

qsizetype ContactFavoritesManager::indexOf(const QUuid& id) const
{
    for (qsizetype i = 0; i < m_favorites.size(); ++i) {
        if (m_favorites[i].id == id)
            return i;
    }
    return -1;
}

void ContactFavoritesManager::setCustomAvatar(const QString& imagePath, const QUuid& id)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    // A photo the user picked may be a camera's: read at the avatar's size and encoded on a worker.
    platform::runInBackground(
        this,
        [imagePath]() -> std::optional<QByteArray> {
            const std::optional<QImage> image =
                strip::decodePicture(strip::PictureSource::file(imagePath), SharedContactAvatarStore::kAvatarPixels);
            return image ? SharedContactAvatarStore::avatarJPEGData(*image) : std::nullopt;
        },
        [this, id](const std::optional<QByteArray>& jpeg) {
            if (jpeg)
                storeCustomAvatar(id, *jpeg);
        });
}

void ContactFavoritesManager::storeCustomAvatar(const QUuid& id, const QByteArray& jpeg)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    QMap<QString, QByteArray> entries = m_avatars.entries();
    entries.insert(m_favorites[index].contactIdentifier, jpeg);
    m_avatars.setEntries(entries);
    m_avatars.save();
    // The shared store now holds the contact's picture, so the favourite's own copy is cleared;
    // otherwise it would reappear if the shared entry went away.
    if (m_favorites[index].customAvatarData) {
        QList<ContactFavorite> list = m_favorites;
        list[index].customAvatarData.reset();
        setFavorites(list);
    }
}

// Clears both places, since favoritePicture falls back from the shared picture to the favourite's
// own before it reaches the thumbnail.
void ContactFavoritesManager::clearCustomAvatar(const QUuid& id)
{
    const qsizetype index = indexOf(id);
    if (index < 0)
        return;
    QMap<QString, QByteArray> entries = m_avatars.entries();
    entries.remove(m_favorites[index].contactIdentifier);
    m_avatars.setEntries(entries);
    m_avatars.save();
    QList<ContactFavorite> list = m_favorites;
    list[index].customAvatarData.reset();
    setFavorites(list);
}

} // namespace tessarine::widgets::contacts

#include "moc_ContactFavoritesManager.cpp"
