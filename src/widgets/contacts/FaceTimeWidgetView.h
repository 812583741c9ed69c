#pragma once

#include "widgets/contacts/ContactPanel.h"

#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tessarine::platform {
class UserDefaults;
}

namespace tessarine::widgets::contacts {

class BusyIndicator;
class ContactFavoritesManager;
struct LinkOpener;

// The FaceTime panel: a number field, video and audio call buttons, a caption, and in the strip's
// popover the favourites row. A call opens in the desktop's call handler.
class FaceTimeWidgetView : public ContactPanel {
    Q_OBJECT
public:
    FaceTimeWidgetView(FaceTimeWidgetContentMode contentMode, ContactFavoritesManager& favoritesManager,
                       platform::UserDefaults& defaults, LinkOpener& opener, QWidget* parent = nullptr);

    bool canCall() const;
    void startCall(bool audio);
    void setCallStatus(std::optional<QString> message);
    std::optional<QString> callStatus() const { return m_callStatus; }
    // How long a status stays; 10 s unless a test shortens it.
    void setStatusClearDelay(int milliseconds) { m_statusClearDelay = milliseconds; }

    // While the desktop's calling app is looked up: the pressed button turns and both wait.
    bool isLookingUpCallApp() const { return m_lookingUp.has_value(); }

    QPushButton* videoButton() const { return m_video; }
    QPushButton* audioButton() const { return m_audio; }
    QLabel* caption() const { return m_caption; }

    static QString helpText();

protected:
    void favoriteTapped(const ContactFavorite& favorite) override;
    void appeared() override;
    void lookChanged() override;

private:
    void refresh();

    std::optional<QString> m_callStatus;
    // The button pressed, while its call's app is looked up.
    std::optional<QPushButton*> m_lookingUp;
    BusyIndicator* m_busy = nullptr;
    int m_statusClearDelay = 10000;
    QLineEdit* m_phone = nullptr;
    QPushButton* m_video = nullptr;
    QPushButton* m_audio = nullptr;
    QLabel* m_caption = nullptr;
};

} // namespace tessarine::widgets::contacts
