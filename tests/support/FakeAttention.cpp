#include "support/FakeAttention.h"

namespace tessarine::testing {

bool FakeSoundPlayer::play(const QString& name)
{
    requests.append(name);
    if (!available.contains(name))
        return false;
    if (!m_playing.contains(name)) {
        m_playing.insert(name);
        started.append(name);
    }
    return true;
}

void FakeSoundPlayer::stop(const QString& name)
{
    stops.append(name);
    if (m_playing.remove(name))
        emit finished(name, Outcome::stopped);
}

void FakeSoundPlayer::finish(const QString& name)
{
    if (m_playing.remove(name))
        emit finished(name, Outcome::played);
}

int FakeAlertPresenter::runModal(const platform::Alert& alert)
{
    shown.append(alert);
    if (whileShown)
        whileShown(alert);
    return answers.isEmpty() ? 0 : answers.takeFirst();
}

} // namespace tessarine::testing
