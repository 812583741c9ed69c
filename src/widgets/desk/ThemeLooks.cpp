/*
 * Decides whether a GTK theme or KDE colour scheme is dark by finding its window background and
 * judging that colour. For GTK, the theme's folder is located, the colour definitions of its style
 * sheets are gathered into one table, and a few known names are looked up there, following
 * references from one definition to another. The gtk-2.0 scheme is the fallback when that gives no
 * colour. For KDE, one section of a .colors file is scanned instead. A byte budget is passed by
 * reference through the reads of one GTK lookup, so the sheets share a single allowance. Without a
 * readable colour, the theme's name decides.
 */
#include "widgets/desk/ThemeLooks.h"

#include "platform/files/BoundedFile.h"
#include "platform/x11/AppearanceSource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <limits>

namespace tessarine::widgets::desk {

namespace {

// A theme's style sheets are a few hundred kilobytes; anything past these bounds is not read.
constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
// Shared by the sheets of one lookup: two files cut at the 4 MiB file limit use it up, and later
// reads come back empty.
constexpr qint64 kMaxThemeBytes = 8 * 1024 * 1024;
// The theme's main sheet is depth 0, so imports nest at most six levels below it. This also ends
// sheets that import each other.
constexpr int kMaxImportDepth = 6;
// Ends definitions that refer to each other in a circle, such as a as @b and b as @a, which would
// otherwise recurse without end.
constexpr int kMaxReferenceDepth = 16;

// Returns empty both for a file that cannot be opened and for a spent budget, so callers treat
// either as a sheet that defines nothing.
QByteArray readBounded(const QString& path, qint64& budget)
{
    // Any size is read up to the budget; a FIFO or a device is not read at all.
    QFile file;
    if (budget <= 0 || !platform::openRegularFile(path, std::numeric_limits<qint64>::max(), file))
        return {};
    // A longer file is cut here, not refused: the part that was read is still parsed.
    const QByteArray bytes = file.read(std::min(kMaxFileBytes, budget));
    budget -= bytes.size();
    return bytes;
}

// A theme's own folder, first in search order; none when no folder holds it.
std::optional<QString> themeFolder(const QString& theme, const QStringList& roots)
{
    // A name is a folder name, never a path.
    if (theme.isEmpty() || theme.contains(u'/') || theme == QLatin1String("..") || theme == QLatin1String("."))
        return std::nullopt;
    for (const QString& root : roots) {
        const QString folder = root + u'/' + theme;
        if (QFileInfo(folder).isDir())
            return folder;
    }
    return std::nullopt;
}

// Lists the folders in search order, ~/.themes before the data folders. An empty home is skipped,
// as it would turn into "/.themes" at the file system's root.
QStringList gtkThemeRoots(const ThemeFolders& folders)
{
    QStringList roots;
    if (!folders.home.isEmpty())
        roots.append(folders.home + QStringLiteral("/.themes"));
    for (const QString& data : folders.dataFolders)
        roots.append(data + QStringLiteral("/themes"));
    return roots;
}

// The colour definitions of a style sheet and of the sheets it imports from the theme's own folder,
// the later ones winning as in the cascade.
void collectDefinitions(const QString& path, const QString& themeRoot, int depth, qint64& budget,
                        QHash<QString, QString>& definitions)
{
    if (depth > kMaxImportDepth)
        return;
    const QString sheet = QString::fromUtf8(readBounded(path, budget));
    static const QRegularExpression comment(QStringLiteral("/\\*.*?\\*/"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression statement(QStringLiteral(
        "@import\\s+(?:url\\(\\s*)?[\"']?([^\"')]+)[\"']?\\s*\\)?\\s*;|@define-color\\s+([\\w-]+)\\s+([^;]+);"));
    // Comments go first, so that a definition or import that is commented out is not matched
    // below.
    const QString plain = QString(sheet).remove(comment);
    for (auto match = statement.globalMatch(plain); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        // The pattern's first group is filled by an import alone; a colour definition fills the
        // second with the name and the third with the value, so "@define-color bg_color #263238;"
        // gives "bg_color" and "#263238".
        if (!found.captured(1).isEmpty()) {
            const QString target = found.captured(1).trimmed();
            // Compiled resources and files outside the theme cannot be read here.
            if (target.contains(QLatin1String("://")) && !target.startsWith(QLatin1String("file://")))
                continue;
            const QString local = target.startsWith(QLatin1String("file://")) ? target.mid(7) : target;
            // A relative target counts from the folder of the importing sheet, not from the
            // theme's root. cleanPath folds any ".." before the prefix test below, which compares
            // text only.
            const QString imported =
                QDir::cleanPath(QFileInfo(local).isAbsolute() ? local : QFileInfo(path).absolutePath() + u'/' + local);
            // The added slash keeps a sibling such as "Foo-dark" from passing as part of "Foo".
            // The import is read at its place in the text, so a definition further down replaces
            // an imported one.
            if (imported.startsWith(themeRoot + u'/'))
                collectDefinitions(imported, themeRoot, depth + 1, budget, definitions);
        } else {
            definitions.insert(found.captured(2), found.captured(3).trimmed());
        }
    }
}

// Turns a defined name into a colour. It and parseGtkColor call each other through the lookup:
// with a as "shade(@b, 0.9)" and b as "#808080", resolving a parses the shade, which asks for b
// one level deeper. An unknown name or too long a chain gives none.
std::optional<QColor> resolve(const QHash<QString, QString>& definitions, const QString& name, int depth)
{
    if (depth > kMaxReferenceDepth || !definitions.contains(name))
        return std::nullopt;
    return parseGtkColor(definitions.value(name),
                         [&](const QString& other) { return resolve(definitions, other, depth + 1); });
}

// gtk-2.0's colour scheme: "bg_color:#d6d6d6\nfg_color:..." in a gtk-color-scheme line.
std::optional<QColor> gtk2Background(const QString& folder, qint64& budget)
{
    const QString rc = QString::fromUtf8(readBounded(folder + QStringLiteral("/gtk-2.0/gtkrc"), budget));
    // The scheme is one string whose entries part at "\n" (written out as a backslash and an n).
    static const QRegularExpression scheme(QStringLiteral("(?:^|[\"\\s]|\\\\n)bg_color\\s*:\\s*(#[0-9a-fA-F]{3,12})"));
    const QRegularExpressionMatch found = scheme.match(rc);
    if (!found.hasMatch())
        return std::nullopt;
    // The pattern takes 3 to 12 digits, but not each length is a colour: five digits, for one,
    // give an invalid QColor and so none.
    const QColor color = QColor::fromString(found.captured(1));
    return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
}

bool isDarkBackground(const QColor& color)
{
    return platform::AppearanceSource::fromWindowColor(color) == platform::Appearance::Dark;
}

bool nameSaysDark(const QString& name)
{
    return name.contains(QLatin1String("dark"), Qt::CaseInsensitive);
}

// Splits "a, b, c" at the commas outside parentheses.
QStringList arguments(const QString& text)
{
    // The level counts open parentheses, so "mix(a, b, 0.5), 0.9" gives the two parts "mix(a, b,
    // 0.5)" and "0.9". The last part is added after the loop, so empty text still gives one empty
    // part.
    QStringList parts;
    int level = 0;
    QString current;
    for (const QChar c : text) {
        if (c == u'(')
            ++level;
        else if (c == u')')
            --level;
        if (c == u',' && level == 0) {
            parts.append(current.trimmed());
            current.clear();
        } else {
            current.append(c);
        }
    }
    parts.append(current.trimmed());
    return parts;
}

} // namespace

ThemeFolders ThemeFolders::standard()
{
    return {QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation), QDir::homePath()};
}

std::optional<QColor> parseGtkColor(const QString& text,
                                    const std::function<std::optional<QColor>(const QString&)>& lookup)
{
    const QString value = text.trimmed();
    if (value.startsWith(u'@'))
        return lookup(value.mid(1));
    const qsizetype open = value.indexOf(u'(');
    // A name must stand before the parenthesis. For "rgb(1, 2, 3)", open is 3 and the size 12, so
    // the 7 characters "1, 2, 3" are split.
    if (open > 0 && value.endsWith(u')')) {
        const QString function = value.left(open).trimmed().toLower();
        const QStringList parts = arguments(value.mid(open + 1, value.size() - open - 2));
        auto number = [&](int index) {
            bool ok = false;
            // value() gives an empty string past the end, which fails to convert, so a missing
            // argument and a malformed one both come out as none.
            const double n = parts.value(index).toDouble(&ok);
            return ok ? std::optional<double>(n) : std::nullopt;
        };
        if ((function == QLatin1String("rgb") || function == QLatin1String("rgba")) && parts.size() >= 3) {
            int channels[3];
            for (int i = 0; i < 3; ++i) {
                QString part = parts[i];
                const bool percent = part.endsWith(u'%');
                bool ok = false;
                const double n = (percent ? part.chopped(1) : part).toDouble(&ok);
                if (!ok)
                    return std::nullopt;
                // Adding 0.5 rounds before int() cuts the fraction: 20% gives 51.5 and so 51.
                // Results outside the range are clamped, so 300 becomes 255. A fourth argument,
                // the opacity, is not used.
                channels[i] = std::clamp(int(percent ? n * 2.55 + 0.5 : n + 0.5), 0, 255);
            }
            return QColor(channels[0], channels[1], channels[2]);
        }
        if ((function == QLatin1String("alpha") || function == QLatin1String("shade")
             || function == QLatin1String("lighter") || function == QLatin1String("darker"))
            && !parts.isEmpty()) {
            const std::optional<QColor> base = parseGtkColor(parts[0], lookup);
            if (!base)
                return std::nullopt;
            // alpha() leaves the factor at 1.0, so it gives its base colour and the opacity is
            // dropped. A shade() without a readable factor does the same.
            double factor = 1.0;
            if (function == QLatin1String("shade"))
                factor = number(1).value_or(1.0);
            else if (function == QLatin1String("lighter"))
                factor = 1.3;
            else if (function == QLatin1String("darker"))
                factor = 0.7;
            // GTK's shade scales the lightness (and saturation) of the colour.
            float h = 0, s = 0, l = 0;
            // shade(#808080, 0.5) halves a lightness of about 0.50 to 0.25, a grey near #404040. A
            // grey has no hue and reports -1, which fromHslF accepts.
            base->getHslF(&h, &s, &l);
            return QColor::fromHslF(h, float(std::clamp(s * factor, 0.0, 1.0)),
                                    float(std::clamp(l * factor, 0.0, 1.0)));
        }
        if (function == QLatin1String("mix") && parts.size() == 3) {
            const std::optional<QColor> a = parseGtkColor(parts[0], lookup);
            const std::optional<QColor> b = parseGtkColor(parts[1], lookup);
            const std::optional<double> f = number(2);
            if (!a || !b || !f)
                return std::nullopt;
            // The factor is the share of the second colour: mix(#000000, #ffffff, 0.25) gives a
            // quarter of full brightness in each channel.
            const double t = std::clamp(*f, 0.0, 1.0);
            return QColor::fromRgbF(float(a->redF() * (1 - t) + b->redF() * t),
                                    float(a->greenF() * (1 - t) + b->greenF() * t),
                                    float(a->blueF() * (1 - t) + b->blueF() * t));
        }
        // An unknown function gives none, so the caller can go on to its next source.
        return std::nullopt;
    }
    const QColor color = QColor::fromString(value);
    return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
}

std::optional<QColor> gtkThemeBackground(const QString& theme, const ThemeFolders& folders)
{
    const std::optional<QString> folder = themeFolder(theme, gtkThemeRoots(folders));
    if (!folder)
        return std::nullopt;
    qint64 budget = kMaxThemeBytes;
    QHash<QString, QString> definitions;
    // Cleaned in the same way as the import paths, since collectDefinitions compares the two as
    // text.
    const QString root = QDir::cleanPath(QFileInfo(*folder).absoluteFilePath());
    for (const char* sheet : {"gtk-3.0/gtk.css", "gtk-4.0/gtk.css"}) {
        collectDefinitions(root + u'/' + QLatin1String(sheet), root, 0, budget, definitions);
        // The gtk-4.0 sheet is read just when gtk-3.0 gave no definitions, so the two are not
        // mixed in one table.
        if (!definitions.isEmpty())
            break;
    }
    // The names themes give their window background, most specific first.
    for (const char* name : {"theme_bg_color", "window_bg_color", "bg_color"}) {
        // A name that is defined but cannot be resolved falls through to the next one.
        if (const std::optional<QColor> color = resolve(definitions, QLatin1String(name), 0))
            return color;
    }
    return gtk2Background(root, budget);
}

std::optional<QColor> kdeColorSchemeBackground(const QString& scheme, const ThemeFolders& folders)
{
    if (scheme.isEmpty() || scheme.contains(u'/'))
        return std::nullopt;
    for (const QString& data : folders.dataFolders) {
        const QString path = data + QStringLiteral("/color-schemes/") + scheme + QStringLiteral(".colors");
        if (!QFileInfo::exists(path))
            continue;
        qint64 budget = kMaxFileBytes;
        const QStringList lines = QString::fromUtf8(readBounded(path, budget)).split(u'\n');
        bool inWindow = false;
        for (const QString& raw : lines) {
            const QString line = raw.trimmed();
            if (line.startsWith(u'[')) {
                // Each header line sets this anew, so a BackgroundNormal in another section, even
                // "[Colors:Window][Inactive]", is passed over.
                inWindow = line == QLatin1String("[Colors:Window]");
                continue;
            }
            if (!inWindow || line.section(u'=', 0, 0).trimmed() != QLatin1String("BackgroundNormal"))
                continue;
            const QString value = line.section(u'=', 1).trimmed();
            const QStringList channels = value.split(u',');
            if (channels.size() < 3)
                return std::nullopt;
            // "239,240,241" gives that colour, and further channels are ignored. Text that is no
            // number, or a channel outside 0 to 255, gives none.
            bool ok[3] = {};
            const QColor color(channels[0].trimmed().toInt(&ok[0]), channels[1].trimmed().toInt(&ok[1]),
                               channels[2].trimmed().toInt(&ok[2]));
            return ok[0] && ok[1] && ok[2] && color.isValid() ? std::optional<QColor>(color) : std::nullopt;
        }
        // The first file found is the scheme, as the desktop reads it.
        return std::nullopt;
    }
    return std::nullopt;
}

bool gtkThemeLooksDark(const QString& theme, const ThemeFolders& folders)
{
    // Built into the toolkit, with no folder of their own to read.
    static const QHash<QString, bool> builtIn{{QStringLiteral("Adwaita"), false},
                                              {QStringLiteral("Adwaita-dark"), true},
                                              {QStringLiteral("HighContrast"), false},
                                              {QStringLiteral("HighContrastInverse"), true}};
    // Read before the built-in table, so an installed folder named Adwaita is judged by its own
    // colours.
    if (const std::optional<QColor> background = gtkThemeBackground(theme, folders))
        return isDarkBackground(*background);
    if (const auto known = builtIn.constFind(theme); known != builtIn.cend())
        return *known;
    return nameSaysDark(theme);
}

bool kdeColorSchemeLooksDark(const QString& scheme, const ThemeFolders& folders)
{
    if (const std::optional<QColor> background = kdeColorSchemeBackground(scheme, folders))
        return isDarkBackground(*background);
    return nameSaysDark(scheme);
}

} // namespace tessarine::widgets::desk
