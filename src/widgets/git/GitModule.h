#pragma once

#include "settings/WidgetRegistrar.h"

namespace tessarine::widgets::git {

class GitManager;

// What the git folder's views and page are made from: the kit instances the folder was registered
// with and the manager that follows the repository selected in that store.
class GitModule {
public:
    // Clears away what earlier versions stored under keys of their own.
    explicit GitModule(const settings::WidgetServices& services);

    const settings::WidgetServices& services() const { return m_services; }
    settings::WidgetSettingsStore& store() const { return m_services.store; }
    // The store's one git manager, made on first use: registering the folder runs no git.
    GitManager& manager() const;

private:
    settings::WidgetServices m_services;
};

} // namespace tessarine::widgets::git
