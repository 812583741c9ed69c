#include "platform/work/SingleFlight.h"

#include <QCryptographicHash>

#include <utility>

namespace tessarine::platform {

QByteArray SingleFlight::inputsOf(const QStringList& parts)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const QString& part : parts) {
        // Each part's length first, so ("ab", "c") and ("a", "bc") differ.
        const QByteArray bytes = part.toUtf8();
        hash.addData(QByteArray::number(bytes.size()) + ':');
        hash.addData(bytes);
    }
    return hash.result();
}

std::optional<quint64> SingleFlight::request(const QByteArray& inputs, Done done, Join join)
{
    if (m_running && join == Join::sameInputs && inputs == m_inputs) {
        m_waiting.append(std::move(done));
        return std::nullopt;
    }
    m_running = true;
    m_inputs = inputs;
    m_waiting.append(std::move(done));
    return ++m_current;
}

void SingleFlight::finish(quint64 run)
{
    if (!isCurrent(run))
        return;
    m_running = false;
    m_inputs.clear();
    // A waiter may start the next run at once; it must find this one over.
    const QList<Done> waiting = std::exchange(m_waiting, {});
    for (const Done& done : waiting) {
        if (done)
            done();
    }
}

} // namespace tessarine::platform
