/*
 * Builds the widget's settings form and keeps it in step with the store, the sign-in state and the
 * browser port. User edits flow out through the connections made at the end of the constructor;
 * changes in the store or the manager come back through refresh(), which rewrites only what
 * differs and blocks signals while it does. Toggles and steppers are bound to setting models and
 * so do not appear in refresh(). The port is separate: it lives in the user defaults and is read
 * once, when the page is built.
 */
#include "widgets/team/GoogleWorkspaceSettingsPage.h"

#include "platform/browser/BrowserTabs.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/words/TextUnits.h"
#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/team/GoogleWorkspaceManager.h"
#include "widgets/team/GoogleWorkspaceSettings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTextDocument>
#include <QVBoxLayout>

namespace tessarine::widgets::team {

namespace {

using settings::WidgetSettingsStore;

// Wraps, so a long explanation does not widen the page, and can be selected, so that text such as
// the debugging flag can be copied.
QLabel* help(const QString& text, const QString& objectName, QWidget* parent)
{
    QLabel* label = settings::makeCaption(text, parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The section's layout must be a QVBoxLayout, because the cast does not check it. The returned
// layout still belongs to the section.
QVBoxLayout* rowsOf(QGroupBox* section)
{
    auto* rows = static_cast<QVBoxLayout*>(section->layout());
    rows->setSpacing(8);
    return rows;
}

// The fixed policy keeps a button at the size its text needs instead of letting it stretch across
// the section.
QPushButton* button(const QString& text, const QString& objectName, QWidget* parent)
{
    auto* made = new QPushButton(text, parent);
    made->setObjectName(objectName);
    made->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return made;
}

} // namespace

// The store, the manager and the defaults are kept by reference, so they must outlive the page.
// Widgets come first, then connections, then the first refresh(), which touches nearly every
// member widget and would meet null pointers if it ran earlier.
GoogleWorkspaceSettingsPage::GoogleWorkspaceSettingsPage(WidgetSettingsStore& store, GoogleWorkspaceManager& manager,
                                                         platform::UserDefaults& defaults, QWidget* parent)
    : QWidget(parent), m_store(store), m_manager(manager), m_defaults(defaults)
{
    setObjectName(QStringLiteral("googleWorkspaceSettingsView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    // OAuth
    QGroupBox* oauth = settings::makeSection(QStringLiteral("Google Workspace (OAuth)"), this);
    outer->addWidget(oauth);
    // `rows` is pointed at each section's layout in turn; a row added before the reassignment
    // lands in the previous section.
    QVBoxLayout* rows = rowsOf(oauth);
    rows->addWidget(
        help(QStringLiteral(
                 "Use a Desktop app OAuth client: APIs & Services → Credentials → Create OAuth client ID → Application "
                 "type: Desktop app. Paste that client’s Client ID and Client secret below. Signing in opens your "
                 "browser, which returns to Tessarine on this computer (127.0.0.1). Enable Gmail API, Calendar API, "
                 "and Tasks API for the project. Note: task completion requires the Google Tasks scope (read/write) — "
                 "after updating, sign out/in once to re-consent."),
             QStringLiteral("googleHelpOAuth"), oauth));
    m_clientId = new QLineEdit(oauth);
    m_clientId->setObjectName(QStringLiteral("googleClientId"));
    m_clientId->setPlaceholderText(QStringLiteral("OAuth Client ID (….apps.googleusercontent.com)"));
    m_clientId->setAccessibleName(m_clientId->placeholderText());
    rows->addWidget(m_clientId);
    m_clientSecret = new QLineEdit(oauth);
    m_clientSecret->setObjectName(QStringLiteral("googleClientSecret"));
    m_clientSecret->setPlaceholderText(QStringLiteral("Client secret"));
    m_clientSecret->setAccessibleName(m_clientSecret->placeholderText());
    m_clientSecret->setEchoMode(QLineEdit::Password);
    rows->addWidget(m_clientSecret);
    m_secretNotice = settings::makeCaption(
        QStringLiteral(
            "No secret service is running: the client secret and the sign-in are kept only until Tessarine quits."),
        oauth);
    m_secretNotice->setObjectName(QStringLiteral("googleSecretNotice"));
    m_secretNotice->setWordWrap(true);
    rows->addWidget(m_secretNotice);

    auto* signInRow = new QHBoxLayout;
    // These three are members because refresh() changes their text, enabled state or visibility.
    // The "Refresh Workspace data now" button stays the same, so a local pointer is enough for it.
    m_signIn = button(QStringLiteral("Sign in with Google…"), QStringLiteral("googleSignIn"), oauth);
    m_cancel = button(QStringLiteral("Cancel"), QStringLiteral("googleCancelSignIn"), oauth);
    m_signOut = button(QStringLiteral("Sign out"), QStringLiteral("googleSignOut"), oauth);
    signInRow->addWidget(m_signIn);
    signInRow->addWidget(m_cancel);
    signInRow->addWidget(m_signOut);
    signInRow->addStretch(1);
    rows->addLayout(signInRow);
    QPushButton* refreshNow =
        button(QStringLiteral("Refresh Workspace data now"), QStringLiteral("googleRefreshNow"), oauth);
    rows->addWidget(refreshNow);

    // Priority mail
    QGroupBox* mail = settings::makeSection(QStringLiteral("Priority mail"), this);
    outer->addWidget(mail);
    rows = rowsOf(mail);
    rows->addWidget(
        help(QStringLiteral("Comma- or line-separated email addresses. Only unread messages from these addresses are "
                            "listed. Leave empty to show unread messages from your inbox."),
             QStringLiteral("googleHelpMail"), mail));
    m_keyPeople = new QPlainTextEdit(mail);
    m_keyPeople->setObjectName(QStringLiteral("googleKeyPeople"));
    m_keyPeople->setPlaceholderText(QStringLiteral("Key people (emails)"));
    m_keyPeople->setAccessibleName(QStringLiteral("Key people (emails)"));
    // Tab moves to the next control, so keyboard users are not caught in the editor; addresses
    // need no tab characters.
    m_keyPeople->setTabChangesFocus(true);
    rows->addWidget(m_keyPeople);

    // Sections
    QGroupBox* sections = settings::makeSection(QStringLiteral("Show in widget"), this);
    outer->addWidget(sections);
    rows = rowsOf(sections);
    // The toggle reads and writes the model's "value" property, so this setting needs no
    // connection below.
    rows->addWidget(settings::makeToggle(QStringLiteral("Calendar"), googleSettings::showCalendar.model(m_store),
                                         "value", sections));
    rows->addWidget(
        settings::makeToggle(QStringLiteral("Mail"), googleSettings::showMail.model(m_store), "value", sections));
    rows->addWidget(
        settings::makeToggle(QStringLiteral("Tasks"), googleSettings::showTasks.model(m_store), "value", sections));
    rows->addWidget(help(QStringLiteral("Tip: disable sections you don’t want in the strip or popovers."),
                         QStringLiteral("googleHelpSections"), sections));

    // Separators
    QGroupBox* spacing = settings::makeSection(QStringLiteral("Strip spacing"), this);
    outer->addWidget(spacing);
    rows = rowsOf(spacing);
    rows->addWidget(settings::makeToggle(QStringLiteral("Show separators between sections"),
                                         googleSettings::separatorsEnabled.model(m_store), "value", spacing));
    // The style choices sit in a widget of their own so that refresh() can hide the label and
    // buttons together when separators are off.
    m_styleRow = new QWidget(spacing);
    m_styleRow->setObjectName(QStringLiteral("googleSeparatorStyle"));
    auto* styleLine = new QHBoxLayout(m_styleRow);
    styleLine->setContentsMargins(0, 0, 0, 0);
    styleLine->addWidget(new QLabel(QStringLiteral("Separator style"), m_styleRow));
    m_styles = new QButtonGroup(m_styleRow);
    m_styles->setExclusive(true);
    int id = 0;
    // Each pair is the label shown and the text stored. A new style needs a pair here, since both
    // the click handler and refresh() work from the "styleValue" property and not from the label
    // or the id.
    for (const auto& [label, value] :
         {std::pair{"Line", "line"}, std::pair{"Bullet", "bullet"}, std::pair{"Space", "space"}}) {
        auto* choice = new QPushButton(QLatin1String(label), m_styleRow);
        choice->setCheckable(true);
        choice->setProperty("styleValue", QLatin1String(value));
        choice->setObjectName(QStringLiteral("googleSeparator_") + QLatin1String(value));
        m_styles->addButton(choice, id++);
        styleLine->addWidget(choice);
    }
    styleLine->addStretch(1);
    rows->addWidget(m_styleRow);

    // Limits
    QGroupBox* limits = settings::makeSection(QStringLiteral("Limits"), this);
    outer->addWidget(limits);
    rows = rowsOf(limits);
    // The bounds 1 to 20 match those declared with the setting. A wider stepper would offer values
    // outside the declared range.
    rows->addWidget(settings::makeStepperRow(
        QString(), QStringLiteral("Upcoming meetings: "), googleSettings::maxEvents.model(m_store), "value", 1, 20, 1,
        [](qint64 v) { return QString::number(v); }, limits));
    rows->addWidget(settings::makeStepperRow(
        QString(), QStringLiteral("Unread mail rows: "), googleSettings::maxMail.model(m_store), "value", 1, 10, 1,
        [](qint64 v) { return QString::number(v); }, limits));
    rows->addWidget(settings::makeStepperRow(
        QString(), QStringLiteral("Tasks shown: "), googleSettings::maxTasks.model(m_store), "value", 1, 20, 1,
        [](qint64 v) { return QString::number(v); }, limits));

    // Browser tabs
    QGroupBox* browser = settings::makeSection(QStringLiteral("Browser tabs"), this);
    outer->addWidget(browser);
    rows = rowsOf(browser);
    rows->addWidget(help(QStringLiteral("To reuse an open Gmail, Calendar or Tasks tab, start Chrome or Chromium with "
                                        "--remote-debugging-port=9222 and enter that port here. 0 opens pages in your "
                                        "default browser."),
                         QStringLiteral("googleHelpBrowser"), browser));
    m_browserPort = new QSpinBox(browser);
    m_browserPort->setObjectName(QStringLiteral("googleBrowserPort"));
    m_browserPort->setRange(0, 65535);
    m_browserPort->setPrefix(QStringLiteral("Debugging port: "));
    // Set before valueChanged is connected, so showing the stored port does not write it back. A
    // missing key reads as 0, and the spin box clamps a number outside its range: 70000 would show
    // as 65535.
    m_browserPort->setValue(
        static_cast<int>(m_defaults.integer(QString::fromLatin1(platform::BrowserTabs::kPortKey), 0)));
    rows->addWidget(m_browserPort);
    outer->addStretch(1);

    // textEdited comes only from the user's typing, not from setText(), so refresh() cannot write
    // the ID back to the store.
    connect(m_clientId, &QLineEdit::textEdited, this,
            [this](const QString& text) { googleSettings::oauthClientId.set(m_store, text); });
    // Written once when editing ends: every write goes to the keyring.
    settings::commitWhenEditingEnds(m_clientSecret, &m_store,
                                    [this](const QString& text) { m_store.setGoogleWorkspaceOAuthClientSecret(text); });
    // Unlike textEdited, textChanged also fires for text set by code, so refresh() blocks the
    // editor's signals while it fills it. Each edit is stored at once; the refresh() that follows
    // finds equal text and leaves the cursor alone.
    connect(m_keyPeople, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_keyPeople->signalsBlocked())
            googleSettings::keyPeopleEmails.set(m_store, m_keyPeople->toPlainText());
    });
    auto fitKeyPeople = [this] {
        // Three to eight lines, growing with the text.
        const int lines = std::clamp(static_cast<int>(m_keyPeople->document()->size().height()), 3, 8);
        // The document margin lies both above and below the text, hence the factor of two. With 5
        // lines, a line spacing of 17 and 10 pixels of margins the height is 95.
        const int margins = m_keyPeople->contentsMargins().top() + m_keyPeople->contentsMargins().bottom()
                            + 2 * static_cast<int>(m_keyPeople->document()->documentMargin());
        m_keyPeople->setFixedHeight(lines * m_keyPeople->fontMetrics().lineSpacing() + margins);
    };
    // Connected to the document and not to the editor: refresh() blocks only the editor's signals,
    // so the height also follows text that comes from the store.
    connect(m_keyPeople->document(), &QTextDocument::contentsChanged, this, fitKeyPeople);
    // buttonClicked reports clicks, not setChecked(), so marking the stored style in refresh()
    // does not store it again.
    connect(m_styles, &QButtonGroup::buttonClicked, this, [this](QAbstractButton* choice) {
        googleSettings::separatorStyle.set(m_store, choice->property("styleValue").toString());
    });
    connect(m_browserPort, &QSpinBox::valueChanged, this, [this](int port) {
        const QString key = QString::fromLatin1(platform::BrowserTabs::kPortKey);
        // Zero is stored as the absence of the key, which the constructor reads back as 0. The
        // spin box reports while the user types, so entering 9222 also stores 9, 92 and 922 on the
        // way.
        if (port == 0)
            m_defaults.remove(key);
        else
            m_defaults.setInteger(key, port);
    });
    // These buttons only pass the request on. Their own look changes when the manager signals a
    // new state and refresh() runs.
    connect(m_signIn, &QPushButton::clicked, this, [this] { m_manager.startBrowserSignIn(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_manager.cancelSignIn(); });
    connect(m_signOut, &QPushButton::clicked, this, [this] { m_manager.signOut(); });
    connect(refreshNow, &QPushButton::clicked, this, [this] { m_manager.refresh(); });

    // The loop works because both signals have the same signature and so the same pointer type; a
    // signal with other parameters needs its own connect.
    for (auto signal : {&WidgetSettingsStore::googleWorkspaceOAuthClientSecretChanged,
                        &WidgetSettingsStore::secretStorageAvailableChanged})
        connect(&m_store, signal, this, &GoogleWorkspaceSettingsPage::refresh);
    // The list holds pointers to text settings only. separatorsEnabled is a bool setting, a
    // different type, so it is watched on its own below.
    for (const auto* setting :
         {&googleSettings::oauthClientId, &googleSettings::keyPeopleEmails, &googleSettings::separatorStyle})
        setting->onChange(m_store, this, [this] { refresh(); });
    // The toggle is already bound to the model; this watch is there to show or hide the style row.
    googleSettings::separatorsEnabled.onChange(m_store, this, [this] { refresh(); });
    connect(&m_manager, &GoogleWorkspaceManager::isSigningInChanged, this, &GoogleWorkspaceSettingsPage::refresh);
    connect(&m_manager, &GoogleWorkspaceManager::signedInChanged, this, &GoogleWorkspaceSettingsPage::refresh);
    refresh();
    // An empty stored text leaves the editor untouched in refresh(), so contentsChanged does not
    // fire and the first height has to be set here.
    fitKeyPeople();
}

// Brings the form in line with the store and the manager. It may run at any moment, also while the
// user types, so it must not disturb a field that already shows the right value.
void GoogleWorkspaceSettingsPage::refresh()
{
    // Only the user's own edits write; a value shown here never echoes back.
    auto show = [](QLineEdit* field, const QString& value) {
        // setText() moves the cursor to the end, so equal text is left alone. Without this check,
        // typing in the middle of the client ID would make the cursor jump, since each keystroke
        // is stored and leads back here.
        if (field->text() != value) {
            const QSignalBlocker block(field);
            field->setText(value);
        }
    };
    show(m_clientId, googleSettings::oauthClientId.get(m_store));
    // A half-typed secret is not in the store yet. Without this check, a refresh caused by
    // something else, such as a sign-in change, would replace it with the old value.
    if (!settings::isEditing(m_clientSecret))
        show(m_clientSecret, m_store.googleWorkspaceOAuthClientSecret());
    if (m_keyPeople->toPlainText() != googleSettings::keyPeopleEmails.get(m_store)) {
        const QSignalBlocker block(m_keyPeople);
        m_keyPeople->setPlainText(googleSettings::keyPeopleEmails.get(m_store));
    }
    const bool signingIn = m_manager.isSigningIn();
    m_signIn->setText(signingIn ? QStringLiteral("Signing in…") : QStringLiteral("Sign in with Google…"));
    // An ID of spaces alone counts as empty. A running sign-in also disables the button, so a
    // second one cannot be started from it; Cancel appears for that time.
    m_signIn->setEnabled(
        !signingIn && !platform::trimmedWhitespaceAndNewlines(googleSettings::oauthClientId.get(m_store)).isEmpty());
    m_cancel->setVisible(signingIn);
    m_signOut->setVisible(m_manager.isSignedIn());
    m_secretNotice->setText(
        m_store.isSecretStorageAvailable()
            ? QStringLiteral(
                "No secret service is running: the client secret and the sign-in are kept only until Tessarine quits.")
            : m_store.secretStorageNotice(QStringLiteral("the client secret and the sign-in")));
    m_secretNotice->setVisible(!m_store.isSecretStorageAvailable() || m_manager.isRefreshTokenSessionOnly());
    // Hiding the row leaves the stored style as it is, so the same choice returns when separators
    // are turned on again.
    m_styleRow->setVisible(googleSettings::separatorsEnabled.get(m_store));
    const QString style = googleSettings::separatorStyle.get(m_store);
    for (QAbstractButton* choice : m_styles->buttons()) {
        const QSignalBlocker block(choice);
        const bool selected = choice->property("styleValue").toString() == style;
        // In an exclusive group, setChecked(false) on the checked button does nothing; the old
        // choice loses its mark when the new one is checked. The bold font has no such link, so it
        // is set on each button.
        choice->setChecked(selected);
        // The dark style draws a checked push button much like the others: the choice also reads bold.
        QFont font = choice->font();
        font.setBold(selected);
        choice->setFont(font);
    }
}

} // namespace tessarine::widgets::team

#include "moc_GoogleWorkspaceSettingsPage.cpp"
