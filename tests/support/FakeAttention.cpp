/*
 * Stands in for sounds and modal alerts, noting each request and ending it when the test or the
 * code says so. For alerts, show() puts an Entry on the waiting list and hands back a handle bound
 * to it; a scripted answer, a call to answer() or the handle's destruction can end the wait, and
 * the entry's done flag makes later attempts do nothing.
 */
#include "support/FakeAttention.h"

#include <QPointer>
#include <QTimer>

namespace tessarine::testing {

bool FakeSoundPlayer::play(const QString& name)
{
    requests.append(name);
    if (!available.contains(name))
        return false;
    // A sound still playing is not started again but the call still succeeds: two plays of
    // "complete" in a row leave two requests, one started entry, and true both times.
    if (!m_playing.contains(name)) {
        m_playing.insert(name);
        started.append(name);
    }
    return true;
}

void FakeSoundPlayer::stop(const QString& name)
{
    stops.append(name);
    // The name leaves the set before the signal goes out, so a slot that calls play() at once
    // starts the sound anew. A sound that isn't playing gives no signal, though the stop is
    // recorded.
    if (m_playing.remove(name))
        emit finished(name, Outcome::stopped);
}

void FakeSoundPlayer::finish(const QString& name)
{
    if (m_playing.remove(name))
        emit finished(name, Outcome::played);
}

struct FakeAlertPresenter::Entry {
    platform::AlertAnswer onAnswer;
    bool done = false;
};

namespace {

class FakeShownAlert final : public platform::ShownAlert {
public:
    FakeShownAlert(std::function<void()> withdraw, std::function<void()> bringForward)
        : m_withdraw(std::move(withdraw)), m_bringForward(std::move(bringForward))
    {
    }
    ~FakeShownAlert() override { m_withdraw(); }
    void bringForward() override { m_bringForward(); }

private:
    std::function<void()> m_withdraw;
    std::function<void()> m_bringForward;
};

} // namespace

FakeAlertPresenter::FakeAlertPresenter() = default;
FakeAlertPresenter::~FakeAlertPresenter() = default;

std::unique_ptr<platform::ShownAlert> FakeAlertPresenter::show(const platform::Alert& alert,
                                                               platform::AlertAnswer onAnswer)
{
    shown.append(alert);
    auto entry = std::make_shared<Entry>();
    entry->onAnswer = std::move(onAnswer);
    m_waiting.append(entry);
    if (!answers.isEmpty()) {
        // The scripted button is taken now, not when the timer fires, so an alert withdrawn before
        // the next turn still uses up its answer.
        QTimer::singleShot(0, &m_context, [this, weak = std::weak_ptr(entry), button = answers.takeFirst()] {
            if (const auto entry = weak.lock())
                give(entry, button);
        });
    }
    // The handle may outlive the presenter; this pointer turns null with m_context, so both
    // lambdas check it before they touch the presenter.
    QPointer<QObject> alive(&m_context);
    return std::make_unique<FakeShownAlert>(
        [this, alive, entry] {
            if (!alive || entry->done)
                return;
            entry->done = true;
            entry->onAnswer = nullptr;
            m_waiting.removeOne(entry);
            ++withdrawn;
        },
        [this, alive, entry] {
            if (alive && !entry->done)
                ++broughtForward;
        });
}

void FakeAlertPresenter::give(const std::shared_ptr<Entry>& entry, int button)
{
    if (entry->done)
        return;
    entry->done = true;
    m_waiting.removeOne(entry);
    if (auto answer = std::exchange(entry->onAnswer, nullptr))
        answer(button);
}

bool FakeAlertPresenter::answer(int button)
{
    if (m_waiting.isEmpty())
        return false;
    give(m_waiting.first(), button);
    return true;
}

int FakeAlertPresenter::waiting() const
{
    return int(m_waiting.size());
}

} // namespace tessarine::testing

#include "moc_FakeAttention.cpp"
