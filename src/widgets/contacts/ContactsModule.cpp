/*
 * Makes the contact widgets' shared objects on first request and owns them until it ends. Both
 * favourites managers are built over one picture store, which their getters fetch through
 * avatars(), so the first manager asked for also brings the store into being.
 */
#include "widgets/contacts/ContactsModule.h"

#include "widgets/contacts/ContactFavoritesManager.h"
#include "widgets/contacts/SharedContactAvatarStore.h"

#include <chrono>

namespace tessarine::widgets::contacts {

ContactsModule::ContactsModule(settings::WidgetServices services, QObject* parent)
    : QObject(parent), m_services(services), m_links(LinkOpener::desktop(std::chrono::seconds(5)))
{
}

ContactsModule::~ContactsModule()
{
    // The favourites follow the pictures they share: they go first.
    delete m_faceTime;
    // An object that was never asked for is still null, and deleting null does nothing.
    delete m_quickText;
    delete m_avatars;
}

SharedContactAvatarStore& ContactsModule::avatars()
{
    if (!m_avatars)
        m_avatars = new SharedContactAvatarStore(m_services.defaults, this);
    return *m_avatars;
}

FaceTimeFavoritesManager& ContactsModule::faceTime()
{
    if (!m_faceTime)
        m_faceTime = new FaceTimeFavoritesManager(m_services.defaults, avatars(), this);
    return *m_faceTime;
}

QuickTextFavoritesManager& ContactsModule::quickText()
{
    if (!m_quickText)
        m_quickText = new QuickTextFavoritesManager(m_services.defaults, avatars(), this);
    return *m_quickText;
}

} // namespace tessarine::widgets::contacts

#include "moc_ContactsModule.cpp"
