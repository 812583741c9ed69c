#include "platform/location/LocationManager.h"

#include "platform/log/LogCategories.h"
#include "platform/paths/AppPaths.h"
#include "platform/work/BackgroundLoad.h"

#include <QCoreApplication>
#include <QDir>
#include <QGeoPositionInfoSource>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>

#include <mutex>
#include <utility>

namespace tessarine::platform {

namespace {

// Maps the position plug-in that provides `pluginName`, and has the toolkit read every position
// plug-in's description, so that making the source afterwards finds both done. The plug-in's object is
// still made on the thread that makes the source: the source lives there.
void mapPositionPlugin(const QString& pluginName)
{
    // The toolkit's list of position plug-ins is read once and without a lock of its own.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (!QGeoPositionInfoSource::availableSources().contains(pluginName))
        return;
    for (const QString& folder : QCoreApplication::libraryPaths()) {
        const QDir dir(folder + QStringLiteral("/position"));
        for (const QString& file : dir.entryList(QDir::Files)) {
            QPluginLoader loader(dir.filePath(file));
            const QJsonObject meta = loader.metaData().value(QStringLiteral("MetaData")).toObject();
            if (meta.value(QStringLiteral("Provider")).toString() == pluginName
                || meta.value(QStringLiteral("Keys")).toArray().contains(pluginName)) {
                // Stays mapped: the toolkit's own loader takes it from memory.
                loader.load();
                return;
            }
        }
    }
}

BackgroundLoad& positionPluginLoad(const QString& pluginName)
{
    // One per plug-in, made once per process and kept, like the plug-ins themselves.
    static QHash<QString, BackgroundLoad*> loads;
    BackgroundLoad*& load = loads[pluginName];
    if (!load)
        load = new BackgroundLoad([pluginName] { mapPositionPlugin(pluginName); });
    return *load;
}

} // namespace

PositioningLocationManager::PositioningLocationManager(QString pluginName, QVariantMap parameters, QObject* parent)
    : LocationManager(parent), m_creating(true)
{
    if (pluginName.isEmpty()) {
        pluginName = QStringLiteral("geoclue2");
        if (!parameters.contains(QStringLiteral("desktopId")))
            parameters.insert(QStringLiteral("desktopId"), AppPaths::appId());
    }
    // Until the plug-in is in memory the status stays "not determined" and a request is kept for then.
    positionPluginLoad(pluginName).whenDone(this, [this, pluginName, parameters] {
        m_creating = false;
        QGeoPositionInfoSource* source = QGeoPositionInfoSource::createSource(pluginName, parameters, nullptr);
        if (!source)
            qCInfo(lcLocation) << "No location source" << pluginName << "; the default place is used";
        // A desktop barely moves: the location service need not wake up often. Other sources (a replayed
        // log) keep their own pace.
        if (source && pluginName == QLatin1String("geoclue2"))
            source->setUpdateInterval(kUpdateIntervalMs);
        adopt(source);
        if (!source)
            emit authorizationStatusChanged();
        else if (std::exchange(m_requested, false))
            requestWhenInUseAuthorization();
    });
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
    if (m_creating) {
        m_requested = true;
        return;
    }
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
