// The workspace reads entries for its callers: no place.
std::optional<DesktopEntry> DesktopWorkspace::entryForFile(const QString& path) const
{
    return readDesktopEntry(path, m_options.applicationDirs(), m_options.localeKeys);
}
