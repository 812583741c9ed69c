#pragma once

#include <QString>
#include <QStringList>

namespace tessarine::platform {
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::widgets::files {

// The display settings the drop zone and the share zone both keep: how many items the strip item
// shows and whether it is collapsed, read from the preferences at every use.
class ShelfSettings {
public:
    // As stored, without bounds (a Bool counts as 1 or 0), else 3 when nothing readable is stored.
    qint64 maxItems() const;
    // The stored flag, else the negation of the first Bool under an earlier "expanded" key, else false.
    bool collapse() const;
    // Writes the collapse flag from an earlier "expanded" flag once, when none is stored.
    void migrateLegacyCollapse();

    platform::UserDefaults& defaults() const { return m_defaults; }

protected:
    ShelfSettings(platform::UserDefaults& defaults, QString maxItemsKey, QString collapseKey,
                  QStringList legacyExpandedKeys);

private:
    platform::UserDefaults& m_defaults;
    QString m_maxItemsKey;
    QString m_collapseKey;
    QStringList m_legacyExpandedKeys;
};

} // namespace tessarine::widgets::files
