/*
 * Keeps the moods and the log of check-ins in memory and writes each list to its own defaults key
 * as a JSON array when it is replaced. The constructor loads both and carries old icon names and
 * the old map of days over to the present forms. Later edits change a copy of a list and hand it
 * to setMoods, assignMoods or setMoodEntries, which save before they signal, so a slot finds
 * memory and defaults already up to date. Picture files are copied on a worker, and the result
 * comes back through updateMood like other edits.
 */
#include "widgets/trackers/MoodManager.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/paths/OwnedFiles.h"
#include "platform/words/TextUnits.h"
#include "strip/ImageHelpers.h"
#include "widgets/trackers/TrackerTime.h"
#include "widgets/trackers/TrackersModule.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>

Q_LOGGING_CATEGORY(lcMood, "tessarine.mood", QtInfoMsg)

namespace tessarine::widgets::trackers {

// --- Stored forms -------------------------------------------------------------------------------------

QByteArray encodeMoods(const QList<Mood>& moods)
{
    QJsonArray array;
    for (const Mood& mood : moods) {
        QJsonObject object;
        object.insert(QStringLiteral("id"), platform::uuidText(mood.id));
        object.insert(QStringLiteral("name"), mood.name);
        object.insert(QStringLiteral("icon"), mood.icon);
        // The key is left out for a mood without its own picture; decodeMoods reads this one field
        // as optional to match.
        if (mood.customIconPath)
            object.insert(QStringLiteral("customIconPath"), *mood.customIconPath);
        array.append(object);
    }
    return platform::encodeRecordArray(array);
}

std::optional<QList<Mood>> decodeMoods(const QByteArray& json)
{
    return platform::decodeRecordList<Mood>(json, [](const QJsonObject& object) -> std::optional<Mood> {
        platform::RecordReader reader(object);
        Mood mood;
        mood.id = reader.requiredUuid(QStringLiteral("id"));
        mood.name = reader.requiredString(QStringLiteral("name"));
        mood.icon = reader.requiredString(QStringLiteral("icon"));
        mood.customIconPath = reader.optionalString(QStringLiteral("customIconPath"));
        // One verdict covers all four fields, so it is asked only after the last of them has been
        // read.
        if (!reader.ok())
            return std::nullopt;
        return mood;
    });
}

QByteArray encodeMoodEntries(const QList<MoodEntry>& entries)
{
    QJsonArray array;
    for (const MoodEntry& entry : entries) {
        QJsonObject object;
        object.insert(QStringLiteral("id"), platform::uuidText(entry.id));
        object.insert(QStringLiteral("timestamp"), entry.timestamp);
        object.insert(QStringLiteral("moodId"), platform::uuidText(entry.moodId));
        array.append(object);
    }
    return platform::encodeRecordArray(array);
}

std::optional<QList<MoodEntry>> decodeMoodEntries(const QByteArray& json)
{
    // Both ids are read as plain text, because a malformed UUID must not fail the record the way a
    // missing field does; the loop below settles each case by itself.
    struct Stored {
        QString id;
        double timestamp;
        QString moodId;
    };
    const auto stored =
        platform::decodeRecordList<Stored>(json, [](const QJsonObject& object) -> std::optional<Stored> {
            platform::RecordReader reader(object);
            Stored entry{reader.requiredString(QStringLiteral("id")),
                         reader.requiredNumber(QStringLiteral("timestamp")),
                         reader.requiredString(QStringLiteral("moodId"))};
            if (!reader.ok())
                return std::nullopt;
            return entry;
        });
    if (!stored)
        return std::nullopt;
    QList<MoodEntry> entries;
    entries.reserve(stored->size());
    for (const Stored& entry : *stored) {
        const std::optional<QUuid> moodId = platform::uuidFromText(entry.moodId);
        if (!moodId)
            continue;
        // A fresh id lasts, since loadMoodSelections writes the decoded list straight back and the
        // next start reads the same id.
        entries.append(
            MoodEntry{platform::uuidFromText(entry.id).value_or(QUuid::createUuid()), entry.timestamp, *moodId});
    }
    return entries;
}

// --- MoodManager --------------------------------------------------------------------------------------

MoodManager::MoodManager(platform::UserDefaults& defaults, platform::Clock& clock, QString iconFolder, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_clock(clock)
    , m_iconFolder(iconFolder.isEmpty() ? defaultIconFolder() : std::move(iconFolder))
    , m_unreadable(defaults)
{
    // The signals sent while loading reach nobody, as nothing can be connected to the object yet;
    // users of the manager read the lists once themselves.
    loadMoods();
    loadMoodSelections();
    // A stored list that decodes to no moods is treated like a missing one and also gets the
    // defaults.
    if (m_moods.isEmpty()) {
        if (m_unreadable.isUnreadable(moodsKey)) {
            // Defaults only in memory: the stored list, and the check-ins naming its moods, wait for
            // the user's next change.
            m_moods = defaultMoods();
        } else {
            // Saving at once fixes the random ids of the defaults. With new ids at each start,
            // check-ins logged earlier would no longer resolve to a mood.
            setMoods(defaultMoods());
        }
    }
}

MoodManager& MoodManager::shared()
{
    return TrackersModule::program().mood();
}

QString MoodManager::defaultIconFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
           + QStringLiteral("/Tessarine/MoodIcons");
}

// Each call makes new ids, so the results of two calls never compare equal. The names pair by
// position with moodAssetIconNames, so both lists need the same length and order: "Good" at index
// 1 gets "GoodMood".
QList<Mood> MoodManager::defaultMoods()
{
    QList<Mood> moods;
    static const QStringList names = {QStringLiteral("Excellent"), QStringLiteral("Good"), QStringLiteral("Average"),
                                      QStringLiteral("Poor"), QStringLiteral("Bad")};
    for (int i = 0; i < names.size(); ++i)
        moods.append(Mood{QUuid::createUuid(), names.at(i), moodAssetIconNames().at(i), std::nullopt});
    return moods;
}

// These names are stored in moods and also name the image resources: "GoodMood" is drawn from
// :/mood/GoodMood.svg. Changing one would cut off the moods saved with it.
const QStringList& MoodManager::moodAssetIconNames()
{
    static const QStringList names = {QStringLiteral("ExcellentMood"), QStringLiteral("GoodMood"),
                                      QStringLiteral("AverageMood"), QStringLiteral("PoorMood"),
                                      QStringLiteral("BadMood")};
    return names;
}

// The whole name has to match, because the ending matters: "face.smiling.fill" becomes
// ExcellentMood but "face.smiling" becomes GoodMood. No replacement is itself a key of the table,
// so converting a list twice does no harm.
std::optional<QString> MoodManager::legacyMoodIconReplacement(const QString& icon)
{
    static const QHash<QString, QString> table = {
        {QStringLiteral("face.smiling.fill"), QStringLiteral("ExcellentMood")},
        {QStringLiteral("face.smiling"), QStringLiteral("GoodMood")},
        {QStringLiteral("minus.circle.fill"), QStringLiteral("AverageMood")},
        {QStringLiteral("face.frowning"), QStringLiteral("PoorMood")},
        {QStringLiteral("face.frowning.fill"), QStringLiteral("BadMood")},
    };
    const auto it = table.constFind(icon);
    if (it == table.cend())
        return std::nullopt;
    return it.value();
}

void MoodManager::loadMoods()
{
    if (!m_defaults.contains(moodsKey))
        return;
    const std::optional<QByteArray> stored = m_defaults.data(moodsKey);
    std::optional<QList<Mood>> decoded = stored ? decodeMoods(*stored) : std::nullopt;
    // A key that exists but yields no data or no list is marked, which keeps the constructor from
    // saving the defaults over it.
    if (!decoded) {
        m_unreadable.markUnreadable(moodsKey);
        return;
    }
    // A mood with its own picture keeps its old symbol name for now; once the picture is cleared,
    // the next start converts it.
    for (Mood& mood : *decoded) {
        if (mood.customIconPath)
            continue;
        if (const auto replacement = legacyMoodIconReplacement(mood.icon))
            mood.icon = *replacement;
    }
    // Saves the converted names too, not only the list in memory.
    setMoods(*decoded);
}

void MoodManager::loadMoodSelections()
{
    if (m_defaults.contains(selectionsV2Key)) {
        const std::optional<QByteArray> stored = m_defaults.data(selectionsV2Key);
        // Once the newer log can be read, the old map is not looked at again, even if its key is
        // still there.
        if (const auto decoded = stored ? decodeMoodEntries(*stored) : std::nullopt) {
            setMoodEntries(*decoded);
            return;
        }
        // Marked before the old map is tried, because a successful conversion saves to this same
        // key and the keeper has to know by then.
        m_unreadable.markUnreadable(selectionsV2Key);
    }
    convertLegacySelections();
}

// Turns the old map of day to mood id into check-ins. False means nothing was changed and the old
// key stays.
bool MoodManager::convertLegacySelections()
{
    const std::optional<QByteArray> stored = m_defaults.data(selectionsKey);
    if (!stored)
        return false;
    const QJsonDocument document = QJsonDocument::fromJson(*stored);
    if (!document.isObject())
        return false;
    const QJsonObject object = document.object();
    // One value that is not a string rejects the whole map before anything is built. A bad id or
    // day further down costs just its own entry.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        if (!it.value().isString())
            return false;
    }
    QList<MoodEntry> entries;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const std::optional<QUuid> moodId = platform::uuidFromText(it.value().toString());
        if (!moodId)
            continue;
        const QDate day = QDate::fromString(it.key(), QStringLiteral("yyyy-MM-dd"));
        // The day must format back to the same key, the test checkIns applies as well.
        if (!day.isValid() || dayKey(day) != it.key())
            continue;
        // Adds twelve hours of elapsed time to the start of the day. Where the clocks move by an
        // hour that morning, the result reads 11:00 or 13:00, still inside the day checkIns
        // searches.
        const QDateTime noon = day.startOfDay().addSecs(kLegacyCheckInOffsetSeconds);
        entries.append(MoodEntry{QUuid::createUuid(), platform::referenceSeconds(noon), *moodId});
    }
    setMoodEntries(entries);
    // The old map goes only after the new log has been saved, and also when each of its entries
    // was skipped.
    m_defaults.remove(selectionsKey);
    return true;
}

