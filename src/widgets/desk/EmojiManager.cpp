/*
 * Keeps the list of recently used emojis, newest first, and stores it in the defaults as a JSON
 * array of strings. The constructor loads it, and each change is saved before recentEmojisChanged
 * goes out, so listeners find the stored value up to date. A stored value that cannot be read is
 * left alone until the first save, which copies it to a second key before overwriting it.
 */
#include "widgets/desk/EmojiManager.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/log/LogCategories.h"
#include "widgets/desk/EmojiCatalogue.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

namespace tessarine::widgets::desk {

namespace {

std::optional<QStringList> decodeStringArray(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QStringList list;
    for (const QJsonValue& value : document.array()) {
        // One element that is not a string rejects the whole list, so ["a", 1] is unreadable,
        // while [] is a valid empty list.
        if (!value.isString())
            return std::nullopt;
        list.append(value.toString());
    }
    return list;
}

} // namespace

EmojiManager::EmojiManager(platform::UserDefaults& defaults, QObject* parent) : QObject(parent), m_defaults(defaults)
{
    loadRecents();
}

void EmojiManager::setRecentEmojis(const QStringList& emojis)
{
    const bool changed = emojis != m_recentEmojis;
    m_recentEmojis = emojis;
    saveRecents();
    if (changed)
        emit recentEmojisChanged();
}

void EmojiManager::useEmoji(const QString& emoji)
{
    const QString trimmed = trimmingSpacesAndTabs(emoji);
    if (trimmed.isEmpty())
        return;
    // Removing first prevents duplicates: using C in [A, B, C] gives [A, B], then [C, A, B]. Both
    // steps are saved and signalled.
    m_recentEmojis.removeAll(trimmed);
    saveRecents();
    emit recentEmojisChanged();
    m_recentEmojis.prepend(trimmed);
    saveRecents();
    emit recentEmojisChanged();
    // Cuts the list to the limit. It saves again in any case but signals only if entries were
    // dropped.
    setRecentEmojis(m_recentEmojis.mid(0, maxRecentCount));
}

void EmojiManager::loadRecents()
{
    // A missing key is a normal first start, so it neither warns nor sets the flag.
    if (!m_defaults.contains(recentKey))
        return;
    const std::optional<QByteArray> data = m_defaults.data(recentKey);
    const std::optional<QStringList> list = data ? decodeStringArray(*data) : std::nullopt;
    if (!list) {
        m_storedValueUnreadable = true;
        qCWarning(platform::lcEmoji) << "Stored value under" << recentKey << "is unreadable; starting with no recents";
        return;
    }
    setRecentEmojis(*list);
}

void EmojiManager::saveRecents()
{
    if (m_storedValueUnreadable) {
        // Cleared at once, so only the first save after a failed load makes the copy; later ones
        // would copy the new list over it.
        m_storedValueUnreadable = false;
        const QString asideKey = recentKey + QStringLiteral(".unreadable");
        const QVariant raw = m_defaults.object(recentKey);
        if (raw.isValid()) {
            m_defaults.setObject(asideKey, raw);
            qCWarning(platform::lcEmoji) << "Unreadable value under" << recentKey << "kept under" << asideKey;
        }
    }
    QJsonArray array;
    for (const QString& emoji : m_recentEmojis)
        array.append(emoji);
    m_defaults.setData(recentKey, QJsonDocument(array).toJson(QJsonDocument::Compact));
}

} // namespace tessarine::widgets::desk

#include "moc_EmojiManager.cpp"
