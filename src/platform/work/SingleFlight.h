#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tessarine::platform {

// Keeps one run of a refresh in flight. A request made while a run is going joins it when it was made
// with the same inputs: the caller hears when that run ends, and no second set of requests goes out.
// A request with other inputs (a credential that changed), or one that must see a change made after
// the running one began (a message just posted), supersedes it: a new run starts, the old one's
// results are to be dropped, and everyone who waited on the old one hears when the new one ends.
class SingleFlight {
public:
    using Done = std::function<void()>;
    enum class Join { sameInputs, never };

    // A digest of what a run depends on; credentials among them are not kept as they are.
    static QByteArray inputsOf(const QStringList& parts);

    // The id of the run the caller must start now, or none when the request joined the running one.
    std::optional<quint64> request(const QByteArray& inputs, Done done, Join join = Join::sameInputs);
    // False once the run was superseded or has finished: its results must not be published.
    bool isCurrent(quint64 run) const { return m_running && run == m_current; }
    bool isRunning() const { return m_running; }
    // Ends the run and tells everyone waiting on it; does nothing for a run that was superseded.
    void finish(quint64 run);

private:
    quint64 m_current = 0;
    bool m_running = false;
    QByteArray m_inputs;
    QList<Done> m_waiting;
};

} // namespace tessarine::platform
