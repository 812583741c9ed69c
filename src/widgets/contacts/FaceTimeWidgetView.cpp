/*
 * Starts calls to the number in a phone field and reports on them in a caption. Return, the two
 * buttons and a tapped favourite all lead to startCall(), whose callbacks report back through
 * m_lookingUp and setCallStatus(). Changes of text or state end in refresh(), which works out the
 * buttons, the busy indicator and the caption afresh from the field, m_lookingUp and m_callStatus.
 */
#include "widgets/contacts/FaceTimeWidgetView.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/words/TextUnits.h"
#include "widgets/contacts/BusyIndicator.h"
#include "widgets/contacts/ContactActions.h"
#include "widgets/contacts/ContactFavoritesManager.h"
#include "widgets/contacts/ContactFunctions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tessarine::widgets::contacts {

FaceTimeWidgetView::FaceTimeWidgetView(FaceTimeWidgetContentMode contentMode, ContactFavoritesManager& favoritesManager,
                                       platform::UserDefaults& defaults, LinkOpener& opener, QWidget* parent)
    : ContactPanel(
        contentMode, favoritesManager, defaults, opener, kFaceTimeLastPhoneKey,
        [](const ContactFavorite& favorite) {
            return favorite.displayName + QStringLiteral(" — FaceTime ") + favorite.phoneNumber;
        },
        parent)
{
    setObjectName(QStringLiteral("faceTimeWidgetView"));
    QVBoxLayout* layout = panelLayout();
    m_phone = phoneField();
    m_phone->setObjectName(QStringLiteral("faceTimePhoneField"));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    m_video = new QPushButton(QStringLiteral("FaceTime"), this);
    m_video->setObjectName(QStringLiteral("faceTimeVideoButton"));
    m_video->setDefault(true);
    m_audio = new QPushButton(QStringLiteral("Audio"), this);
    m_audio->setObjectName(QStringLiteral("faceTimeAudioButton"));
    buttons->addWidget(m_video);
    buttons->addWidget(m_audio);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    m_caption = makePanelCaption(this);
    m_caption->setObjectName(QStringLiteral("faceTimeCaption"));
    layout->addWidget(m_caption);
    layout->addStretch(1);

    connect(m_phone, &QLineEdit::textChanged, this, &FaceTimeWidgetView::refresh);
    // Return in the field doesn't pass through a button, so it needs its own test; the buttons are
    // disabled when no call can be made.
    connect(m_phone, &QLineEdit::returnPressed, this, [this] {
        if (canCall())
            startCall(false);
    });
    connect(m_video, &QPushButton::clicked, this, [this] { startCall(false); });
    connect(m_audio, &QPushButton::clicked, this, [this] { startCall(true); });
    // Sets the symbols and the first state of buttons and caption. It must follow the making of
    // m_caption, without which it returns at once.
    lookChanged();
}

void FaceTimeWidgetView::lookChanged()
{
    if (!m_caption)
        return; // still being built
    setButtonSymbol(m_video, QStringLiteral("video.fill"));
    setButtonSymbol(m_audio, QStringLiteral("phone.fill"));
    refresh();
}

QString FaceTimeWidgetView::helpText()
{
    return QStringLiteral("Opens your calling app with this number; you tap Call yourself.");
}

// Asks only whether a call link can be built from the number, so the video form serves for both
// buttons. The text is trimmed as in startCall(), so both judge the same number.
bool FaceTimeWidgetView::canCall() const
{
    return faceTimeCallURL(platform::trimmedWhitespaceAndNewlines(m_phone->text()), false).has_value();
}

void FaceTimeWidgetView::startCall(bool audio)
{
    // A tapped favourite gets here without a look at the buttons' state, so this is what stops a
    // second call during a lookup.
    if (m_lookingUp)
        return;
    const QString trimmed = platform::trimmedWhitespaceAndNewlines(m_phone->text());
    setCallStatus(std::nullopt);
    // The callbacks may come after the panel has gone, so they check this pointer first. The
    // pressed button is the panel's child and is there as long as the panel is.
    QPointer<FaceTimeWidgetView> self(this);
    QPushButton* pressed = audio ? m_audio : m_video;
    placeFaceTimeCall(
        trimmed, audio, kFaceTimeLastPhoneKey,
        [self](std::optional<QString> message) {
            if (self)
                self->setCallStatus(std::move(message));
        },
        m_defaults, m_opener, this,
        [self, pressed](bool lookingUp) {
            if (!self)
                return;
            self->m_lookingUp = lookingUp ? std::optional(pressed) : std::nullopt;
            self->refresh();
        });
}

// A message stays until its timer calls this again with nothing, which brings back the help text
// and starts no further timer. The panel is the timer's context, so nothing fires after its end.
void FaceTimeWidgetView::setCallStatus(std::optional<QString> message)
{
    m_callStatus = std::move(message);
    if (m_callStatus) {
        // Cleared when its time is up, whatever the caption shows by then.
        QTimer::singleShot(m_statusClearDelay, this, [this] { setCallStatus(std::nullopt); });
    }
    refresh();
}

void FaceTimeWidgetView::refresh()
{
    const bool enabled = canCall() && !m_lookingUp;
    m_video->setEnabled(enabled);
    m_audio->setEnabled(enabled);
    if (m_lookingUp) {
        if (!m_busy)
            m_busy = new BusyIndicator(this);
        QPushButton* pressed = *m_lookingUp;
        // Moves the one indicator onto whichever button was pressed. A change of parent hides a
        // widget, so show() has to follow.
        m_busy->setParent(pressed);
        // Sits 6 from the right edge, centred in height: a 16 by 16 indicator on a 90 by 28 button
        // goes to (68, 6).
        m_busy->move(pressed->width() - m_busy->width() - 6, (pressed->height() - m_busy->height()) / 2);
        m_busy->show();
    } else if (m_busy) {
        m_busy->hide();
    }
    if (m_callStatus)
        setPanelCaption(m_caption, *m_callStatus, true);
    else
        setPanelCaption(m_caption, helpText(), false);
}

void FaceTimeWidgetView::favoriteTapped(const ContactFavorite& favorite)
{
    // Must come before startCall(), which reads the number from the field. The number is stored as
    // the last one even if the call then fails or a lookup is still running.
    m_phone->setText(favorite.phoneNumber);
    m_defaults.setString(kFaceTimeLastPhoneKey, favorite.phoneNumber);
    m_phone->clearFocus();
    startCall(false);
}

void FaceTimeWidgetView::appeared()
{
    // Only a popover that has favourites leaves the field without focus; a panel, or a popover
    // with none, lets the user type at once.
    const bool favoritesShown = m_mode == ContactPanelMode::menuBarPopover && !m_manager.favorites().isEmpty();
    if (favoritesShown)
        m_phone->clearFocus();
    else
        m_phone->setFocus(Qt::OtherFocusReason);
}

} // namespace tessarine::widgets::contacts

#include "moc_FaceTimeWidgetView.cpp"
