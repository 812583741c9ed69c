// A read in the workspace itself is a place like any other: only the lines listed with a reason pass.
std::optional<DesktopEntry> DesktopWorkspace::entryForFile(const QString& path) const
{
    return readDesktopEntry(path, m_options.applicationDirs(), m_options.localeKeys);
}
