/*
 * Reads two display settings from the user defaults under keys the derived class supplies. Nothing
 * is cached, so a changed preference shows at the next call. Older "expanded" flags mean the
 * opposite of the collapse flag and are negated wherever they are read.
 */
#include "widgets/files/ShelfSettings.h"

#include "platform/defaults/UserDefaults.h"

namespace tessarine::widgets::files {

ShelfSettings::ShelfSettings(platform::UserDefaults& defaults, QString maxItemsKey, QString collapseKey,
                             QStringList legacyExpandedKeys)
    : m_defaults(defaults)
    , m_maxItemsKey(std::move(maxItemsKey))
    , m_collapseKey(std::move(collapseKey))
    , m_legacyExpandedKeys(std::move(legacyExpandedKeys))
{
}

qint64 ShelfSettings::maxItems() const
{
    const QVariant stored = m_defaults.object(m_maxItemsKey);
    // The stored type decides: 4.9 is cut to 4, while text, even "5", falls to the default 3.
    switch (stored.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return stored.toLongLong();
    case QMetaType::Double:
        return qint64(stored.toDouble());
    case QMetaType::Bool:
        return stored.toBool() ? 1 : 0;
    default:
        return 3;
    }
}

bool ShelfSettings::collapse() const
{
    const QVariant stored = m_defaults.object(m_collapseKey);
    // A value of another type is passed over, and the legacy keys are asked in order.
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    for (const QString& legacyKey : m_legacyExpandedKeys) {
        const QVariant legacy = m_defaults.object(legacyKey);
        if (legacy.typeId() == QMetaType::Bool)
            return !legacy.toBool();
    }
    return false;
}

void ShelfSettings::migrateLegacyCollapse()
{
    // A value of any type under the new key stops the migration, so a user's later choice is not
    // overwritten.
    if (m_defaults.contains(m_collapseKey))
        return;
    for (const QString& legacyKey : m_legacyExpandedKeys) {
        const QVariant legacy = m_defaults.object(legacyKey);
        if (legacy.typeId() == QMetaType::Bool) {
            m_defaults.setBool(m_collapseKey, !legacy.toBool());
            return;
        }
    }
}

} // namespace tessarine::widgets::files
