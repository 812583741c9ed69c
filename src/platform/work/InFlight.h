#pragma once

#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace tessarine::platform {

// The run under way of each action a model offers that sends, posts, commits, pushes, launches or
// deletes something. A second request for an action while its run is under way is refused where it is
// made, in the model, so a key pressed twice on a slow network posts once whatever the view shows.
// An action may be one per model ("send") or one per item (an issue's key).
class InFlight {
public:
    // A run's hold on its action. The action is free again once end() is called on any copy, or the
    // last copy is gone (a run whose reply never comes frees it when its callbacks are dropped).
    class Run {
    public:
        ~Run();
        void end();

    private:
        friend class InFlight;
        struct State;
        Run(std::weak_ptr<State> state, QString action);
        std::weak_ptr<State> m_state;
        QString m_action;
        bool m_ended = false;
    };
    using Hold = std::shared_ptr<Run>;

    // `changed` hears each start and each end of a run (a view shows "Sending…" from it).
    explicit InFlight(std::function<void()> changed = {});
    ~InFlight();
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

    // Starts the run of `action`; none when it is under way already: the request is refused.
    Hold begin(const QString& action);
    bool isRunning(const QString& action) const;
    bool isAnyRunning() const;

private:
    std::shared_ptr<Run::State> m_state;
};

} // namespace tessarine::platform
