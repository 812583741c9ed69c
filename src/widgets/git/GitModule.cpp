#include "widgets/git/GitModule.h"

#include "widgets/git/GitManager.h"
#include "widgets/git/GitSettings.h"

namespace tessarine::widgets::git {

GitModule::GitModule(const settings::WidgetServices& services) : m_services(services)
{
    gitSettings::removeLegacyKeys(m_services.defaults);
}

GitManager& GitModule::manager() const
{
    return GitManager::forStore(m_services.store);
}

} // namespace tessarine::widgets::git