void MoodManager::saveMoods()
{
    // Has to come before setData, which replaces whatever the key still holds.
    m_unreadable.keepAsideBeforeWrite(moodsKey);
    m_defaults.setData(moodsKey, encodeMoods(m_moods));
}

void MoodManager::saveMoodEntries()
{
    m_unreadable.keepAsideBeforeWrite(selectionsV2Key);
    m_defaults.setData(selectionsV2Key, encodeMoodEntries(m_entries));
}

void MoodManager::setMoods(const QList<Mood>& moods)
{
    // Compared before the assignment, with order and all fields counting, so a mere reordering
    // signals. An equal list is still saved, but silently.
    const bool changed = moods != m_moods;
    m_moods = moods;
    saveMoods();
    if (changed)
        emit moodsChanged();
}

void MoodManager::assignMoods(const QList<Mood>& moods)
{
    m_moods = moods;
    saveMoods();
    emit moodsChanged();
}

void MoodManager::setMoodEntries(const QList<MoodEntry>& entries)
{
    m_entries = entries;
    saveMoodEntries();
    emit moodEntriesChanged();
}

// Returns a copy; a change to it takes effect only through updateMood.
std::optional<Mood> MoodManager::mood(const QUuid& id) const
{
    for (const Mood& mood : m_moods) {
        if (mood.id == id)
            return mood;
    }
    return std::nullopt;
}

