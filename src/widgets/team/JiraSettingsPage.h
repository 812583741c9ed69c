#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::team {

// The Jira page of the configure window. Every control is bound to one Jira setting of the store and
// writes it as the user edits; the page keeps no value of its own. "Refresh issues now" runs
// `refreshNow`; `gateway` is the API gateway the help text names.
class JiraSettingsPage : public QWidget {
    Q_OBJECT
public:
    JiraSettingsPage(settings::WidgetSettingsStore& store, std::function<void()> refreshNow, const QUrl& gateway,
                     QWidget* parent = nullptr);

private:
    void showStoredValues();

    settings::WidgetSettingsStore& m_store;
    QLineEdit* m_site;
    QLineEdit* m_email;
    QLineEdit* m_token;
    QLabel* m_tokenNotice;
    QPlainTextEdit* m_jql;
};

} // namespace tessarine::widgets::team
