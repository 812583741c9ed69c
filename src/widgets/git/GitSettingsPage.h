#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tessarine::strip {
class TextRowList;
}

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::git {

// The git widget's page in the configure window: the watched folders repositories are looked for
// under, the Git app, the user name and token for push and pull over HTTPS, and which parts of the
// strip item show and act. Every control writes its setting at once; the page keeps only the text of
// the folder being typed.
class GitSettingsPage : public QWidget {
    Q_OBJECT
public:
    // Ask the user for a folder or for the Git app (its desktop entry); an empty text when cancelled.
    using ChoosePath = std::function<QString(QWidget* parent)>;

    // `foldersChanged` runs after a watched folder was added or removed (the program refreshes its git
    // manager there).
    GitSettingsPage(settings::WidgetSettingsStore& store, std::function<void()> foldersChanged,
                    QWidget* parent = nullptr, ChoosePath chooseFolder = {}, ChoosePath chooseApp = {});

    void addTypedFolder();
    void browseForFolder();
    void removeFolder(int position);
    void chooseGitApp();
    void clearGitApp();

    // What the page shows, for tests.
    QLineEdit* newFolderField() const { return m_newFolder; }
    QPushButton* addButton() const { return m_add; }
    QStringList folderRowTexts() const;
    strip::TextRowList* folderList() const { return m_folderRows; }
    QLabel* appName() const { return m_appName; }
    QPushButton* chooseAppButton() const { return m_chooseApp; }
    QPushButton* clearAppButton() const { return m_clearApp; }
    QLineEdit* usernameField() const { return m_username; }
    QLineEdit* tokenField() const { return m_token; }
    QLabel* secretStorageNote() const { return m_secretNote; }

private:
    void addFolder(const QString& path);
    void rebuildFolders();
    void refreshApp();

    settings::WidgetSettingsStore& m_store;
    std::function<void()> m_foldersChanged;
    ChoosePath m_askForFolder;
    ChoosePath m_askForApp;
    strip::TextRowList* m_folderRows = nullptr;
    QLineEdit* m_newFolder = nullptr;
    QPushButton* m_add = nullptr;
    QLabel* m_appName = nullptr;
    QPushButton* m_chooseApp = nullptr;
    QPushButton* m_clearApp = nullptr;
    QLineEdit* m_username = nullptr;
    QLineEdit* m_token = nullptr;
    QLabel* m_secretNote = nullptr;
};

} // namespace tessarine::widgets::git
