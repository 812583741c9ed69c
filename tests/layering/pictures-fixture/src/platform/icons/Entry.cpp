QIcon entryIcon(const DesktopEntry& entry)
{
    QIcon icon(entry.icon);
    return name.isEmpty() ? QIcon() : QIcon(name);
}
