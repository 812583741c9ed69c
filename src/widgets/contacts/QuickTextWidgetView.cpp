/*
 * Runs the text panel: a phone field and a message field feed two actions, sending through the
 * message sender and opening a draft through the link opener. Edits to either field end in
 * refresh(), which works out afresh what the buttons may do and whether the busy indicator covers
 * Send. Numbers also arrive from a tapped favourite or from the pending-phone preference, which is
 * emptied once used so that it is not applied twice. Outcomes go through setSendStatus() to the
 * status line. Send results arrive by callback, possibly after the panel is gone, so callbacks
 * hold a guarded pointer.
 */
#include "widgets/contacts/QuickTextWidgetView.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/messages/MessageSender.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/words/TextUnits.h"
#include "strip/BoundedTextInput.h"
#include "widgets/contacts/BusyIndicator.h"
#include "widgets/contacts/ContactActions.h"
#include "widgets/contacts/ContactFavoritesManager.h"
#include "widgets/contacts/ContactFunctions.h"
#include "settings/FormControls.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tessarine::widgets::contacts {

QuickTextWidgetView::QuickTextWidgetView(QuickTextWidgetContentMode contentMode,
                                         ContactFavoritesManager& favoritesManager, platform::UserDefaults& defaults,
                                         platform::MessageSender& sender, LinkOpener& opener, QWidget* parent)
    : ContactPanel(
        contentMode, favoritesManager, defaults, opener, kQuickTextLastPhoneKey,
        [](const ContactFavorite& favorite) {
            return favorite.displayName + QStringLiteral(" — ") + favorite.phoneNumber;
        },
        parent)
    , m_sender(sender)
{
    setObjectName(QStringLiteral("quickTextWidgetView"));
    QVBoxLayout* layout = panelLayout();
    m_phone = phoneField();
    m_phone->setObjectName(QStringLiteral("quickTextPhoneField"));

    auto* message = new strip::BoundedPlainTextEdit(this);
    message->setCharacterLimit([] { return kMaxMessageCharacters; });
    m_message = message;
    m_message->setObjectName(QStringLiteral("quickTextMessageField"));
    m_message->setPlaceholderText(QStringLiteral("Message"));
    settings::nameAfterPlaceholder(m_message);
    m_message->setTabChangesFocus(true);
    // Lets eventFilter() see Return before the text field turns it into a new line.
    m_message->installEventFilter(this);
    fitMessageHeight();
    layout->addWidget(m_message);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_send = new QPushButton(QStringLiteral("Send"), this);
    m_send->setObjectName(QStringLiteral("quickTextSendButton"));
    m_send->setDefault(true);
    // A child of the button, so refresh() can place it in the button's own coordinates.
    m_busy = new BusyIndicator(m_send);
    m_busy->hide();
    m_open = new QPushButton(QStringLiteral("Open in Messages"), this);
    m_open->setObjectName(QStringLiteral("quickTextOpenButton"));
    buttons->addWidget(m_send);
    buttons->addWidget(m_open);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    m_status = makePanelCaption(this);
    m_status->setObjectName(QStringLiteral("quickTextStatus"));
    m_status->hide();
    layout->addWidget(m_status);
    layout->addStretch(1);

    connect(m_phone, &QLineEdit::textChanged, this, &QuickTextWidgetView::refresh);
    connect(m_phone, &QLineEdit::returnPressed, this, [this] { focus(Field::body); });
    connect(m_message, &QPlainTextEdit::textChanged, this, &QuickTextWidgetView::messageEdited);
    connect(m_send, &QPushButton::clicked, this, &QuickTextWidgetView::sendMessage);
    connect(m_open, &QPushButton::clicked, this, &QuickTextWidgetView::openInMessages);
    // The strip item hands a number over through the preference; a later one reaches an open panel.
    connect(&m_defaults, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
        // Before the panel has appeared the number is left in the preference, where appeared()
        // picks it up. Should the clearing in applyPendingPhone() signal this key again, the text
        // is empty by then and the call returns at once.
        if (key == kQuickTextStripPendingPhoneKey && m_appeared)
            applyPendingPhone(m_defaults.string(kQuickTextStripPendingPhoneKey, QString()));
    });
    // Gives the buttons their symbols and first enabled state. It must come after m_status is
    // created, since lookChanged() does nothing while that is null.
    lookChanged();
}

