#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::widgets::desk {

// The emojis the user picked lately, newest first, without repeats, at most 50, kept in the
// preferences. Every pick (strip, main view, gallery) records a use here after copying the emoji.
class EmojiManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList recentEmojis READ recentEmojis WRITE setRecentEmojis NOTIFY recentEmojisChanged)

public:
    static inline const QString recentKey = QStringLiteral("tessarine_emoji_recent");
    static constexpr int maxRecentCount = 50;

    // Loads the stored list.
    explicit EmojiManager(platform::UserDefaults& defaults, QObject* parent = nullptr);

    QStringList recentEmojis() const { return m_recentEmojis; }
    // Notifies only when the list differs; writes in every case.
    void setRecentEmojis(const QStringList& emojis);

    // Moves the emoji (spaces and tabs trimmed) to the front and keeps the first 50. Blank text is ignored.
    void useEmoji(const QString& emoji);

    void loadRecents();
    void saveRecents();

signals:
    void recentEmojisChanged();

private:
    platform::UserDefaults& m_defaults;
    QStringList m_recentEmojis;
    // The stored value could not be read; it is copied aside before the first write replaces it.
    bool m_storedValueUnreadable = false;
};

} // namespace tessarine::widgets::desk
