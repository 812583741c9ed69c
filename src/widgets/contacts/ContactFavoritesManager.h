#pragma once

#include "platform/defaults/StoredRecords.h"
#include "widgets/contacts/ContactFavorite.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::widgets::contacts {

class SharedContactAvatarStore;

// The favourites of one contact widget: an ordered list of at most 20, and the ids the strip item
// leaves out. Both are written to the preferences on every change. The FaceTime and Quick Text widgets
// each have their own (their keys differ); custom pictures live in the shared avatar store.
class ContactFavoritesManager : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype kMaxFavorites = 20;

    ContactFavoritesManager(QString key, QString widgetVisibilityKey, platform::UserDefaults& defaults,
                            SharedContactAvatarStore& avatars, QObject* parent = nullptr);

    const QString key;
    const QString widgetVisibilityKey;

    const QList<ContactFavorite>& favorites() const { return m_favorites; }
    // Stores and writes the list; writes also an equal list, but announces only a change.
    void setFavorites(const QList<ContactFavorite>& favorites);
    const QSet<QUuid>& hiddenFromWidgetIds() const { return m_hidden; }
    void setHiddenFromWidgetIds(const QSet<QUuid>& ids);

    // Adds at the end, replacing a favourite of the same contact and number; ignored when full. A new
    // favourite starts hidden from the strip item.
    void addFavorite(const ContactFavorite& favorite);
    void removeFavorite(const QUuid& id);
    void setShowInWidget(bool show, const QUuid& id);
    QList<ContactFavorite> widgetFavorites() const;
    bool isFull() const { return m_favorites.size() >= kMaxFavorites; }

    // Stores a small JPEG of the image file as the picture of the favourite's contact.
    // Reads and encodes the picture on a worker; the avatar changes when that is done.
    void setCustomAvatar(const QString& imagePath, const QUuid& id);
    void clearCustomAvatar(const QUuid& id);

    SharedContactAvatarStore& avatars() const { return m_avatars; }

signals:
    void favoritesChanged();
    void hiddenFromWidgetIdsChanged();

private:
    void load();
    void save();
    void migrateCustomAvatars();
    void loadWidgetVisibility();
    void saveWidgetVisibility();
    void pruneWidgetVisibility();
    qsizetype indexOf(const QUuid& id) const;
    void storeCustomAvatar(const QUuid& id, const QByteArray& jpeg);

    platform::UserDefaults& m_defaults;
    SharedContactAvatarStore& m_avatars;
    platform::UnreadableValueKeeper m_unreadableList;
    platform::UnreadableValueKeeper m_unreadableHidden;
    QList<ContactFavorite> m_favorites;
    QSet<QUuid> m_hidden;
};

class FaceTimeFavoritesManager : public ContactFavoritesManager {
    Q_OBJECT
public:
    static inline const QString kKey = QStringLiteral("tessarine_facetime_favorites");
    static inline const QString kWidgetVisibilityKey =
        QStringLiteral("tessarine_facetime_favorites_hidden_from_widget");

    FaceTimeFavoritesManager(platform::UserDefaults& defaults, SharedContactAvatarStore& avatars,
                             QObject* parent = nullptr)
        : ContactFavoritesManager(kKey, kWidgetVisibilityKey, defaults, avatars, parent)
    {
    }
};

class QuickTextFavoritesManager : public ContactFavoritesManager {
    Q_OBJECT
public:
    static inline const QString kKey = QStringLiteral("tessarine_quicktext_favorites");
    static inline const QString kWidgetVisibilityKey =
        QStringLiteral("tessarine_quicktext_favorites_hidden_from_widget");

    QuickTextFavoritesManager(platform::UserDefaults& defaults, SharedContactAvatarStore& avatars,
                              QObject* parent = nullptr)
        : ContactFavoritesManager(kKey, kWidgetVisibilityKey, defaults, avatars, parent)
    {
    }
};

} // namespace tessarine::widgets::contacts
