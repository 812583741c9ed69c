// A view reading the entry of the application it shows: each place below is one the check names.
#include "platform/workspace/DesktopEntry.h"
QIcon toolIcon(const QString& path)
{
    if (const auto entry = platform::readDesktopEntry(path); entry && !entry->icon.isEmpty())
        return strip::namedPictureIcon(entry->icon, fallback);
    const auto asked = m_workspace.entryForFile(path);
    for (const platform::DesktopEntry& each : workspace.installedApplications())
        use(each);
    platform::DesktopEntryIndex index;
    QSettings entry(path + QStringLiteral(".desktop"), QSettings::IniFormat);
    const auto handler = platform::applicationEntryForId(id);
    const auto all = m_index->whileLocked([](auto& index) { return index.entries(); });
    const std::optional<platform::ProcessFacts> facts = m_processes.facts(pid);
    const bool same = reader->startTime(pid) == started;
    // Through the kit or a worker: no place.
    return strip::entryIcon(path, fallback);
    platform::runInBackground(
        this, [path] { return read(path); }, done);
}
