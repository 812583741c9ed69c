#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::team {

class JiraManager;

// The Jira page of the configure window. Every control is bound to one Jira setting of the store and
// writes it as the user edits; the page keeps no value of its own.
class JiraSettingsView : public QWidget {
    Q_OBJECT
public:
    JiraSettingsView(settings::WidgetSettingsStore& store, JiraManager& manager, QWidget* parent = nullptr);

private:
    void showStoredValues();

    settings::WidgetSettingsStore& m_store;
    JiraManager& m_manager;
    QLineEdit* m_site;
    QLineEdit* m_email;
    QLineEdit* m_token;
    QLabel* m_tokenNotice;
    QCheckBox* m_scoped;
    QCheckBox* m_includeDone;
    QPlainTextEdit* m_jql;
    QSpinBox* m_maxIssues;
    QLabel* m_maxIssuesValue;
};

} // namespace tessarine::widgets::team