void QuickTextWidgetView::lookChanged()
{
    if (!m_status)
        return; // still being built
    setButtonSymbol(m_open, QStringLiteral("arrow.up.forward.app"));
    // Passing the current status back in redraws its caption for the new look without changing
    // what it says.
    setSendStatus(m_sendStatus);
    refresh();
}

bool QuickTextWidgetView::canSend() const
{
    const QString phone = platform::trimmedWhitespaceAndNewlines(m_phone->text());
    // Three conditions: a number that is not blank, a message that is not blank, and a number that
    // still has something left after normalizing. Text in the phone field that normalizes to
    // nothing therefore keeps Send disabled.
    return !phone.isEmpty() && !platform::trimmedWhitespaceAndNewlines(m_message->toPlainText()).isEmpty()
           && !normalizePhoneNumber(phone).isEmpty();
}

bool QuickTextWidgetView::canOpenInMessages() const
{
    const QString phone = platform::trimmedWhitespaceAndNewlines(m_phone->text());
    // Unlike canSend(), this does not ask for message text itself; it is enough that a link can be
    // built from the number and the message.
    return !phone.isEmpty() && quickTextSMSURL(phone, m_message->toPlainText()).has_value();
}

void QuickTextWidgetView::sendMessage()
{
    // Checked here as well as on the button, because Return in the message field calls this method
    // directly, even while Send is disabled.
    if (m_isSending || !canSend())
        return;
    const QString phone = platform::trimmedWhitespaceAndNewlines(m_phone->text());
    setSendStatus(std::nullopt);
    m_isSending = true;
    refresh();
    // The outcome may come after the panel has been destroyed; the pointer is then null and the
    // callback does nothing.
    QPointer<QuickTextWidgetView> self(this);
    sendViaMessages(phone, m_message->toPlainText(), m_sender, [self, phone](SendOutcome outcome) {
        if (!self)
            return;
        self->m_isSending = false;
        if (!outcome.success) {
            self->setSendStatus(outcome.message);
        } else {
            // The number is remembered only after a successful hand-off, so a failed send leaves
            // the last stored one in place.
            self->m_defaults.setString(kQuickTextLastPhoneKey, phone);
            self->setSendStatus(kHandedOffMessage);
            QTimer::singleShot(self->m_noticeClearDelay, self, [self] {
                // Clears the status only if it still shows the hand-off notice, so an error that
                // replaced it in the meantime stays visible.
                if (self && self->m_sendStatus == kHandedOffMessage)
                    self->setSendStatus(std::nullopt);
            });
        }
        // The buttons are brought up to date before the signal, so listeners find the panel out of
        // its sending state.
        self->refresh();
        emit self->sendFinished();
    });
}

void QuickTextWidgetView::openInMessages()
{
    const QString phone = platform::trimmedWhitespaceAndNewlines(m_phone->text());
    const std::optional<QString> url = quickTextSMSURL(phone, m_message->toPlainText());
    if (!url)
        return;
    // Stored before the outcome is known, so the number is kept even if no handler starts. The
    // callback reports failures only; a successful start leaves the status as it was.
    m_defaults.setString(kQuickTextLastPhoneKey, phone);
    QPointer<QuickTextWidgetView> self(this);
    openLinkWithHandler(
        m_opener, QStringLiteral("sms"), draftLinkForHandler(*url), this, [self](std::optional<LinkFailure> failure) {
            if (self && failure)
                self->setSendStatus(*failure == LinkFailure::noHandler ? kNoDraftHandlerMessage
                                                                       : kDraftHandlerDidNotStartMessage);
        });
}

void QuickTextWidgetView::applyPendingPhone(const QString& text)
{
    const QString trimmed = platform::trimmedWhitespaceAndNewlines(text);
    // Blank text means nothing is pending, and the number already in the field is kept.
    if (trimmed.isEmpty())
        return;
    m_phone->setText(trimmed);
    m_defaults.setString(kQuickTextLastPhoneKey, trimmed);
    m_defaults.setString(kQuickTextStripPendingPhoneKey, QString());
    focus(Field::body);
}

std::optional<QuickTextWidgetView::Field> QuickTextWidgetView::focusedField() const
{
    if (m_phone->hasFocus())
        return Field::phone;
    if (m_message->hasFocus())
        return Field::body;
    return std::nullopt;
}

