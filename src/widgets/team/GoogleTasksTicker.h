#pragma once

#include "platform/clock/Clock.h"

#include <QObject>
#include <QString>

#include <functional>

namespace tessarine::widgets::team {

class GoogleWorkspaceManager;

// The tasks text's animation after a click completes the first task: the title stays a second, struck
// through with a check mark, erases itself character by character, then the next text types itself in.
class GoogleTasksTicker : public QObject {
    Q_OBJECT
public:
    struct Phase {
        enum class Kind { completed, clearing, typing, idle };
        Kind kind = Kind::idle;
        QString text;
        qsizetype count = 0;
        friend bool operator==(const Phase&, const Phase&) = default;
    };

    GoogleTasksTicker(GoogleWorkspaceManager& manager, std::function<QString()> stripText,
                      platform::DelayScheduler scheduler, QObject* parent = nullptr);

    const Phase& phase() const { return m_phase; }
    qsizetype clearingIndex() const { return m_clearingIndex; }
    int completionCounter() const { return m_counter; }
    bool isShowingCompletion() const;
    QString displayText() const;

    // The text's click: completes the first task and plays the animation, unless one already plays,
    // there is no task, or the first one is already being completed.
    void completeFirstTask();

signals:
    void changed();

private:
    void setPhase(Phase phase);
    void afterPause(int run, QString title);
    void clearStep(int run, QString title, qsizetype remaining);
    void startTyping(int run);
    void typeStep(int run, QString text, qsizetype shown);

    GoogleWorkspaceManager& m_manager;
    std::function<QString()> m_stripText;
    platform::DelayScheduler m_scheduler;
    Phase m_phase;
    qsizetype m_clearingIndex = 0;
    int m_counter = 0;
};

} // namespace tessarine::widgets::team
