#pragma once

#include "platform/defaults/StoredRecords.h"
#include "widgets/files/FileGrants.h"
#include "widgets/files/ShelfSettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace tessarine::platform {
class Clock;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::widgets::files {

// One file on the drop zone's shelf: a reference, never a copy.
struct DroppedFile {
    QUuid id;
    QString path;
    QDateTime addedAt;
    std::optional<QByteArray> bookmarkData;

    bool operator==(const DroppedFile& other) const = default;

    QJsonObject toJson() const;
    static std::optional<DroppedFile> fromJson(const QJsonObject& object);
    // The text a view's image work is keyed by: id, path and the bookmark's length.
    QString imageTaskKey() const;
};

// The drop zone's two display settings.
class DropzoneSettingsStore : public ShelfSettings {
public:
    static inline const QString maxItemsKey = QStringLiteral("tessarine_dropzone_max_items");
    static inline const QString collapseKey = QStringLiteral("tessarine_dropzone_collapse");

    explicit DropzoneSettingsStore(platform::UserDefaults& defaults);
};

// The shelf of dropped files, newest first, saved in the preferences at every change.
class DropzoneManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<DroppedFile> files READ files NOTIFY filesChanged)
public:
    static inline const QString key = QStringLiteral("tessarine_dropzone_files");
    static constexpr int maxFiles = 50;

    // Loads the stored shelf.
    DropzoneManager(platform::UserDefaults& defaults, platform::Clock& clock,
                    FileGrants grants = FileGrants::defaults(), QObject* parent = nullptr);

    const QList<DroppedFile>& files() const { return m_files; }
    // True when the URL named an existing local file and it is now first on the shelf.
    bool addFile(const QUrl& url);
    // The same for every URL of a drop, in its order (the last one dropped ends up first), looked at
    // on a worker: a drop of hundreds of files costs the GUI thread one change of the list and one
    // save. `isAdding` holds until then.
    void addFilesInBackground(const QList<QUrl>& urls);
    bool isAdding() const { return m_adding > 0; }
    void removeFile(const DroppedFile& file);
    void clearFiles();
    void loadFiles();
    void saveFiles();

    bool exists(const DroppedFile& file) const;
    // The bookmark's location when it resolves, else the stored path.
    QUrl resolvedURL(const DroppedFile& file) const;
    const FileGrants& grants() const { return m_grants; }

signals:
    void filesChanged();

private:
    struct DroppedAdd {
        QString path;
        QByteArray native;
        std::optional<QByteArray> bookmark;
    };
    struct ResolvedDrop {
        QList<DroppedAdd> adds;
        // Entries already on the shelf that name a file of the drop: they move to the front.
        QSet<QUuid> replaced;
    };
    static ResolvedDrop resolveDrop(const QList<QUrl>& urls, const QList<DroppedFile>& shelf, const FileGrants& grants);
    void setFiles(QList<DroppedFile> files);

    platform::UserDefaults& m_defaults;
    platform::Clock& m_clock;
    FileGrants m_grants;
    platform::UnreadableValueKeeper m_unreadable;
    QList<DroppedFile> m_files;
    int m_adding = 0;
};

} // namespace tessarine::widgets::files
