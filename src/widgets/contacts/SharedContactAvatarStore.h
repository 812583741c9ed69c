#pragma once

#include "platform/defaults/StoredRecords.h"

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QString>

#include <optional>

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::widgets::contacts {

// Custom pictures of contacts, one per contact identifier, shared by the FaceTime and Quick Text
// favourites: a picture chosen in one widget shows for that contact in both.
class SharedContactAvatarStore : public QObject {
    Q_OBJECT
public:
    static inline const QString defaultsKey = QStringLiteral("tessarine.contactCustomAvatars");

    explicit SharedContactAvatarStore(platform::UserDefaults& defaults, QObject* parent = nullptr);

    const QMap<QString, QByteArray>& entries() const { return m_entries; }
    // Replaces the entries; tells observers only of a change and writes nothing (writers call save()).
    void setEntries(const QMap<QString, QByteArray>& entries);
    std::optional<QByteArray> avatarData(const QString& contactIdentifier) const;

    void save();

    // The image reduced so its longer side is at most `limit`; never enlarged, never below 1 pixel.
    static QImage downscaledImage(const QImage& image, int limit);
    static constexpr int kAvatarPixels = 256;
    // The picture to store: at most kAvatarPixels on its longer side, JPEG at quality 85. Encodes: workers
    // only.
    static std::optional<QByteArray> avatarJPEGData(const QImage& image);

signals:
    void entriesChanged();

private:
    void load();

    platform::UserDefaults& m_defaults;
    platform::UnreadableValueKeeper m_unreadable;
    QMap<QString, QByteArray> m_entries;
};

} // namespace tessarine::widgets::contacts
