#pragma once

#include "widgets/agenda/QuickNoteItem.h"

#include "platform/defaults/StoredRecords.h"

#include <QList>
#include <QObject>

namespace tessarine::platform {
class Clock;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::agenda {

// The user's quick notes, newest first, stored in "tessarine_quicknotes". The quick-note views and the
// command palette share it.
class QuickNoteManager : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kKey = "tessarine_quicknotes";
    // addNote keeps at most this many notes, and cuts a note to at most this many characters.
    static constexpr qsizetype kMaxNotes = 50;
    static constexpr qint64 kMaxCharacters = 2000;

    QuickNoteManager(platform::UserDefaults& defaults, settings::WidgetSettingsStore& settings, platform::Clock& clock,
                     QObject* parent = nullptr);
    static QuickNoteManager& shared();

    const QList<QuickNoteItem>& notes() const { return m_notes; }
    // Every assignment saves, also of an equal list, whatever its length; observers hear only of a
    // real change.
    void setNotes(QList<QuickNoteItem> notes);

    // Trims, cuts to "quicknote.maxCharacters" (1...2000) user-perceived characters, puts the note on
    // top and keeps the newest 50. An empty text adds nothing.
    void addNote(const QString& text);
    // Removes every note with that note's id, then saves.
    void deleteNote(const QuickNoteItem& note);

    void load();
    void save();

signals:
    void notesChanged();

private:
    platform::UserDefaults& m_defaults;
    settings::WidgetSettingsStore& m_settings;
    platform::Clock& m_clock;
    platform::UnreadableValueKeeper m_unreadable;
    QList<QuickNoteItem> m_notes;
};

} // namespace tessarine::widgets::agenda