QString MoodManager::todayDayKey() const
{
    // Local time comes first because the day turns at local midnight: 23:30 UTC is already 01:30
    // of the next day at UTC+2.
    return dayKey(m_clock.now().toLocalTime().date());
}

QList<MoodCheckIn> MoodManager::checkIns(const QString& key) const
{
    // A check-in belongs to the day whose local midnights enclose it, which is the day its local date
    // names; comparing numbers spares formatting every check-in of a long log.
    const QDate day = QDate::fromString(key, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid() || dayKey(day) != key)
        return {};
    const double start = platform::referenceSeconds(day.startOfDay());
    // Taken from the next day's start instead of adding 24 hours, since a day with a clock change
    // has 23 or 25. The end is excluded, so a check-in at exactly midnight belongs to the new day
    // alone.
    const double end = platform::referenceSeconds(day.addDays(1).startOfDay());
    QList<const MoodEntry*> found;
    for (const MoodEntry& entry : m_entries) {
        if (entry.timestamp >= start && entry.timestamp < end)
            found.append(&entry);
    }
    // Stable, so check-ins with equal times stay in log order and the one logged later comes last,
    // where todaysMood looks.
    std::stable_sort(found.begin(), found.end(),
                     [](const MoodEntry* a, const MoodEntry* b) { return a->timestamp < b->timestamp; });
    QList<MoodCheckIn> checkIns;
    for (const MoodEntry* entry : std::as_const(found)) {
        for (const Mood& mood : m_moods) {
            if (mood.id == entry->moodId) {
                checkIns.append(MoodCheckIn{entry->date(), mood});
                break;
            }
        }
    }
    return checkIns;
}

