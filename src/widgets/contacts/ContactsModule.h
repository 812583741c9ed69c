#pragma once

#include "settings/WidgetRegistrar.h"
#include "widgets/contacts/ContactActions.h"

#include <QObject>

namespace tessarine::widgets::contacts {

class FaceTimeFavoritesManager;
class QuickTextFavoritesManager;
class SharedContactAvatarStore;

// The contact folder's working parts over the services handed to its registration: one per program,
// made at registration and reached by every view and page the registration makes. The favourites and
// their shared pictures are read on first use and then live as long as the module.
class ContactsModule : public QObject {
    Q_OBJECT
public:
    explicit ContactsModule(settings::WidgetServices services, QObject* parent = nullptr);
    ~ContactsModule() override;

    const settings::WidgetServices& services() const { return m_services; }

    SharedContactAvatarStore& avatars();
    FaceTimeFavoritesManager& faceTime();
    QuickTextFavoritesManager& quickText();
    // Calls and drafts through the desktop's "tel:" and "sms:" handlers.
    LinkOpener& links() { return m_links; }

private:
    settings::WidgetServices m_services;
    LinkOpener m_links;
    SharedContactAvatarStore* m_avatars = nullptr;
    FaceTimeFavoritesManager* m_faceTime = nullptr;
    QuickTextFavoritesManager* m_quickText = nullptr;
};

} // namespace tessarine::widgets::contacts
