/*
 * Keeps the quick notes in memory and writes the whole list to the user defaults. addNote(),
 * deleteNote() and load() each work on a list of their own and pass it to setNotes(), which
 * replaces m_notes, saves and then signals a real change.
 */
#include "widgets/agenda/QuickNoteManager.h"

#include "widgets/agenda/QuickNoteSettings.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/words/TextUnits.h"
#include "settings/WidgetSettingsStore.h"

#include <algorithm>

namespace tessarine::widgets::agenda {

QuickNoteManager::QuickNoteManager(platform::UserDefaults& defaults, settings::WidgetSettingsStore& settings,
                                   platform::Clock& clock, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_settings(settings)
    , m_clock(clock)
    , m_unreadable(defaults, QString::fromLatin1(kKey))
{
    // Runs in the body, when m_unreadable is already built, since load() may mark it.
    load();
}

QuickNoteManager& QuickNoteManager::shared()
{
    // Made at the first call and never deleted here, so the reference stays valid until the
    // process ends.
    static QuickNoteManager* manager = new QuickNoteManager(
        platform::UserDefaults::shared(), settings::WidgetSettingsStore::shared(), platform::Clock::system());
    return *manager;
}

void QuickNoteManager::setNotes(QList<QuickNoteItem> notes)
{
    // Compared before the move, which overwrites the old list.
    const bool changed = notes != m_notes;
    m_notes = std::move(notes);
    save();
    if (changed)
        emit notesChanged();
}

void QuickNoteManager::addNote(const QString& text)
{
    const qint64 maxCharacters = quickNoteSettings::maxCharacters.get(m_settings);
    const QString trimmed = platform::trimmedWhitespaceAndNewlines(text);
    if (trimmed.isEmpty())
        return;
    // Holds the setting to the allowed range once more: 0 would become 1 and 5000 would become
    // 2000.
    const qint64 limit = std::clamp<qint64>(maxCharacters, 1, kMaxCharacters);
    // The cut is not trimmed again: it may end in a space.
    const QString cut = platform::graphemePrefix(trimmed, limit);
    if (cut.isEmpty())
        return;
    QList<QuickNoteItem> notes = m_notes;
    notes.prepend(QuickNoteItem{QUuid::createUuid(), cut, m_clock.now()});
    setNotes(notes);
    if (notes.size() > kMaxNotes)
        notes.resize(kMaxNotes);
    setNotes(std::move(notes));
}

void QuickNoteManager::deleteNote(const QuickNoteItem& note)
{
    QList<QuickNoteItem> notes = m_notes;
    // Matching by id alone also finds a note whose text differs from the copy passed in.
    notes.removeIf([&](const QuickNoteItem& n) { return n.id == note.id; });
    setNotes(std::move(notes));
}

void QuickNoteManager::load()
{
    const QString key = QString::fromLatin1(kKey);
    if (!m_defaults.contains(key))
        return;
    const std::optional<QByteArray> json = m_defaults.data(key);
    std::optional<QList<QuickNoteItem>> decoded = json ? decodeQuickNotes(*json) : std::nullopt;
    if (!decoded) {
        // Reached when the key holds no data value or the data does not decode. m_notes stays as
        // it was, and the mark is left for save() to act on.
        m_unreadable.markUnreadable();
        return;
    }
    // Newest first; the stable sort keeps notes with equal times in their stored order.
    std::stable_sort(decoded->begin(), decoded->end(),
                     [](const QuickNoteItem& a, const QuickNoteItem& b) { return a.createdAt > b.createdAt; });
    setNotes(std::move(*decoded));
}

void QuickNoteManager::save()
{
    // Must come before setData(), which replaces the old value under the same key.
    m_unreadable.keepAsideBeforeWrite();
    m_defaults.setData(QString::fromLatin1(kKey), encodeQuickNotes(m_notes));
}

} // namespace tessarine::widgets::agenda

#include "moc_QuickNoteManager.cpp"
