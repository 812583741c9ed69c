#pragma once

#include "platform/contacts/AddressBook.h"
#include "widgets/contacts/ContactListModel.h"
#include "widgets/contacts/PhoneChoiceSheet.h"

#include <QDialog>
#include <QFutureWatcher>

#include <expected>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QStackedWidget;

namespace tessarine::widgets::contacts {

// A modal sheet listing the contacts with numbers, with a search field; picking a row hands the
// contact to `onSelect` and closes the sheet. The list loads off the GUI thread each time it opens.
class ContactPickSheet : public QDialog {
    Q_OBJECT
public:
    using OnSelect = std::function<void(const platform::Contact&)>;
    ContactPickSheet(platform::AddressBook book, OnSelect onSelect, QWidget* parent = nullptr);

    void loadContacts();
    bool isLoading() const { return m_isLoading; }
    const QList<platform::Contact>& contacts() const { return m_contacts; }
    QString query() const;
    void setQuery(const QString& query);
    // The rows shown now.
    const QList<platform::Contact>& shownContacts() const { return m_model->contacts(); }
    void pick(int row);

    QLineEdit* searchField() const { return m_search; }
    QListView* list() const { return m_list; }
    QLabel* messageLabel() const { return m_message; }

signals:
    void loaded();

private:
    void applyQuery();
    void showState();

    platform::AddressBook m_book;
    OnSelect m_onSelect;
    QList<platform::Contact> m_contacts;
    std::optional<QString> m_loadError;
    bool m_isLoading = true;
    QLineEdit* m_search = nullptr;
    QStackedWidget* m_stack = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_message = nullptr;
    QListView* m_list = nullptr;
    ContactListModel* m_model = nullptr;
    QFutureWatcher<std::expected<QList<platform::Contact>, QString>>* m_watcher = nullptr;
};

using FaceTimeContactPickSheet = ContactPickSheet;
using QuickTextContactPickSheet = ContactPickSheet;

using FaceTimePhoneChoiceSheet = PhoneChoiceSheet;
using QuickTextPhoneChoiceSheet = PhoneChoiceSheet;

} // namespace tessarine::widgets::contacts
