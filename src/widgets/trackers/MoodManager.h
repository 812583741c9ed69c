#pragma once

#include "platform/defaults/StoredRecords.h"
#include "platform/paths/OwnedFiles.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tessarine::platform {
class Clock;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::widgets::trackers {

// A mood the user can log. `icon` names one of the five mood images or a symbol; `customIconPath` is
// the mood's own picture inside the mood-icons folder.
struct Mood {
    QUuid id;
    QString name;
    QString icon;
    std::optional<QString> customIconPath;

    bool operator==(const Mood&) const = default;
};

// One check-in. The time is kept as stored, seconds since 2001-01-01 00:00:00 UTC.
struct MoodEntry {
    QUuid id;
    double timestamp = 0;
    QUuid moodId;

    QDateTime date() const { return platform::dateFromReferenceSeconds(timestamp); }
    bool operator==(const MoodEntry&) const = default;
};

// A check-in resolved to its mood.
struct MoodCheckIn {
    QDateTime timestamp;
    Mood mood;
};

QByteArray encodeMoods(const QList<Mood>& moods);
std::optional<QList<Mood>> decodeMoods(const QByteArray& json);
QByteArray encodeMoodEntries(const QList<MoodEntry>& entries);
// A check-in whose mood id is not a UUID is dropped; one whose own id is not gets a fresh one.
std::optional<QList<MoodEntry>> decodeMoodEntries(const QByteArray& json);

// The moods in the user's order and the log of check-ins, the earlier one-mood-per-day map converted
// once, and the custom mood pictures in a folder of the program's own. One instance runs in the program.
class MoodManager : public QObject {
    Q_OBJECT
public:
    static inline const QString moodsKey = QStringLiteral("tessarine_mood_moods");
    static inline const QString selectionsKey = QStringLiteral("tessarine_mood_selections");
    static inline const QString selectionsV2Key = QStringLiteral("tessarine_mood_selections_v2");
    // Where a legacy day's check-in lands: noon of that day.
    static constexpr int kLegacyCheckInOffsetSeconds = 43200;

    // `iconFolder` empty: $XDG_DATA_HOME/Tessarine/MoodIcons.
    MoodManager(platform::UserDefaults& defaults, platform::Clock& clock, QString iconFolder = QString(),
                QObject* parent = nullptr);

    static MoodManager& shared();
    static QList<Mood> defaultMoods();
    static QString defaultIconFolder();
    // The five mood images, in order; an icon of another name is a symbol.
    static const QStringList& moodAssetIconNames();
    // The symbols moods had before the images existed, and the image replacing each.
    static std::optional<QString> legacyMoodIconReplacement(const QString& icon);

    QList<Mood> moods() const { return m_moods; }
    void setMoods(const QList<Mood>& moods);
    QList<MoodEntry> moodEntries() const { return m_entries; }
    void setMoodEntries(const QList<MoodEntry>& entries);
    QList<Mood> activeMoods() const { return m_moods; }
    std::optional<Mood> mood(const QUuid& id) const;

    QString iconFolder() const { return m_iconFolder; }
    platform::Clock& clock() const { return m_clock; }

    QString todayDayKey() const;
    // The check-ins of that local day, oldest first, resolved to moods still in the list.
    QList<MoodCheckIn> checkIns(const QString& dayKey) const;
    std::optional<Mood> todaysMood() const;

    void selectMood(const Mood& mood);
    void addMood(const QString& name, const QString& icon);
    void updateMood(const Mood& mood);
    void deleteMood(const Mood& mood);
    // Copies the picture into the mood-icons folder on a worker and then records it on the mood as it is
    // stored by then; nothing changes when the copy fails or the mood is gone. The last pick wins; a
    // cleared icon or an image chosen meanwhile drops the copy.
    void setCustomIcon(const Mood& mood, const QString& sourcePath);
    void clearCustomIcon(const Mood& mood);
    // A picked picture is being copied.
    bool isCopyingIcon() const { return m_iconCopies.isBusy(); }
    // Sets one of the five images as the mood's icon and drops its custom picture from the record (the
    // file stays). Applied to the mood as it is stored now.
    void applyAssetIcon(const QString& assetName, const Mood& mood);

signals:
    void moodsChanged();
    void moodEntriesChanged();

private:
    void loadMoods();
    void loadMoodSelections();
    bool convertLegacySelections();
    void saveMoods();
    void saveMoodEntries();
    // Operations notify even when the list compares equal.
    void assignMoods(const QList<Mood>& moods);

    platform::UserDefaults& m_defaults;
    platform::Clock& m_clock;
    QString m_iconFolder;
    platform::OwnedFileCopies m_iconCopies;
    platform::UnreadableValueKeeper m_unreadable;
    QList<Mood> m_moods;
    QList<MoodEntry> m_entries;
};

// The mood popover's width for n moods: 80 each less 6, and 260 with none.
constexpr int moodPopoverWidth(qint64 count)
{
    return count < 1 ? 260 : int(80 * count - 6);
}
constexpr int kMoodPopoverHeight = 140;
// Around the popover's content on every side.
constexpr int kMoodPopoverPadding = 12;

// Of a day's check-ins, the mood logged most; a tie goes to the mood earlier in the list. None when the
// mood has left the list.
std::optional<Mood> dominantMood(const QList<MoodCheckIn>& checkIns, const QList<Mood>& moods);

} // namespace tessarine::widgets::trackers
