/*
 * Builds a small form that sends one message to the conversation held in the settings. Every
 * change of the draft, the choice or the manager's state leads to showState, which reads
 * everything afresh, so no widget holds state of its own besides the draft. Sending is
 * asynchronous: the manager calls back with the outcome, and only a posted message clears the
 * draft and calls the dismiss callback.
 */
#include "widgets/team/SlackQuickMessagePopoverContent.h"

#include "platform/words/TextUnits.h"
#include "settings/WidgetSettingsStore.h"
#include "widgets/team/JiraViewStyle.h"
#include "widgets/team/SlackManager.h"
#include "widgets/team/SlackSettings.h"
#include "widgets/team/SlackMessageField.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tessarine::widgets::team {

SlackQuickMessagePopoverContent::SlackQuickMessagePopoverContent(SlackManager& manager,
                                                                 settings::WidgetSettingsStore& store,
                                                                 std::function<void()> onDismiss, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_store(store), m_onDismiss(std::move(onDismiss))
{
    setObjectName(QStringLiteral("slackQuickMessage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    m_header = makeJiraLabel(QString(), JiraTextStyle::caption, JiraTextColor::secondary, this);
    m_header->setObjectName(QStringLiteral("slackQuickMessageHeader"));
    column->addWidget(m_header);

    m_field = new SlackMessageField(3, 8, this);
    m_field->setObjectName(QStringLiteral("slackQuickMessageField"));
    m_field->setPlaceholderText(QStringLiteral("Message"));
    m_field->setAccessibleName(QStringLiteral("Message"));
    column->addWidget(m_field, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("slackQuickMessageCancel"));
    // An auto-default button takes over as the default one when it gets the focus in a dialog.
    // With that off, Send stays the default.
    cancel->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    m_send = new QPushButton(QStringLiteral("Send"), this);
    m_send->setObjectName(QStringLiteral("slackQuickMessageSend"));
    m_send->setDefault(true);
    // As wide as it is while sending, so the button under the pointer keeps its place.
    m_send->setText(QStringLiteral("Sending…"));
    m_send->setMinimumWidth(m_send->sizeHint().width());
    m_send->setText(QStringLiteral("Send"));
    buttons->addWidget(m_send);
    column->addLayout(buttons);

    m_error = makeJiraLabel(QString(), JiraTextStyle::caption2, JiraTextColor::error, this);
    m_error->setObjectName(QStringLiteral("slackQuickMessageError"));
    m_error->setWordWrap(true);
    column->addWidget(m_error);

    connect(cancel, &QPushButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    connect(m_send, &QPushButton::clicked, this, &SlackQuickMessagePopoverContent::send);
    // Return in the field does not pass through the button, so its enabled state is checked here.
    // That stops an empty draft, or a second send while one is under way; send() itself checks
    // only for a channel.
    connect(m_field, &SlackMessageField::submitted, this, [this] {
        if (m_send->isEnabled())
            send();
    });
    connect(m_field, &QPlainTextEdit::textChanged, this, &SlackQuickMessagePopoverContent::showState);
    connect(&m_manager, &SlackManager::conversationsChanged, this, &SlackQuickMessagePopoverContent::showState);
    connect(&m_manager, &SlackManager::lastErrorChanged, this, &SlackQuickMessagePopoverContent::showState);
    connect(&m_manager, &SlackManager::isSendingChanged, this, &SlackQuickMessagePopoverContent::showState);
    // The widget is passed along with the callback because the store is held by reference and is
    // not owned here.
    slackSettings::selectedChannelId.onChange(m_store, this, [this] { showState(); });
    showState();
}

QString SlackQuickMessagePopoverContent::channelTitle() const
{
    const std::optional<QString> selected = slackSettings::selectedChannelId.get(m_store);
    if (!selected)
        return QStringLiteral("No channel");
    const SlackConversationItem* item = m_manager.conversation(selected);
    return item ? item->displayName : QStringLiteral("Channel");
}

// Safe to call at any time and as often as needed: it never changes the field's text, so the
// textChanged connection cannot lead back into it.
void SlackQuickMessagePopoverContent::showState()
{
    m_header->setText(QStringLiteral("Send to ") + platform::isolatedText(channelTitle()));
    // While a message is on its way the draft stays as it was sent and Send says so.
    const bool sending = m_manager.isSending();
    m_send->setText(sending ? QStringLiteral("Sending…") : QStringLiteral("Send"));
    // Trimming is only for this test, so a draft of spaces and line breaks cannot be sent. What
    // send() hands over is the text as typed.
    m_send->setEnabled(!sending && !m_field->trimmedText().isEmpty());
    // Read-only instead of disabled, so the field can keep the focus and its text can still be
    // selected. It also means that the text cleared after a post is the text that was sent, not
    // something typed meanwhile.
    m_field->setReadOnly(sending);
    const std::optional<QString> error = m_manager.lastError();
    m_error->setVisible(error.has_value());
    m_error->setText(error.value_or(QString()));
}

void SlackQuickMessagePopoverContent::send()
{
    // The choice is read at the moment of sending. Without one nothing goes out and the draft
    // stays.
    const std::optional<QString> channel = slackSettings::selectedChannelId.get(m_store);
    if (!channel)
        return;
    // The reply can arrive after the popover is gone. The guarded pointer is null by then, and the
    // callback leaves without touching the widget.
    QPointer<SlackQuickMessagePopoverContent> self(this);
    m_manager.sendMessage(*channel, m_field->toPlainText(), [self](bool posted) {
        if (!self || !posted)
            return;
        // Cleared before the dismiss callback runs, since that callback may end this widget;
        // nothing uses the pointer after it.
        self->m_field->clear();
        if (self->m_onDismiss)
            self->m_onDismiss();
    });
}

// The focus is set on the next pass of the event loop, once the show event has been handled.
// Because the field is the timer's context, the call is dropped if the field is destroyed first.
void SlackQuickMessagePopoverContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Typing goes to the message from the moment the popover is up.
    QTimer::singleShot(0, m_field, [field = m_field] { field->setFocus(Qt::PopupFocusReason); });
}

// The body is returned without a parent, so the caller has to take ownership of it. The content is
// its child and goes with it.
QWidget* makeSlackQuickMessagePopover(SlackManager& manager, settings::WidgetSettingsStore& store,
                                      std::function<void()> onDismiss)
{
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("slackQuickMessageBody"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* content = new SlackQuickMessagePopoverContent(manager, store, std::move(onDismiss), body);
    content->setMinimumSize(280, 120);
    layout->addWidget(content);
    return body;
}

} // namespace tessarine::widgets::team

#include "moc_SlackQuickMessagePopoverContent.cpp"
