/*
 * Shows the stored Slack token and team, and writes the token back when the user finishes editing.
 * Values travel in a circle: an edit goes through replaceUserToken to the store, the store's
 * change signals call showStoredValues, and that fills the widgets again. The refresh button only
 * runs the callback the page was given.
 */
#include "widgets/team/SlackSettingsPage.h"

#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/team/SlackAPIClient.h"
#include "widgets/team/SlackSettings.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessarine::widgets::team {

using settings::WidgetSettingsStore;

SlackSettingsPage::SlackSettingsPage(WidgetSettingsStore& store, std::function<void()> refreshNow,
                                     const QString& developerHost, QWidget* parent)
    : QWidget(parent), m_store(store)
{
    setObjectName(QStringLiteral("slackSettingsView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QGroupBox* section = settings::makeSection(QStringLiteral("Slack connection"), this);
    outer->addWidget(section);
    outer->addStretch(1);
    // The cast is unchecked: it relies on makeSection giving the group box a QVBoxLayout.
    auto* rows = static_cast<QVBoxLayout*>(section->layout());
    rows->setSpacing(8);

    const QString userPrefix = QString::fromUtf16(kSlackUserTokenPrefix);
    // Both values go in with a single arg() call, so a percent sign followed by a digit inside one
    // of them is not taken for another placeholder.
    QLabel* help = settings::makeCaption(
        QStringLiteral(
            "Create a Slack app at %1/apps, add OAuth scopes: channels:read, groups:read, im:read, mpim:read, "
            "chat:write, users:read, users:write. Install the app to your workspace, then copy the User OAuth "
            "Token (%2) from OAuth & Permissions and paste it below.")
            .arg(developerHost, userPrefix),
        section);
    help->setObjectName(QStringLiteral("slackHelp"));
    // The text contains inserted values, and plain format keeps Qt from detecting markup in them.
    help->setTextFormat(Qt::PlainText);
    help->setTextInteractionFlags(Qt::TextSelectableByMouse);
    rows->addWidget(help);

    m_token = new QLineEdit(section);
    m_token->setObjectName(QStringLiteral("slackUserToken"));
    m_token->setEchoMode(QLineEdit::Password);
    m_token->setPlaceholderText(QStringLiteral("User OAuth token (%1…)").arg(userPrefix));
    m_token->setAccessibleName(QStringLiteral("User OAuth token"));
    rows->addWidget(m_token);
    // This wording lasts only until the end of the constructor, where showStoredValues replaces it
    // with the store's own notice.
    m_tokenNotice = settings::makeCaption(
        QStringLiteral("No secret service is running: the Slack token is kept only until Tessarine quits."), section);
    m_tokenNotice->setObjectName(QStringLiteral("slackTokenNotice"));
    rows->addWidget(m_tokenNotice);

    m_team = settings::makeCaption(QString(), section);
    m_team->setObjectName(QStringLiteral("slackTeamLine"));
    m_team->setTextFormat(Qt::PlainText);
    rows->addWidget(m_team);

    auto* refresh = new QPushButton(QStringLiteral("Refresh Slack data now"), section);
    refresh->setObjectName(QStringLiteral("slackRefreshNow"));
    refresh->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    rows->addWidget(refresh);

    // Only the user's own edits write, never a value shown.
    // Written once when editing ends: every write goes to the keyring.
    settings::commitWhenEditingEnds(m_token, &m_store,
                                    [this](const QString& text) { slackSettings::replaceUserToken(m_store, text); });
    // The callback is moved into the connection, which keeps it as long as the button lives. An
    // empty one makes the click do nothing.
    connect(refresh, &QPushButton::clicked, this, [refreshNow = std::move(refreshNow)] {
        if (refreshNow)
            refreshNow();
    });
    // The two signals have the same signature, so one list can hold both member pointers and one
    // loop can connect them.
    for (auto signal :
         {&WidgetSettingsStore::slackUserTokenChanged, &WidgetSettingsStore::secretStorageAvailableChanged})
        connect(&m_store, signal, this, &SlackSettingsPage::showStoredValues);
    slackSettings::teamId.onChange(m_store, this, [this] { showStoredValues(); });
    showStoredValues();
}

// Runs at construction and again whenever the token, the availability of secret storage or the
// team changes, so it must cope with the user being in the middle of an edit.
void SlackSettingsPage::showStoredValues()
{
    // A store change that arrives during typing must not overwrite the unfinished token. The
    // comparison also avoids resetting the cursor when the text is already right.
    if (m_token->text() != m_store.slackUserToken() && !settings::isEditing(m_token))
        m_token->setText(m_store.slackUserToken());
    m_tokenNotice->setText(m_store.secretStorageNotice(QStringLiteral("the Slack token")));
    m_tokenNotice->setVisible(!m_store.isSecretStorageAvailable());
    const std::optional<QString> team = slackSettings::teamId.get(m_store);
    // A missing team and an empty one are treated alike: the line is hidden. After a different
    // token is entered, replaceUserToken clears the team, and the line disappears this way.
    const bool showTeam = team && !team->isEmpty();
    m_team->setVisible(showTeam);
    m_team->setText(showTeam ? QStringLiteral("Workspace team ID: ") + *team : QString());
}

} // namespace tessarine::widgets::team

#include "moc_SlackSettingsPage.cpp"
