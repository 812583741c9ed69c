/*
 * Brings data stored under an earlier name to the current one: preference keys are copied, the
 * support folder is renamed. Neither step overwrites what the new name already holds. The
 * preference step records its completion as a flag in the same store, while the folder step keeps
 * no record and decides from the disk at each call.
 */
#include "settings/Migration.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/paths/AppPaths.h"

#include <QDir>
#include <QLoggingCategory>

#include <filesystem>
#include <system_error>

namespace tessarine::settings {

namespace {

Q_LOGGING_CATEGORY(lcMigration, "tessarine.migration", QtInfoMsg)

struct PrefixPair {
    QLatin1StringView earlier;
    QLatin1StringView current;
};

constexpr PrefixPair kPrefixes[] = {
    {QLatin1StringView("quorin."), QLatin1StringView("tessarine.")},
    {QLatin1StringView("quorin_"), QLatin1StringView("tessarine_")},
};

// Something is there, a dangling symlink included: a move must never replace it.
bool occupied(const std::filesystem::path& path)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    return !error && status.type() != std::filesystem::file_type::not_found;
}

} // namespace

void migrateLegacyDefaults(platform::UserDefaults& defaults)
{
    if (defaults.boolValue(kDidMigrateFromQuorinPrefixKey))
        return;
    // The loop adds keys to the store, so it walks a snapshot rather than the live contents.
    const QVariantMap snapshot = defaults.dictionaryRepresentation();
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it) {
        for (const PrefixPair& prefix : kPrefixes) {
            if (!it.key().startsWith(prefix.earlier))
                continue;
            const QString newKey = prefix.current + it.key().mid(prefix.earlier.size());
            if (!defaults.contains(newKey))
                defaults.setObject(newKey, it.value());
            break;
        }
    }
    // Set last, so a run cut short is repeated; keys already copied are then skipped.
    defaults.setBool(kDidMigrateFromQuorinPrefixKey, true);
}

void migrateLegacyDefaults()
{
    migrateLegacyDefaults(platform::UserDefaults::shared());
}

void migrateSupportFolder(const QString& applicationSupportDir)
{
    // QDir reads an empty path as the working directory, which must not be searched for folders to
    // rename.
    if (applicationSupportDir.isEmpty())
        return;
    const std::filesystem::path base = QDir(applicationSupportDir).absolutePath().toStdString();
    const std::filesystem::path earlier = base / "Quorin";
    const std::filesystem::path current = base / "Tessarine";
    if (!occupied(earlier) || occupied(current))
        return;
    std::error_code error;
    // The error_code overload reports failure without throwing, so start-up goes on.
    std::filesystem::rename(earlier, current, error);
    if (error)
        qCInfo(lcMigration, "Support folder not moved: %s", error.message().c_str());
}

void migrateSupportFolder()
{
    migrateSupportFolder(platform::AppPaths::appSupportDir());
}

} // namespace tessarine::settings
