#pragma once

#include "platform/work/WorkerPool.h"
#include "strip/ImageHelpers.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace tessarine::strip {

// Who asks: a view that shows its stand-in until the answer is in, or work that asks ahead of any
// view so that the answer is there before one shows it.
enum class CacheAsk { toShow, ahead };
enum class CacheState { loading, ready, failed };

// How much a cache keeps, how soon a kept answer is looked at again, and how many of its jobs run at
// once (the rest wait their turn, so a burst of asks cannot take every worker of the pool).
struct WorkerCacheBounds {
    qint64 keptCost = 0;
    qsizetype keptEntries = 0;
    std::chrono::milliseconds recheckAfter{2000};
    int parallel = 1;
};

// Answers about outside files, kept by key and each worked out on the program's workers, so the GUI
// thread only looks up what is known. A first ask starts the job and answers "loading"; an answer
// asked again after recheckAfter is checked again on a worker (one stat when the job keeps a stamp) and
// replaced only when it changed. A view that was answered "loading", or that shows an answer that then
// changed, hears of it through `announce`, once per turn of the event loop however many came in it;
// `landed` hears of every job that ended, with its key and the answer known then.
template <typename Value>
class WorkerCache {
public:
    struct Known {
        CacheState state = CacheState::loading;
        Value value{};
        // What the answer was worked out from, for the next check to compare.
        PictureStamp stamp;
        QString file;
        QElapsedTimer checked;
        bool working = false;
        quint64 lastUse = 0;
        bool shownWaiting = false;
    };
    struct Outcome {
        bool unchanged = false;
        std::optional<Value> value;
        PictureStamp stamp;
        QString file;
    };
    struct Answer {
        CacheState state = CacheState::loading;
        Value value{};
    };
    using Work = std::function<Outcome()>;
    // The job that works the answer out, given what is known of it (none at a first ask). An empty job
    // at a later ask means the known answer cannot change.
    using MakeWork = std::function<Work(const Known* known)>;

    WorkerCache(QObject* owner, WorkerCacheBounds bounds, std::function<qint64(const Value&)> cost,
                std::function<void()> announce,
                std::function<void(const QString& key, const Answer& answer)> landed = {})
        : m_owner(owner)
        , m_bounds(bounds)
        , m_cost(std::move(cost))
        , m_announce(std::move(announce))
        , m_landed(std::move(landed))
    {
    }

    static Outcome unchangedOutcome()
    {
        Outcome outcome;
        outcome.unchanged = true;
        return outcome;
    }

    Answer lookUp(const QString& key, CacheAsk ask, const MakeWork& work)
    {
        auto found = m_entries.find(key);
        if (found == m_entries.end()) {
            Known entry;
            entry.working = true;
            entry.lastUse = ++m_uses;
            entry.shownWaiting = ask == CacheAsk::toShow;
            m_entries.insert(key, entry);
            start(key, work(nullptr));
            keepWithinBounds();
            return {CacheState::loading, {}};
        }
        found->lastUse = ++m_uses;
        if (found->state == CacheState::loading && ask == CacheAsk::toShow)
            found->shownWaiting = true;
        if (!found->working && found->checked.isValid() && found->checked.elapsed() >= m_bounds.recheckAfter.count()) {
            if (Work again = work(&*found)) {
                found->working = true;
                start(key, std::move(again));
            }
        }
        return {found->state, found->value};
    }

    // Drops every answer whose key `matches`; a result on its way for one finds no entry and is
    // dropped. True when any went.
    bool forgetIf(const std::function<bool(const QString& key)>& matches)
    {
        bool forgot = false;
        for (auto it = m_entries.begin(); it != m_entries.end();) {
            if (matches(it.key())) {
                m_keptCost -= m_cost(it->value);
                it = m_entries.erase(it);
                forgot = true;
            } else {
                ++it;
            }
        }
        return forgot;
    }

    bool isBusy() const { return m_running > 0 || !m_waiting.empty() || m_announcing; }

private:
    void start(const QString& key, Work work)
    {
        m_waiting.push_back([this, key, work = std::move(work)] {
            ++m_running;
            platform::runInBackground(m_owner, work, [this, key](const Outcome& outcome) {
                --m_running;
                finish(key, outcome);
                startWaiting();
            });
        });
        startWaiting();
    }

    void startWaiting()
    {
        while (m_running < m_bounds.parallel && !m_waiting.empty()) {
            std::function<void()> next = std::move(m_waiting.front());
            m_waiting.pop_front();
            next();
        }
    }

    void finish(const QString& key, const Outcome& outcome)
    {
        auto found = m_entries.find(key);
        if (found == m_entries.end())
            return;
        found->working = false;
        found->checked.start();
        const Answer answer{found->state, found->value};
        if (outcome.unchanged) {
            if (m_landed)
                m_landed(key, answer);
            return;
        }
        // Views show this answer, or their stand-in for it: they are redrawn. A first answer nobody drew
        // a stand-in for changes nothing on screen.
        const bool shown = found->shownWaiting || found->state != CacheState::loading;
        found->shownWaiting = false;
        m_keptCost -= m_cost(found->value);
        found->stamp = outcome.stamp;
        found->file = outcome.file;
        found->state = outcome.value ? CacheState::ready : CacheState::failed;
        found->value = outcome.value.value_or(Value{});
        m_keptCost += m_cost(found->value);
        const Answer landed{found->state, found->value};
        // May drop this very answer; `found` is not used after it.
        keepWithinBounds();
        if (shown && !m_announcing) {
            m_announcing = true;
            QMetaObject::invokeMethod(
                m_owner,
                [this] {
                    m_announcing = false;
                    m_announce();
                },
                Qt::QueuedConnection);
        }
        if (m_landed)
            m_landed(key, landed);
    }

    void keepWithinBounds()
    {
        while (m_keptCost > m_bounds.keptCost || m_entries.size() > m_bounds.keptEntries) {
            // The answer asked for longest ago goes; one being worked out stays, its result is on the way.
            auto oldest = m_entries.end();
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
                if (!it->working && (oldest == m_entries.end() || it->lastUse < oldest->lastUse))
                    oldest = it;
            }
            if (oldest == m_entries.end())
                return;
            m_keptCost -= m_cost(oldest->value);
            m_entries.erase(oldest);
        }
    }

    QObject* m_owner;
    WorkerCacheBounds m_bounds;
    std::function<qint64(const Value&)> m_cost;
    std::function<void()> m_announce;
    std::function<void(const QString&, const Answer&)> m_landed;
    QHash<QString, Known> m_entries;
    std::deque<std::function<void()>> m_waiting;
    int m_running = 0;
    quint64 m_uses = 0;
    qint64 m_keptCost = 0;
    bool m_announcing = false;
};

} // namespace tessarine::strip
