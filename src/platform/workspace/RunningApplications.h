#pragma once

#include "platform/workspace/DesktopEntry.h"
#include "platform/workspace/ProcessFactsReader.h"
#include "platform/x11/WindowSystem.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

namespace tessarine::platform {

class DesktopEntryIndex;
class LockedEntryIndex;

// A program with windows on the desktop: one process (or, for windows that name no process, one
// window), and the application entry it was positively matched to, if any.
struct RunningApplication {
    qint64 pid = 0;        // 0 when its windows name no process
    quint64 startTime = 0; // with the pid, names the process (0 when unknown)
    std::optional<DesktopEntry> entry;
    // With no entry matched: the entries whose Exec program this process runs, when several share it
    // (an editor and its settings entry). A caller that configured one of them takes the program as
    // that one; nothing else is assumed of them.
    QList<DesktopEntry> candidates;
    QList<WindowId> windows; // in the order the window manager lists them
    QString wmClass;
    QString wmInstance;
    QString applicationId; // what the toolkit names the window's application, if anything

    // The entry's id, or none for a program no entry matched.
    std::optional<QString> desktopId() const { return entry ? std::optional<QString>(entry->id) : std::nullopt; }
    // The entry's file (the "bundle URL" of the program), or none.
    std::optional<QString> desktopFilePath() const
    {
        return entry ? std::optional<QString>(entry->filePath) : std::nullopt;
    }
    // The entry's name, else the window class.
    QString localizedName() const { return entry ? entry->displayName() : wmClass; }
    // Whether this is the application of the entry with this id or file: its own entry, else (with no
    // entry) one of its candidates.
    bool isApplication(const std::optional<QString>& desktopId, const QString& desktopFilePath) const;

    bool operator==(const RunningApplication&) const = default;
};

// Which programs have windows, and which application each one is. Windows come from the window
// system's client list; a process is tied to an entry only on positive evidence, in this order, as the
// desktops' own docks and task bars do:
// 1. its environment names the entry a launcher started it from (GIO_LAUNCHED_DESKTOP_FILE) and says
//    it is the very process started (GIO_LAUNCHED_DESKTOP_FILE_PID), so programs started from inside
//    that application do not count as it;
// 2. the one entry whose StartupWMClass is its window class;
// 3. the application id its toolkit gives the window (_GTK_APPLICATION_ID);
// 4. its window class as an entry's id, or as the last part of one ("mousepad", "org.xfce.mousepad");
// 5. its executable as the one entry's TryExec or Exec program; when several entries share that
//    program, they become its candidates and none its entry.
// A program matching nothing is listed without an entry. Matching reads the process's files in /proc,
// the entry it was launched from and the applications folders, any of which may be slow or hung: it
// runs on a worker, once per process (by pid and start time). A program seen for the first time is
// listed at once as an unknown one, and changed() tells when its answer came; an answer for a process
// that ended meanwhile is dropped. The window system keeps its list until a window comes or goes, so
// a refresh with nothing new asks the X server nothing.
class RunningApplicationTracker : public QObject {
    Q_OBJECT
public:
    RunningApplicationTracker(WindowSystem& windows, std::shared_ptr<LockedEntryIndex> index,
                              ProcessFactsReader processes = ProcessFactsReader(), QObject* parent = nullptr);

    // Whether windows can be seen at all (no window manager or a Wayland session: no).
    bool isAvailable() const;
    // The programs with windows now, as far as they are matched yet.
    QList<RunningApplication> applications();
    // The program owning a window, matched the same way from that window alone (its windows are that
    // one); none for window 0 or an unknown window.
    std::optional<RunningApplication> applicationOfWindow(WindowId window);
    // Whether a worker is still matching programs asked about.
    bool isBusy() const { return m_asking || !m_questions.isEmpty(); }
    // What tells a process's facts; it reads files, so only on a worker.
    const ProcessFactsReader& processes() const { return m_processes; }

signals:
    // A program's window appeared or went away, or a program was matched to its application.
    void changed();

private:
    // What is asked of a worker about one program, and what it answers.
    struct Question {
        qint64 key = 0;
        qint64 pid = 0;
        // A window of the process when it was asked about: while that window is still listed for
        // the pid, the process is the same one (a window never outlives its program).
        WindowId window = 0;
        QString wmClass;
        QString wmInstance;
        QString applicationId;
    };
    struct Match {
        Question asked;
        quint64 startTime = 0;
        quint64 revision = 0;
        std::optional<DesktopEntry> entry;
        QList<DesktopEntry> candidates;
    };
    struct Answers {
        quint64 revision = 0;
        QList<std::pair<qint64, Match>> matches;
    };
    static qint64 keyOf(const RunningApplication& app);
    static Match matchOnWorker(DesktopEntryIndex& index, const ProcessFactsReader& processes, const Question& question);
    // Fills in what is known of a program, and asks a worker about it when nothing or an outdated
    // answer is known.
    void matchProcess(RunningApplication& app);
    // Sends the questions gathered so far, unless a worker is still at the last ones.
    void ask();
    void answered(const Answers& answers);

    static constexpr qsizetype kMostRememberedProcesses = 256;

    WindowSystem& m_windows;
    std::shared_ptr<LockedEntryIndex> m_index;
    ProcessFactsReader m_processes;
    QHash<qint64, Match> m_matches;
    // The index's revision of the last answers: an answer from an older one is asked again.
    quint64 m_revision = 0;
    QHash<qint64, Question> m_questions;
    // The programs listed last, so an answer for one gone meanwhile is dropped.
    QSet<qint64> m_listed;
    bool m_asking = false;
    bool m_askAgain = false;
};

} // namespace tessarine::platform
