/*
 * Keeps the launch counts in a hash and mirrors them to one JSON value in the defaults. The
 * constructor loads them once; after that record() raises a count, announces it and writes the
 * whole object back. If the stored value can't be read in full, the counts start empty.
 */
#include "palette/AppLaunchHistoryStore.h"

#include "platform/defaults/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace tessarine::palette {

AppLaunchHistoryStore::AppLaunchHistoryStore(platform::UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_unreadable(defaults, kKey)
{
    load();
}

AppLaunchHistoryStore& AppLaunchHistoryStore::shared()
{
    // Made on first use and not destroyed at exit.
    static auto* store = new AppLaunchHistoryStore(platform::UserDefaults::shared());
    return *store;
}

void AppLaunchHistoryStore::load()
{
    if (!m_defaults.contains(kKey))
        return;
    const auto data = m_defaults.data(kKey);
    QJsonParseError error{};
    const QJsonDocument document = data ? QJsonDocument::fromJson(*data, &error) : QJsonDocument();
    bool readable = data && error.error == QJsonParseError::NoError && document.isObject();
    QHash<QString, qint64> counts;
    if (readable) {
        const QJsonObject object = document.object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            const double value = it.value().toDouble(-1);
            // One bad entry rejects the whole object. The cast and back finds fractions: 2.5
            // becomes 2 and no longer matches.
            if (!it.value().isDouble() || value != static_cast<double>(static_cast<qint64>(value))) {
                readable = false;
                break;
            }
            counts.insert(it.key(), it.value().toInteger());
        }
    }
    if (!readable) {
        // Kept aside before the next launch writes over it.
        m_unreadable.markUnreadable();
        return;
    }
    // Reached only when every entry was good, so no partial counts are taken over.
    m_counts = std::move(counts);
}

void AppLaunchHistoryStore::record(const QString& id)
{
    const QString trimmed = id.trimmed();
    if (trimmed.isEmpty())
        return;
    ++m_counts[trimmed];
    // The count is already raised here, so listeners read the new value.
    emit countsChanged();
    save();
}

void AppLaunchHistoryStore::save()
{
    QJsonObject object;
    for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
        object.insert(it.key(), it.value());
    // Has to come before setData(), which replaces the stored value.
    m_unreadable.keepAsideBeforeWrite();
    m_defaults.setData(kKey, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace tessarine::palette

#include "moc_AppLaunchHistoryStore.cpp"
