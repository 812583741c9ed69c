#pragma once

#include <QString>

#include <vector>

namespace tessarine::platform {

// Words on screen that name a place, program or setting of the original platform, and what this
// desktop calls them. Every other quoted text is shown as it stands.
struct PlatformWord {
    QString original;
    QString replacement;
};

// The table, in the order it is applied. The "/Volumes" entry's replacement is mountRoot().
const std::vector<PlatformWord>& platformWordTable();

// Where removable volumes appear: /run/media/<user> or /media/<user> when present, else /media.
QString mountRoot();

// `text` with each table word replaced where it stands as a whole word ("Open in Finder" becomes
// "Open in Files"; "Finders" and ".apple" are left alone).
QString platformWords(const QString& text);

} // namespace tessarine::platform
