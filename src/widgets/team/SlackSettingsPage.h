#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::team {

// The Slack page of the configure window: the user token (kept in the secret store), the workspace
// the last refresh found, and a button for an immediate refresh (`refreshNow`). `developerHost` is
// the host of Slack's developer site that the help text names.
class SlackSettingsPage : public QWidget {
    Q_OBJECT
public:
    SlackSettingsPage(settings::WidgetSettingsStore& store, std::function<void()> refreshNow,
                      const QString& developerHost, QWidget* parent = nullptr);

private:
    void showStoredValues();

    settings::WidgetSettingsStore& m_store;
    QLineEdit* m_token;
    QLabel* m_tokenNotice;
    QLabel* m_team;
};

} // namespace tessarine::widgets::team