std::optional<Mood> MoodManager::todaysMood() const
{
    const QList<MoodCheckIn> today = checkIns(todayDayKey());
    if (today.isEmpty())
        return std::nullopt;
    // The latest check-in wins: Good at 09:00 and Poor at 14:00 give Poor. If that mood has left
    // the list, the one before it counts.
    return today.last().mood;
}

void MoodManager::selectMood(const Mood& mood)
{
    QList<MoodEntry> entries = m_entries;
    entries.append(MoodEntry{QUuid::createUuid(), platform::referenceSeconds(m_clock.now()), mood.id});
    setMoodEntries(entries);
}

void MoodManager::addMood(const QString& name, const QString& icon)
{
    const QString trimmed = platform::trimmedSpacesAndTabs(name);
    // A blank name adds nothing. A name already in use is accepted, as moods are told apart by id.
    if (trimmed.isEmpty())
        return;
    QList<Mood> moods = m_moods;
    moods.append(Mood{QUuid::createUuid(), trimmed, icon, std::nullopt});
    assignMoods(moods);
}

// Replaces the whole record, so start from a fresh copy out of mood(); a stale one would undo
// changes made since. An unknown id is ignored without a signal.
void MoodManager::updateMood(const Mood& mood)
{
    QList<Mood> moods = m_moods;
    const auto it = std::find_if(moods.begin(), moods.end(), [&](const Mood& m) { return m.id == mood.id; });
    if (it == moods.end())
        return;
    *it = mood;
    assignMoods(moods);
}

void MoodManager::deleteMood(const Mood& mood)
{
    QList<Mood> moods = m_moods;
    moods.removeIf([&](const Mood& m) { return m.id == mood.id; });
    // This signals while the log still holds the mood's check-ins; checkIns skips them until they
    // are removed below.
    assignMoods(moods);
    QList<MoodEntry> entries = m_entries;
    entries.removeIf([&](const MoodEntry& e) { return e.moodId == mood.id; });
    setMoodEntries(entries);
    if (mood.customIconPath)
        platform::removeFileInsideFolder(*mood.customIconPath, m_iconFolder);
}

