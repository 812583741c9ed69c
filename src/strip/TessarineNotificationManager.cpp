#include "strip/TessarineNotificationManager.h"

#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessarine::strip {

TessarineNotificationManager::TessarineNotificationManager(QObject* parent)
    : QObject(parent), m_clearTimer(new QTimer(this))
{
    m_clearTimer->setSingleShot(true);
    m_clearTimer->setTimerType(Qt::PreciseTimer);
    connect(m_clearTimer, &QTimer::timeout, this, [this] { setMessage(std::nullopt, std::nullopt); });
}

TessarineNotificationManager::~TessarineNotificationManager() = default;

TessarineNotificationManager& TessarineNotificationManager::shared()
{
    static auto* instance = new TessarineNotificationManager();
    return *instance;
}

bool TessarineNotificationManager::isClearPending() const
{
    return m_clearTimer->isActive();
}

void TessarineNotificationManager::show(const QString& message, const std::optional<QString>& sourceWidgetId,
                                        double seconds)
{
    setMessage(message, sourceWidgetId);
    // Restarting the one timer is the cancellation of the earlier message's clearing. QTimer takes an
    // int of milliseconds, so durations past about 24 days (or not a number) are held at that bound.
    double ms = std::isnan(seconds) ? 0.0 : std::ceil(seconds * 1000.0);
    ms = std::clamp(ms, 0.0, static_cast<double>(std::numeric_limits<int>::max()));
    m_clearTimer->start(static_cast<int>(ms));
}

void TessarineNotificationManager::setMessage(const std::optional<QString>& message,
                                              const std::optional<QString>& sourceWidgetId)
{
    if (m_message != message) {
        m_message = message;
        emit messageChanged();
    }
    if (m_sourceWidgetId != sourceWidgetId) {
        m_sourceWidgetId = sourceWidgetId;
        emit sourceWidgetIdChanged();
    }
}

} // namespace tessarine::strip

#include "moc_TessarineNotificationManager.cpp"
