#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QButtonGroup;
class QSpinBox;

namespace tessarine::platform {
class UserDefaults;
}
namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::team {

class GoogleWorkspaceManager;

// The Google Workspace page of the configure window: the OAuth client, sign-in and sign-out, key
// people, the sections shown, the strip's separators and the list limits. Every control writes its
// setting at once.
class GoogleWorkspaceSettingsPage : public QWidget {
    Q_OBJECT
public:
    GoogleWorkspaceSettingsPage(settings::WidgetSettingsStore& store, GoogleWorkspaceManager& manager,
                                platform::UserDefaults& defaults, QWidget* parent = nullptr);

private:
    void refresh();

    settings::WidgetSettingsStore& m_store;
    GoogleWorkspaceManager& m_manager;
    platform::UserDefaults& m_defaults;
    QLineEdit* m_clientId = nullptr;
    QLineEdit* m_clientSecret = nullptr;
    QLabel* m_secretNotice = nullptr;
    QPushButton* m_signIn = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_signOut = nullptr;
    QPlainTextEdit* m_keyPeople = nullptr;
    QWidget* m_styleRow = nullptr;
    QButtonGroup* m_styles = nullptr;
    QSpinBox* m_browserPort = nullptr;
};

} // namespace tessarine::widgets::team
