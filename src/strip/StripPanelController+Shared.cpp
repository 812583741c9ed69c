#include "strip/SharedStripDataSource.h"
#include "strip/StripPanelController.h"
#include "strip/StripView.h"
#include "strip/X11StripEnvironment.h"

namespace tessarine::strip {

StripPanelController& StripPanelController::shared()
{
    static auto* environment = new X11StripEnvironment();
    static auto* instance = new StripPanelController(SharedStripDataSource::shared(), *environment,
                                                     platform::NotificationCenter::shared());
    return *instance;
}

} // namespace tessarine::strip
