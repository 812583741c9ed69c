#pragma once

#include "strip/KeyedWidgets.h"
#include "widgets/contacts/AddFromContactsFlow.h"
#include "widgets/contacts/ContactFavorite.h"
#include "widgets/contacts/ContactPickSheet.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessarine::strip {
class TextRowList;
}

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::widgets::contacts {

class ContactFavoritesManager;

// The FaceTime or Quick Text page of the configure window: the favourites with their pictures, "Show
// in widget" and remove buttons, "Add from Contacts…", and on the FaceTime page the calling section.
class ContactFavoritesSettingsPage : public QWidget {
    Q_OBJECT
public:
    enum class Kind { faceTime, quickText };
    // Asks for an image file for a favourite's picture; empty for none. Tests answer it themselves.
    using ChoosePhoto = std::function<QString(QWidget* parent)>;

    ContactFavoritesSettingsPage(Kind kind, ContactFavoritesManager& manager, platform::UserDefaults& defaults,
                                 AddFromContactsFlow::AddressBookSource addressBook, QWidget* parent = nullptr);

    void setChoosePhoto(ChoosePhoto choose) { m_choosePhoto = std::move(choose); }
    static QString chooseImageFile(QWidget* parent);
    // Asks for a vCard file (folder false) or a folder of them; empty for none.
    using ChooseSource = std::function<QString(QWidget* parent, bool folder)>;
    void setChooseSource(ChooseSource choose) { m_chooseSource = std::move(choose); }
    static QString chooseContactsSource(QWidget* parent, bool folder);
    // The address-book files and folders the user added, as the page lists them.
    QStringList addedSources() const;
    void addSource(bool folder);
    void removeSource(const QString& path);

    AddFromContactsFlow& flow() { return *m_flow; }
    QPushButton* addButton() const { return m_add; }
    QLabel* accessMessage() const { return m_accessMessage; }
    QCheckBox* autoPressToggle() const { return m_autoPress; }
    QList<QWidget*> rows() const;
    // The paths the list of sources shows, in order.
    QStringList sourceRows() const;
    strip::TextRowList* sourceList() const { return m_sources; }
    ContactPickSheet* contactSheet() const { return m_contactSheet; }
    PhoneChoiceSheet* phoneSheet() const { return m_phoneSheet; }
    void choosePhoto(const QUuid& favoriteId);

private:
    void rebuildRows();
    void rebuildSources();
    QWidget* makeRow(const ContactFavorite& favorite);
    void showContactSheet(bool show);
    void showPhoneSheet();

    Kind m_kind;
    ContactFavoritesManager& m_manager;
    platform::UserDefaults& m_defaults;
    AddFromContactsFlow* m_flow = nullptr;
    ChoosePhoto m_choosePhoto;
    ChooseSource m_chooseSource;
    strip::TextRowList* m_sources = nullptr;
    QLabel* m_accessMessage = nullptr;
    QVBoxLayout* m_rows = nullptr;
    strip::KeyedWidgets<QWidget> m_rowWidgets;
    QPushButton* m_add = nullptr;
    QCheckBox* m_autoPress = nullptr;
    QPointer<ContactPickSheet> m_contactSheet;
    QPointer<PhoneChoiceSheet> m_phoneSheet;
};

using FaceTimeSettingsPage = ContactFavoritesSettingsPage;
using QuickTextSettingsPage = ContactFavoritesSettingsPage;

} // namespace tessarine::widgets::contacts
