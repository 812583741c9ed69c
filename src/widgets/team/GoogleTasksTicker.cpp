/*
 * Steps the tasks text through completed, clearing and typing back to idle, with the waits between
 * steps run by the injected scheduler. The manager is asked to complete the task once, at the
 * start, and the animation does not wait for the outcome. Scheduled steps carry their run number
 * and stop when m_counter no longer matches it. Text is cut by graphemes, so a combined character
 * is not split.
 */
#include "widgets/team/GoogleTasksTicker.h"

#include "platform/words/TextUnits.h"
#include "widgets/team/GoogleWorkspaceManager.h"
#include "widgets/team/GoogleWorkspaceRecords.h"

namespace tessarine::widgets::team {

GoogleTasksTicker::GoogleTasksTicker(GoogleWorkspaceManager& manager, std::function<QString()> stripText,
                                     platform::DelayScheduler scheduler, QObject* parent)
    : QObject(parent), m_manager(manager), m_stripText(std::move(stripText)), m_scheduler(std::move(scheduler))
{
}

bool GoogleTasksTicker::isShowingCompletion() const
{
    return m_phase.kind == Phase::Kind::completed || m_phase.kind == Phase::Kind::clearing;
}

QString GoogleTasksTicker::displayText() const
{
    switch (m_phase.kind) {
    case Phase::Kind::completed:
        return m_phase.text;
    case Phase::Kind::clearing:
        return platform::graphemePrefix(m_phase.text, m_clearingIndex);
    case Phase::Kind::typing:
        return platform::graphemePrefix(m_phase.text, m_phase.count);
    case Phase::Kind::idle:
        break;
    }
    return m_stripText();
}

void GoogleTasksTicker::setPhase(Phase phase)
{
    m_phase = std::move(phase);
    emit changed();
}

void GoogleTasksTicker::completeFirstTask()
{
    if (m_phase.kind != Phase::Kind::idle || m_manager.tasks().isEmpty())
        return;
    // A copy, so the title is still at hand after completeTask(), whatever that does to the list.
    const GoogleWorkspaceTaskItem first = m_manager.tasks().first();
    if (m_manager.completingTaskIds().contains(first.id))
        return;
    m_manager.completeTask(first);
    const int run = ++m_counter;
    const QString title = googleShortenedTitle(first.title);
    setPhase({Phase::Kind::completed, title, 0});
    m_scheduler(std::chrono::seconds(1), this, [this, run, title] { afterPause(run, title); });
}

void GoogleTasksTicker::afterPause(int run, QString title)
{
    if (run != m_counter)
        return;
    // Set before the phase changes, because listeners of changed() may read displayText() at once.
    // A title of 3 graphemes then shows 3, 2, 1, 0 of them and is gone after 90 ms.
    m_clearingIndex = platform::graphemeCount(title);
    setPhase({Phase::Kind::clearing, title, 0});
    clearStep(run, title, m_clearingIndex);
}

void GoogleTasksTicker::clearStep(int run, QString title, qsizetype remaining)
{
    if (run != m_counter)
        return;
    if (remaining <= 0)
        return startTyping(run);
    m_scheduler(std::chrono::milliseconds(30), this, [this, run, title, remaining] {
        if (run != m_counter)
            return;
        --m_clearingIndex;
        emit changed();
        clearStep(run, title, remaining - 1);
    });
}

void GoogleTasksTicker::startTyping(int run)
{
    if (run != m_counter)
        return;
    // Read once: a refresh during the typing does not alter the text being typed, and idle then
    // shows the current one.
    const QString text = m_stripText();
    setPhase({Phase::Kind::typing, text, 0});
    typeStep(run, text, 0);
}

void GoogleTasksTicker::typeStep(int run, QString text, qsizetype shown)
{
    if (run != m_counter)
        return;
    // An empty text ends here on the first call, since 0 >= 0.
    if (shown >= platform::graphemeCount(text)) {
        setPhase({});
        return;
    }
    m_scheduler(std::chrono::milliseconds(40), this, [this, run, text, shown] {
        if (run != m_counter)
            return;
        setPhase({Phase::Kind::typing, text, shown + 1});
        typeStep(run, text, shown + 1);
    });
}

} // namespace tessarine::widgets::team

#include "moc_GoogleTasksTicker.cpp"
