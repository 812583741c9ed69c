#include "platform/location/LocationManager.h"

#include "platform/log/LogCategories.h"
#include "platform/paths/AppPaths.h"

#include <QGeoPositionInfoSource>

namespace tessarine::platform {

PositioningLocationManager::PositioningLocationManager(QString pluginName, QVariantMap parameters, QObject* parent)
    : LocationManager(parent)
{
    if (pluginName.isEmpty()) {
        pluginName = QStringLiteral("geoclue2");
        if (!parameters.contains(QStringLiteral("desktopId")))
            parameters.insert(QStringLiteral("desktopId"), AppPaths::appId());
    }
    QGeoPositionInfoSource* source = QGeoPositionInfoSource::createSource(pluginName, parameters, nullptr);
    if (!source)
        qCInfo(lcLocation) << "No location source" << pluginName << "; the default place is used";
    // A desktop barely moves: the location service need not wake up often. Other sources (a replayed
    // log) keep their own pace.
    if (source && pluginName == QLatin1String("geoclue2"))
        source->setUpdateInterval(kUpdateIntervalMs);
    adopt(source);
}

PositioningLocationManager::PositioningLocationManager(QGeoPositionInfoSource* source, QObject* parent)
    : LocationManager(parent)
{
    adopt(source);
}

void PositioningLocationManager::adopt(QGeoPositionInfoSource* source)
{
    m_source = source;
    if (!m_source) {
        m_status = LocationAuthorizationStatus::restricted;
        return;
    }
    m_source->setParent(this);
    connect(m_source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo& info) {
        if (!info.isValid() || !info.coordinate().isValid())
            return;
        const Coordinate coordinate{info.coordinate().latitude(), info.coordinate().longitude()};
        setStatus(LocationAuthorizationStatus::authorizedWhenInUse);
        if (m_location != coordinate) {
            m_location = coordinate;
            emit locationChanged();
        }
    });
    connect(m_source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) {
        switch (error) {
        case QGeoPositionInfoSource::AccessError:
            qCInfo(lcLocation) << "Location access refused";
            setStatus(LocationAuthorizationStatus::denied);
            m_started = false;
            break;
        case QGeoPositionInfoSource::ClosedError:
            // The service went away; ask again on the next request.
            m_started = false;
            break;
        case QGeoPositionInfoSource::UpdateTimeoutError:
        case QGeoPositionInfoSource::UnknownSourceError:
        case QGeoPositionInfoSource::NoError:
            break;
        }
    });
}

PositioningLocationManager::~PositioningLocationManager() = default;

void PositioningLocationManager::requestWhenInUseAuthorization()
{
    if (!m_source || m_started)
        return;
    m_started = true;
    m_source->startUpdates();
}

void PositioningLocationManager::setStatus(LocationAuthorizationStatus status)
{
    if (m_status == status)
        return;
    m_status = status;
    emit authorizationStatusChanged();
}

} // namespace tessarine::platform

#include "moc_LocationManager.cpp"
