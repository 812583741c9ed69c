/*
 * Builds the one process-wide panel controller on first use, wired to the shared data source,
 * window system, appearance source and notification centre. Nothing here deletes the two heap
 * objects, so static teardown never runs their destructors.
 */
#include "strip/SharedStripDataSource.h"
#include "strip/StripPanelController.h"
#include "strip/StripView.h"
#include "platform/x11/AppearanceSource.h"
#include "platform/x11/WindowSystem.h"
#include "strip/WindowSystemStripEnvironment.h"

namespace tessarine::strip {

StripPanelController& StripPanelController::shared()
{
    static auto* environment =
        new WindowSystemStripEnvironment(platform::WindowSystem::shared(), platform::AppearanceSource::shared());
    static auto* instance = new StripPanelController(SharedStripDataSource::shared(), *environment,
                                                     platform::NotificationCenter::shared());
    return *instance;
}

} // namespace tessarine::strip
