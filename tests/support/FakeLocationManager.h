#pragma once

#include "platform/location/LocationManager.h"

namespace tessarine::testing {

// A location manager in whatever state the test sets; counts the authorisation requests.
class FakeLocationManager final : public platform::LocationManager {
public:
    platform::LocationAuthorizationStatus status = platform::LocationAuthorizationStatus::notDetermined;
    std::optional<platform::Coordinate> coordinate;
    int authorizationRequests = 0;

    platform::LocationAuthorizationStatus authorizationStatus() const override { return status; }
    std::optional<platform::Coordinate> location() const override { return coordinate; }
    void requestWhenInUseAuthorization() override { ++authorizationRequests; }
};

} // namespace tessarine::testing
