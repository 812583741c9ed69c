#pragma once

#include "widgets/contacts/ContactPanel.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tessarine::platform {
class MessageSender;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::widgets::contacts {

class BusyIndicator;
class ContactFavoritesManager;
struct LinkOpener;

// The Quick Text panel: number and message fields, Send (through a phone, in the background) and Open
// in Messages (a draft in the desktop's text-message handler), a status line, and in the strip's
// popover the favourites row. A number the strip item hands over through the pending-phone preference
// fills the number field, also while the panel is open.
class QuickTextWidgetView : public ContactPanel {
    Q_OBJECT
public:
    enum class Field { phone, body };

    QuickTextWidgetView(QuickTextWidgetContentMode contentMode, ContactFavoritesManager& favoritesManager,
                        platform::UserDefaults& defaults, platform::MessageSender& sender, LinkOpener& opener,
                        QWidget* parent = nullptr);

    bool canSend() const;
    bool canOpenInMessages() const;
    void sendMessage();
    void openInMessages();
    void applyPendingPhone(const QString& text);

    bool isSending() const { return m_isSending; }
    std::optional<QString> sendStatus() const { return m_sendStatus; }
    std::optional<Field> focusedField() const;
    // How long the hand-off notice stays; 4 s unless a test shortens it.
    void setNoticeClearDelay(int milliseconds) { m_noticeClearDelay = milliseconds; }

    QPlainTextEdit* messageField() const { return m_message; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* openButton() const { return m_open; }
    QLabel* statusLabel() const { return m_status; }

signals:
    void sendFinished();

protected:
    void favoriteTapped(const ContactFavorite& favorite) override;
    void appeared() override;
    void lookChanged() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void setSendStatus(std::optional<QString> status);
    void messageEdited();
    void fitMessageHeight();
    void focus(Field field);

    platform::MessageSender& m_sender;
    bool m_isSending = false;
    std::optional<QString> m_sendStatus;
    int m_noticeClearDelay = 4000;
    bool m_cutting = false;
    QLineEdit* m_phone = nullptr;
    QPlainTextEdit* m_message = nullptr;
    QPushButton* m_send = nullptr;
    BusyIndicator* m_busy = nullptr;
    QPushButton* m_open = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace tessarine::widgets::contacts
