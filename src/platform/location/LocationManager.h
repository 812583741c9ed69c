#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <optional>

class QGeoPositionInfoSource;

namespace tessarine::platform {

// Whether the program may know where the machine is, with the raw values callers may rely on.
enum class LocationAuthorizationStatus {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorizedAlways = 3,
    authorizedWhenInUse = 4,
};

struct Coordinate {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const Coordinate&) const = default;
};

// The machine's location as far as the system knows it. Nothing is asked of the system until
// `requestWhenInUseAuthorization` is called; after that the status and the last known location
// follow what the location service answers.
class LocationManager : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual LocationAuthorizationStatus authorizationStatus() const = 0;
    // The last location the service reported; none before the first one.
    virtual std::optional<Coordinate> location() const = 0;
    // Starts asking the location service; the answer comes later (see `authorizationStatus`).
    virtual void requestWhenInUseAuthorization() = 0;

signals:
    void authorizationStatusChanged();
    void locationChanged();
};

// Qt Positioning. The desktop plugin is GeoClue2, which asks the desktop's location agent: the status
// is "not determined" until the service answers, "denied" when it refuses access, and "authorised"
// once a position arrives. Without a plugin (no location service installed) the status is
// "restricted": nothing can be asked. The plugin is mapped on a worker first; until the source is made
// the status is "not determined" and a request waits for it.
class PositioningLocationManager final : public LocationManager {
    Q_OBJECT
public:
    // An empty plugin name takes the desktop's GeoClue2 with this program's desktop id.
    explicit PositioningLocationManager(QString pluginName = {}, QVariantMap parameters = {},
                                        QObject* parent = nullptr);
    // Over a source of the caller's (null: none), which the manager takes over.
    explicit PositioningLocationManager(QGeoPositionInfoSource* source, QObject* parent = nullptr);
    ~PositioningLocationManager() override;

    LocationAuthorizationStatus authorizationStatus() const override { return m_status; }
    std::optional<Coordinate> location() const override { return m_location; }
    void requestWhenInUseAuthorization() override;

    // How often the service is asked for a new position while running.
    static constexpr int kUpdateIntervalMs = 10 * 60 * 1000;

private:
    void adopt(QGeoPositionInfoSource* source);
    void setStatus(LocationAuthorizationStatus status);

    QGeoPositionInfoSource* m_source = nullptr;
    LocationAuthorizationStatus m_status = LocationAuthorizationStatus::notDetermined;
    std::optional<Coordinate> m_location;
    bool m_started = false;
    // The source is still being made; m_requested keeps a request made meanwhile.
    bool m_creating = false;
    bool m_requested = false;
};

} // namespace tessarine::platform
