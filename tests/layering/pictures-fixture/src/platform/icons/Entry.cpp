// Makes pictures from desktop entries and icon names by different routes: an icon built straight
// from a name, a theme lookup with a generic executable icon as fallback, and a theme file found
// at size 16 and scale 1, then drawn.
QIcon entryIcon(const DesktopEntry& entry)
{
    QIcon icon(entry.icon);
    return name.isEmpty() ? QIcon() : QIcon(name);
}

QIcon themed(const DesktopEntry& entry)
{
    if (QIcon::hasThemeIcon(entry.icon))
        return QIcon::fromTheme(entry.icon, QIcon::fromTheme(QStringLiteral("application-x-executable")));
    return platform::themeIcon(u"folder") + platform::themeIcon(target.iconName);
}

QImage ownThemePicture(const QString& name, const IconThemes& themes)
{
    return drawFile(toolkitThemeIconFile(name, themes, 16, 1));
}