void QuickTextWidgetView::focus(Field field)
{
    if (field == Field::phone) {
        m_phone->setFocus(Qt::OtherFocusReason);
    } else {
        m_message->setFocus(Qt::OtherFocusReason);
        // Puts the cursor after existing text, so that typing carries on from there.
        m_message->moveCursor(QTextCursor::End);
    }
}

void QuickTextWidgetView::setSendStatus(std::optional<QString> status)
{
    m_sendStatus = std::move(status);
    // The last argument is false for a text beginning with "Handed" and true for others, so the
    // wording of the notice and this check must change together. Without a status the label keeps
    // its old text and is only hidden.
    if (m_sendStatus)
        setPanelCaption(m_status, *m_sendStatus, !m_sendStatus->startsWith(QLatin1String("Handed")));
    m_status->setVisible(m_sendStatus.has_value());
}

void QuickTextWidgetView::messageEdited()
{
    // setPlainText() below emits textChanged and re-enters this method before it returns;
    // m_cutting keeps that inner call from cutting again. Counting graphemes rather than code
    // units keeps an emoji made of several code points whole at the cut.
    if (!m_cutting && platform::graphemeCount(m_message->toPlainText()) > kMaxMessageCharacters) {
        // A longer text, typed or pasted, keeps its first characters.
        m_cutting = true;
        m_message->setPlainText(platform::graphemePrefix(m_message->toPlainText(), kMaxMessageCharacters));
        m_message->moveCursor(QTextCursor::End);
        m_cutting = false;
    }
    fitMessageHeight();
    refresh();
}

void QuickTextWidgetView::fitMessageHeight()
{
    // The field grows with its text from two lines to six, then scrolls.
    const int line = QFontMetrics(m_message->font()).lineSpacing();
    const int frame = 2 * m_message->frameWidth() + static_cast<int>(2 * m_message->document()->documentMargin());
    // A plain text edit's document gives its height in lines, not pixels. With a line spacing of
    // 16, a frame width of 1 and a margin of 4, the frame is 2 + 8 = 10: one line of text counts
    // as two and gives 42, nine count as six and give 106.
    const int lines = std::clamp(static_cast<int>(m_message->document()->size().height()), 2, 6);
    m_message->setFixedHeight(lines * line + frame);
}

void QuickTextWidgetView::refresh()
{
    m_send->setEnabled(canSend() && !m_isSending);
    m_open->setEnabled(canOpenInMessages());
    if (m_isSending) {
        m_send->setText(QString());
        m_send->setIcon(QIcon());
        // Centred in the button, which has neither text nor icon while sending: a button 80 wide
        // and an indicator 16 wide give x = 32.
        m_busy->move((m_send->width() - m_busy->width()) / 2, (m_send->height() - m_busy->height()) / 2);
        m_busy->show();
    } else {
        m_busy->hide();
        m_send->setText(QStringLiteral("Send"));
        setButtonSymbol(m_send, QStringLiteral("paperplane.fill"));
    }
}

bool QuickTextWidgetView::eventFilter(QObject* watched, QEvent* event)
{
    // Return in the message sends (the panel's default action); Shift-Return starts a new line.
    if (watched == m_message && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only Shift is tested, so Return with Ctrl or Alt sends too. Returning true swallows the
        // key even when sendMessage() declines, so a Return that cannot send adds no line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            sendMessage();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void QuickTextWidgetView::favoriteTapped(const ContactFavorite& favorite)
{
    m_phone->setText(favorite.phoneNumber);
    m_defaults.setString(kQuickTextLastPhoneKey, favorite.phoneNumber);
    // Drops a number still waiting from the strip, which would otherwise replace the tapped one
    // when the panel next appears.
    m_defaults.setString(kQuickTextStripPendingPhoneKey, QString());
    focus(Field::body);
}

void QuickTextWidgetView::appeared()
{
    // Read into a local first, because applyPendingPhone() empties the preference and the test
    // below needs the earlier value. With a number handed over the focus is already in the
    // message; without one it goes to the phone field.
    const QString pending = m_defaults.string(kQuickTextStripPendingPhoneKey, QString());
    applyPendingPhone(pending);
    if (platform::trimmedWhitespaceAndNewlines(pending).isEmpty())
        focus(Field::phone);
}

} // namespace tessarine::widgets::contacts

#include "moc_QuickTextWidgetView.cpp"
