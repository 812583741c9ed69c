#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::team {

class JiraManager;

// The Jira page of the configure window. Every control is bound to one Jira setting of the store and
// writes it as the user edits; the page keeps no value of its own. "Refresh issues now" refreshes
// `manager`, and the page shows why its last refresh failed (a refused token, say) under the fields;
// `gateway` is the API gateway the help text names. Without a manager the button does nothing.
class JiraSettingsPage : public QWidget {
    Q_OBJECT
public:
    JiraSettingsPage(settings::WidgetSettingsStore& store, JiraManager* manager, const QUrl& gateway,
                     QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void showStoredValues();
    void showLastError();

    settings::WidgetSettingsStore& m_store;
    JiraManager* m_manager;
    QLineEdit* m_site;
    QLineEdit* m_email;
    QLineEdit* m_token;
    QLabel* m_tokenNotice;
    QLabel* m_lastError;
    QPlainTextEdit* m_jql;
};

} // namespace tessarine::widgets::team