void MoodManager::setCustomIcon(const Mood& mood, const QString& sourcePath)
{
    if (m_iconFolder.isEmpty() || !this->mood(mood.id))
        return;
    // Named after the mood's id, so a new picture with the same extension lands on the same path.
    const QString destination = QDir(m_iconFolder)
                                    .absoluteFilePath(platform::uuidText(mood.id) + QLatin1Char('.')
                                                      + platform::customPictureExtension(sourcePath));
    // The id text is also the key under which clearCustomIcon and applyAssetIcon cancel the copy.
    m_iconCopies.replaceWithCopy(
        platform::uuidText(mood.id), sourcePath, destination, m_iconFolder, strip::kMaxRowReadPictureBytes,
        [this, id = mood.id, sourcePath, destination](bool copied) {
            if (!copied) {
                qCWarning(lcMood) << "Could not copy the picture" << sourcePath << "- the mood keeps its icon";
                return;
            }
            // The copy ran on a worker; the mood is read again so an edit made meanwhile stays.
            std::optional<Mood> current = this->mood(id);
            // deleteMood does not cancel a running copy, so a file that arrives for a deleted mood
            // is removed here.
            if (!current) {
                platform::removeFileInsideFolder(destination, m_iconFolder);
                return;
            }
            const std::optional<QString> old = current->customIconPath;
            // With equal paths the old file is the new copy, and removing it would lose the
            // picture just chosen.
            if (old && QFileInfo(*old).absoluteFilePath() != QFileInfo(destination).absoluteFilePath())
                platform::removeFileInsideFolder(*old, m_iconFolder);
            current->customIconPath = destination;
            // The path may be unchanged while the file is new; updateMood signals even then, so
            // views load the picture again.
            updateMood(*current);
        });
}

void MoodManager::clearCustomIcon(const Mood& mood)
{
    // Cancelled first, or a copy finishing later would put a picture back on the mood.
    m_iconCopies.cancel(platform::uuidText(mood.id));
    std::optional<Mood> current = this->mood(mood.id);
    // The stored path counts before the caller's, which serves only when the mood has left the
    // list.
    const std::optional<QString> path = current ? current->customIconPath : mood.customIconPath;
    if (path)
        platform::removeFileInsideFolder(*path, m_iconFolder);
    if (!current)
        return;
    current->customIconPath.reset();
    updateMood(*current);
}

void MoodManager::applyAssetIcon(const QString& assetName, const Mood& mood)
{
    m_iconCopies.cancel(platform::uuidText(mood.id));
    std::optional<Mood> current = this->mood(mood.id);
    if (!current)
        return;
    current->icon = assetName;
    // moodImage tries the own picture before the icon, so a path left here would hide the chosen
    // image.
    current->customIconPath.reset();
    updateMood(*current);
}

// --- Statistics ---------------------------------------------------------------------------------------

std::optional<Mood> dominantMood(const QList<MoodCheckIn>& checkIns, const QList<Mood>& moods)
{
    if (checkIns.isEmpty())
        return std::nullopt;
    QHash<QUuid, int> counts;
    for (const MoodCheckIn& checkIn : checkIns)
        ++counts[checkIn.mood.id];
    std::optional<Mood> best;
    int bestCount = 0;
    // Walks the list, not the counts, so the result carries the mood's present name and icon. With
    // Excellent 1, Good 2 and Poor 2 in that order, Good replaces Excellent and Poor does not
    // exceed it. Starting from 0 keeps a mood without check-ins from winning.
    for (const Mood& mood : moods) {
        const int count = counts.value(mood.id);
        if (count > bestCount) {
            best = mood;
            bestCount = count;
        }
    }
    return best;
}

} // namespace tessarine::widgets::trackers

#include "moc_MoodManager.cpp"
