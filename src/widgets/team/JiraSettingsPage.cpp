/*
 * Builds the Jira settings form and keeps it in step with the settings store and the manager. The
 * constructor lays out the rows, sends the user's edits to the store, and connects the store's
 * change signals to a refill that rewrites a field only when its text differs, so a change caused
 * by typing leaves the typed field alone. The toggles and the stepper are handed models of their
 * settings and take no part in that refill. The last refresh error comes separately from the
 * manager, which may be null, and is recoloured when the palette changes.
 */
#include "widgets/team/JiraSettingsPage.h"

#include "settings/WidgetSettingsStore.h"
#include "settings/FormControls.h"
#include "widgets/team/JiraManager.h"
#include "widgets/team/JiraSettings.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

namespace tessarine::widgets::team {

namespace {

using settings::WidgetSettingsStore;

// Help texts: a caption in the secondary colour, with bold and code spans from Markdown (the texts are
// the program's own).
QLabel* makeHelp(const QString& markdown, const QString& objectName, QWidget* parent)
{
    QLabel* label = settings::makeCaption(QString(), parent);
    label->setObjectName(objectName);
    // The format is set before the text, and the caption is created blank, so the Markdown source
    // is never laid out as another format.
    label->setTextFormat(Qt::MarkdownText);
    label->setText(markdown);
    // The toolkit hands a screen reader the Markdown source, stars and backticks included.
    QTextDocument words;
    words.setMarkdown(markdown);
    // toPlainText drops the markup, so "Turn **on**" is read as "Turn on"; simplified then joins
    // any line breaks into single spaces.
    label->setAccessibleName(words.toPlainText().simplified());
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// The title serves as placeholder and as accessible name, as the field has no label of its own.
// The placeholder vanishes once there is text, while the accessible name remains.
QLineEdit* makeField(const QString& title, const QString& objectName, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    field->setPlaceholderText(title);
    field->setAccessibleName(title);
    field->setClearButtonEnabled(false);
    return field;
}

// Red that keeps 4.5:1 against the page in either look.
QColor errorTextColor(const QPalette& palette)
{
    // Lightness runs from 0 to 1. Above 0.5 the page counts as light and gets the dark red; at 0.5
    // or below it gets the pale one.
    return palette.color(QPalette::Window).lightnessF() > 0.5 ? QColor(0xB4, 0x23, 0x18) : QColor(0xFF, 0x7A, 0x70);
}

// A URL written without a scheme, such as "gateway.local", parses as a path with no host; the
// whole text is then shown instead of a blank.
QString hostOf(const QUrl& url)
{
    return url.host().isEmpty() ? url.toString() : url.host();
}

} // namespace

JiraSettingsPage::JiraSettingsPage(WidgetSettingsStore& store, JiraManager* manager, const QUrl& gateway,
                                   QWidget* parent)
    : QWidget(parent), m_store(store), m_manager(manager)
{
    setObjectName(QStringLiteral("jiraSettingsView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QGroupBox* section = settings::makeSection(QStringLiteral("Jira Cloud"), this);
    outer->addWidget(section);
    outer->addStretch(1);
    // The cast is unchecked, so it depends on makeSection giving the group box a QVBoxLayout.
    auto* rows = static_cast<QVBoxLayout*>(section->layout());
    rows->setSpacing(8);

    const QString gatewayHost = hostOf(gateway);
    rows->addWidget(makeHelp(
        QStringLiteral(
            "Use an API token from id.atlassian.com → Security → API tokens (**Create API token** or **Create API "
            "token with scopes**). Jira REST calls use **Basic** auth (your Atlassian **email** + **API token**) "
            "for both classic and scoped tokens."),
        QStringLiteral("jiraHelpToken"), section));

    m_site =
        makeField(QStringLiteral("Site URL (e.g. your-company.atlassian.net)"), QStringLiteral("jiraSiteURL"), section);
    rows->addWidget(m_site);
    m_email = makeField(QStringLiteral("Email"), QStringLiteral("jiraEmail"), section);
    rows->addWidget(m_email);
    m_token = makeField(QStringLiteral("API token"), QStringLiteral("jiraApiToken"), section);
    // Masks only what is drawn: text() still returns the real token, which showStoredValues
    // compares with the stored one.
    m_token->setEchoMode(QLineEdit::Password);
    rows->addWidget(m_token);
    m_tokenNotice = settings::makeCaption(
        QStringLiteral("No secret service is running: the API token is kept only until Tessarine quits."), section);
    // The notice's text and visibility are set again from the store by showStoredValues before the
    // constructor ends.
    m_tokenNotice->setObjectName(QStringLiteral("jiraTokenNotice"));
    rows->addWidget(m_tokenNotice);
    // What the last refresh ran into, where the fields that fix it are.
    m_lastError = settings::makeCaption(QString(), section);
    m_lastError->setObjectName(QStringLiteral("jiraLastError"));
    m_lastError->setWordWrap(true);
    // Plain text keeps angle brackets in an error literal; the label's default would guess and
    // might render them as rich text.
    m_lastError->setTextFormat(Qt::PlainText);
    m_lastError->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // showLastError tints the WindowText role, so the label has to draw with that role for the red
    // to appear.
    m_lastError->setForegroundRole(QPalette::WindowText);
    rows->addWidget(m_lastError);

    rows->addWidget(settings::makeToggle(QStringLiteral("Scoped API token (least privilege)"),
                                         jiraSettings::useScopedApiToken.model(m_store), "value", section));
    rows->addWidget(makeHelp(
        QStringLiteral(
            "Turn **on** if you created the token with **Create API token with scopes**. Tessarine loads your Cloud ID "
            "from your site’s `/_edge/tenant_info`, then calls `%1/ex/jira/{cloudId}/…` with the same Basic "
            "credentials. Minimum Jira scopes: **read:jira-user**, **read:jira-work**, **write:jira-work**. Turn "
            "**off** for a classic token (requests go to your `*.atlassian.net` URL only).")
            .arg(gatewayHost),
        QStringLiteral("jiraHelpScoped"), section));

    rows->addWidget(settings::makeToggle(QStringLiteral("Include all assigned issues (including Done)"),
                                         jiraSettings::includeDoneAssigned.model(m_store), "value", section));
    rows->addWidget(
        makeHelp(QStringLiteral("When off, the default query is open work only: assignee = currentUser() AND "
                                "statusCategory != Done. When on, every issue assigned to you is listed."),
                 QStringLiteral("jiraHelpIncludeDone"), section));
    rows->addWidget(makeHelp(QStringLiteral("Custom JQL (optional). When set, overrides the toggle above."),
                             QStringLiteral("jiraHelpJql"), section));

    m_jql = new QPlainTextEdit(section);
    m_jql->setObjectName(QStringLiteral("jiraJql"));
    m_jql->setPlaceholderText(QStringLiteral("JQL"));
    m_jql->setAccessibleName(QStringLiteral("JQL"));
    // Without this, Tab would insert a tab character into the query and the keyboard could not
    // move on to the next control.
    m_jql->setTabChangesFocus(true);
    m_jql->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    rows->addWidget(m_jql);

    // The limits 5 and 50 repeat the range declared for maxIssues in the settings, so the two must
    // be changed together.
    rows->addWidget(settings::makeStepperRow(
        QString(), QStringLiteral("Max issues"), jiraSettings::maxIssues.model(m_store), "value", 5, 50, 1,
        [](qint64 value) { return QString::number(value); }, section));

    auto* refresh = new QPushButton(QStringLiteral("Refresh issues now"), section);
    refresh->setObjectName(QStringLiteral("jiraRefreshNow"));
    refresh->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    rows->addWidget(refresh);

    // The user's edits write at once; only the user's own edits write, never a value shown.
    connect(m_site, &QLineEdit::textEdited, this,
            [this](const QString& text) { jiraSettings::siteURL.set(m_store, text); });
    // textEdited, unlike textChanged, is not emitted by setText, so filling the fields in
    // showStoredValues does not write back to the store.
    connect(m_email, &QLineEdit::textEdited, this,
            [this](const QString& text) { jiraSettings::email.set(m_store, text); });
    // The token is written once when editing ends: every write goes to the keyring.
    settings::commitWhenEditingEnds(m_token, &m_store, [this](const QString& text) { m_store.setJiraApiToken(text); });
    // QPlainTextEdit has no signal for user edits alone: textChanged follows setPlainText too.
    // That is why showStoredValues blocks the editor's signals while it fills the box.
    connect(m_jql, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_jql->signalsBlocked())
            jiraSettings::jql.set(m_store, m_jql->toPlainText());
    });
    // Connected to the document rather than the editor: blocking the editor's signals in
    // showStoredValues leaves the document's alone, so a query loaded from the store still resizes
    // the box.
    connect(m_jql->document(), &QTextDocument::contentsChanged, this, [this] {
        // Two to five lines, growing with the query.
        const int lines = std::clamp(static_cast<int>(m_jql->document()->size().height()), 2, 5);
        // The document margin applies above and below the text, hence twice.
        const int margins = m_jql->contentsMargins().top() + m_jql->contentsMargins().bottom()
                            + 2 * static_cast<int>(m_jql->document()->documentMargin());
        // A plain text edit's document reports its height in lines, not pixels, so it is
        // multiplied by the line spacing. At a spacing of 16, three lines give 48 plus margins;
        // nine lines are cut to five, giving 80, and the rest scrolls.
        m_jql->setFixedHeight(lines * m_jql->fontMetrics().lineSpacing() + margins);
    });
    // The page holds a plain pointer and doesn't reset it, so a manager that is passed in must
    // outlive the page's use of it.
    connect(refresh, &QPushButton::clicked, this, [this] {
        if (m_manager)
            m_manager->refreshJira();
    });
    if (m_manager)
        connect(m_manager, &JiraManager::lastErrorChanged, this, &JiraSettingsPage::showLastError);

    // The list holds member pointers of one type, so a signal added here must have the same
    // signature as these two.
    for (auto signal : {&WidgetSettingsStore::jiraApiTokenChanged, &WidgetSettingsStore::secretStorageAvailableChanged})
        connect(&m_store, signal, this, &JiraSettingsPage::showStoredValues);
    // A change to one setting refills the whole form; fields that already show their stored value
    // are left untouched.
    for (const auto* setting : {&jiraSettings::siteURL, &jiraSettings::email, &jiraSettings::jql})
        setting->onChange(m_store, this, [this] { showStoredValues(); });
    // The first fill comes after the layout because it reaches every text field and the notice.
    showStoredValues();
    showLastError();
    // Sizes the query box once by hand: with an empty stored query the fill above changes nothing,
    // so the document would send no signal and the box would keep its default height.
    emit m_jql->document()->contentsChanged();
}

void JiraSettingsPage::showLastError()
{
    const std::optional<QString> error = m_manager ? m_manager->lastError() : std::nullopt;
    m_lastError->setText(error.value_or(QString()));
    // Visibility follows the presence of an error, not its length, so the row takes no space when
    // there is none.
    m_lastError->setVisible(error.has_value());
    QPalette tinted = m_lastError->palette();
    // The shade is chosen from the page's palette, and only the label's own copy is changed. The
    // resulting palette event goes to the label, so it does not come back through the page's
    // changeEvent.
    tinted.setColor(QPalette::WindowText, errorTextColor(palette()));
    m_lastError->setPalette(tinted);
}

void JiraSettingsPage::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The red was picked for the previous window colour, so a switch between light and dark has to
    // pick it again.
    if (event->type() == QEvent::PaletteChange)
        showLastError();
}

void JiraSettingsPage::showStoredValues()
{
    auto show = [](QLineEdit* field, const QString& value) {
        // setText moves the cursor to the end and clears the undo history, so rewriting an equal
        // text would disturb someone typing in the middle of the field.
        if (field->text() != value)
            field->setText(value);
    };
    show(m_site, jiraSettings::siteURL.get(m_store));
    show(m_email, jiraSettings::email.get(m_store));
    // A token being typed reaches the store only when editing ends. Until then the store has the
    // old one, and a refill set off by another setting would overwrite the half-typed text.
    if (!settings::isEditing(m_token))
        show(m_token, m_store.jiraApiToken());
    m_tokenNotice->setText(m_store.secretStorageNotice(QStringLiteral("the API token")));
    m_tokenNotice->setVisible(!m_store.isSecretStorageAvailable());
    // Compared first for the same reason as the fields above: setPlainText resets the cursor and
    // the undo history.
    if (m_jql->toPlainText() != jiraSettings::jql.get(m_store)) {
        // Keeps textChanged from writing the value just read back to the store; the block ends
        // with this scope.
        const QSignalBlocker blocker(m_jql);
        m_jql->setPlainText(jiraSettings::jql.get(m_store));
    }
}

} // namespace tessarine::widgets::team

#include "moc_JiraSettingsPage.cpp"
