#pragma once

#include "platform/defaults/UserDefaults.h"

#include <QJsonObject>
#include <QString>

namespace tessarine::platform {

// Keeps preferences in one JSON file with every value tagged by its kind (the encoding is described
// in FilePreferencesStorage.cpp). Saving is atomic and durable: a crash at any moment leaves either the
// old or the new file, never a torn one. The file and a folder it creates are readable by the user only.
//
// A file that cannot be read is renamed aside ("preferences.json.unreadable-<UTC time>"), never
// overwritten, and loading yields an empty map. A file that is a symbolic link is read and written
// through it, as an editor saves: the link stays, its target gets the new content.
class FilePreferencesStorage final : public PreferencesStorage {
public:
    explicit FilePreferencesStorage(QString filePath);

    QVariantMap load() override;
    bool save(const QVariantMap& values) override;
    QString lastSaveError() const override { return m_lastSaveError; }
    QString loadNotice() const override;

    QString filePath() const { return m_filePath; }
    // The largest file read or written. Preferences hold settings, notes, and pictures: contact
    // pictures of at most 256 pixels (tens of kilobytes each) and the photos of up to forty favourite
    // contacts as their cards carry them; a heavy user's file stays under about 10 MB. A larger file is
    // damaged or was put there by something else: it is kept aside as unreadable. A save that would
    // pass the bound is refused (and said), so the program never writes a file its next start refuses.
    static constexpr qint64 kMaxFileBytes = 32LL * 1024 * 1024;
    // Where the last load moved an unreadable file, or empty.
    QString movedAsidePath() const { return m_movedAsidePath; }

    // The tagged encoding, exposed so tests and tools can check a value's form.
    static QJsonValue encodeValue(const QVariant& value);
    // An invalid QVariant when the JSON is not a well-formed tagged value.
    static QVariant decodeValue(const QJsonValue& json);

private:
    void moveAside(const QString& reason, bool notRegularFile = false);
    // Moves each undecodable entry that values is about to replace to a "<key>.unreadable" name.
    void keepUndecodableAside(const QVariantMap& values);

    QString m_filePath;
    QString m_movedAsidePath;
    // Why the last load moved the file aside.
    QString m_movedAsideReason;
    QString m_lastSaveError;
    // Entries of a readable file whose values this build cannot decode (a newer kind, a damaged
    // entry). They are written back unchanged so a save never drops what it did not understand.
    QJsonObject m_undecodable;
    // Members of the file beside its values that this build does not know (a newer version wrote
    // them), and that version's marker when it is above this build's or not a number (undefined
    // otherwise): written back as they were, so a save neither drops them nor makes the file look
    // older than what it holds.
    QJsonObject m_unknownMembers;
    QJsonValue m_newerVersion{QJsonValue::Undefined};
    // Set when an unreadable file could be neither moved nor copied aside: saving would destroy it.
    bool m_keepOffFile = false;
};

} // namespace tessarine::platform
