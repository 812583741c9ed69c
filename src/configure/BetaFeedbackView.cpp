/*
 * Lays out the feedback form and keeps it in step with its model. Edits are copied from the
 * widgets into the model's public fields, and the model's signals come back to refresh, which
 * redraws all changing parts from the model's state. The view keeps little state of its own: the
 * key of the thumbnail on display and a timer that runs while a cooldown is counting down. The
 * static functions decide whether the form can be offered and fill in the model's options.
 */
#include "configure/BetaFeedbackView.h"

#include "configure/ConfigureAppearance.h"

#include "configure/ConfigureServices.h"
#include "settings/FormControls.h"

#include "feed/ServiceAddresses.h"
#include "platform/symbols/SymbolMap.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>

#ifndef TESSARINE_VERSION
#define TESSARINE_VERSION ""
#endif

namespace tessarine::configure {

// Runs the same feedbackURL check that sendFeedback does, so a form that is offered had a usable
// address at that moment. An unset callback counts as an empty address, which the check refuses.
bool BetaFeedbackView::isOffered(ConfigureServices& services)
{
    const QString base = services.feedbackBaseURL ? services.feedbackBaseURL() : QString();
    return feedbackURL(base, feed::feedbackEndpointPath()).has_value();
}

BetaFeedbackModel::Options BetaFeedbackView::defaultOptions(ConfigureServices& services)
{
    BetaFeedbackModel::Options options;
    // Both addresses are handed over as callbacks, not values, so the model asks for them at send
    // time and picks up a change made while the form is open.
    options.baseAddress = services.feedbackBaseURL;
    options.feedbackPath = feed::feedbackEndpointPath;
    // The application's own version comes first, then the one built in. With both empty,
    // appVersion stays unset and the upload has no such field.
    QString version = QCoreApplication::applicationVersion();
    if (version.isEmpty())
        version = QString::fromUtf8(TESSARINE_VERSION);
    if (!version.isEmpty())
        options.appVersion = version;
    options.operatingSystem = operatingSystemText(QSysInfo::kernelVersion());
    return options;
}

// The model is a child of the view and is deleted with it. Widgets come first, connections next
// and the first refresh last, because refresh uses nearly all the widgets as well as the timer.
BetaFeedbackView::BetaFeedbackView(ConfigureServices& services, BetaFeedbackModel::Options options, QWidget* parent)
    : QWidget(parent)
    , m_model(new BetaFeedbackModel(services.defaults, services.clock, services.http, std::move(options), this))
{
    setObjectName(QStringLiteral("betaFeedback"));
    // 400 for the content plus the 24 margin on either side; changing the margins means changing
    // the 48 too.
    setFixedWidth(400 + 48);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(20);

    auto* header = new QVBoxLayout;
    header->setSpacing(4);
    auto* heading = new QLabel(QStringLiteral("Send Feedback"), this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    header->addWidget(heading);
    header->addWidget(settings::makeSecondaryText(QStringLiteral("Help shape Tessarine during beta"), this));
    layout->addLayout(header);

    auto* message = new QVBoxLayout;
    message->setSpacing(8);
    auto* prompt = new QLabel(QStringLiteral("What would you like to share?"), this);
    message->addWidget(prompt);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("feedbackText"));
    settings::nameAfterLabel(m_text, prompt);
    // Tab leaves the field, as in the form's other fields: a tab typed into feedback is never meant,
    // and a field that keeps it holds the keys from everything below.
    m_text->setTabChangesFocus(true);
    m_text->setMinimumHeight(80);
    m_text->setMaximumHeight(120);
    message->addWidget(m_text);
    m_counter = settings::makeCaption(QString(), this);
    m_counter->setObjectName(QStringLiteral("wordCounter"));
    // The red is stored in the BrightText role, which lets refresh switch the counter between
    // normal and red by changing the foreground role alone, without building a new palette each
    // time.
    QPalette overLimit = m_counter->palette();
    overLimit.setColor(QPalette::BrightText, QColor(220, 38, 38));
    m_counter->setPalette(overLimit);
    message->addWidget(m_counter);
    layout->addLayout(message);

    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(new QLabel(QStringLiteral("Type"), this));
    typeRow->addStretch(1);
    m_type = new QButtonGroup(this);
    for (auto type : {BetaFeedbackType::feedback, BetaFeedbackType::bug, BetaFeedbackType::idea}) {
        auto* button = new SegmentButton(title(type), this);
        button->setObjectName(QStringLiteral("type:") + toString(type));
        button->setCheckable(true);
        // The enumerator's value serves as the button's id, and the idClicked handler casts it
        // back. Renumbering the enum is harmless as long as both ends go on using these casts.
        m_type->addButton(button, static_cast<int>(type));
        typeRow->addWidget(button);
    }
    // Id 0 is feedback, matching the model's initial feedbackType. The two have to agree, since
    // checking a button from code does not emit idClicked and so would not update the model.
    m_type->button(0)->setChecked(true);
    layout->addLayout(typeRow);

    auto* attach = new SymbolButton(QStringLiteral("plus.circle"), QStringLiteral("Attach Screenshot"), this);
    attach->setObjectName(QStringLiteral("attachScreenshot"));
    attach->setFlat(true);
    auto* attachLine = new QHBoxLayout;
    attachLine->addWidget(attach);
    // A large picture takes a while to read: the sheet says so meanwhile.
    m_attaching = settings::makeCaption(QStringLiteral("Reading the picture…"), this);
    m_attaching->setObjectName(QStringLiteral("attachingPicture"));
    attachLine->addWidget(m_attaching);
    attachLine->addStretch(1);
    layout->addLayout(attachLine);

    m_attachmentRow = new QFrame(this);
    m_attachmentRow->setObjectName(QStringLiteral("attachmentRow"));
    {
        auto* row = new QHBoxLayout(m_attachmentRow);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(12);
        m_thumbnail = new QLabel(m_attachmentRow);
        row->addWidget(m_thumbnail);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(4);
        m_fileName = new QLabel(m_attachmentRow);
        m_fileName->setObjectName(QStringLiteral("attachedFileName"));
        // A file name is arbitrary text; plain format keeps one containing markup from being
        // rendered as rich text.
        m_fileName->setTextFormat(Qt::PlainText);
        texts->addWidget(m_fileName);
        m_attachmentState = settings::makeCaption(QStringLiteral("Screenshot attached"), m_attachmentRow);
        m_attachmentState->setObjectName(QStringLiteral("attachmentState"));
        // Same arrangement as the word counter: refresh picks the red role when the picture is
        // over the limit.
        QPalette refused = m_attachmentState->palette();
        refused.setColor(QPalette::BrightText, QColor(220, 38, 38));
        m_attachmentState->setPalette(refused);
        texts->addWidget(m_attachmentState);
        row->addLayout(texts, 1);
        auto* remove = new QPushButton(QStringLiteral("Remove"), m_attachmentRow);
        remove->setObjectName(QStringLiteral("removeAttachment"));
        remove->setFlat(true);
        row->addWidget(remove);
        // Goes straight to the model, whose changed signal then makes refresh hide the row.
        connect(remove, &QPushButton::clicked, m_model, &BetaFeedbackModel::removeAttachment);
    }
    layout->addWidget(m_attachmentRow);

    auto* emailBox = new QVBoxLayout;
    emailBox->setSpacing(8);
    auto* emailLabel = new QLabel(QStringLiteral("Email (optional)"), this);
    emailBox->addWidget(emailLabel);
    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("email"));
    settings::nameAfterLabel(m_email, emailLabel);
    m_email->setPlaceholderText(QStringLiteral("you@example.com"));
    emailBox->addWidget(m_email);
    layout->addLayout(emailBox);

    m_error = settings::makeCaption(QString(), this);
    m_error->setObjectName(QStringLiteral("sendError"));
    QPalette red = m_error->palette();
    red.setColor(QPalette::BrightText, QColor(220, 38, 38));
    m_error->setPalette(red);
    // This caption shows nothing but errors, so its red role is fixed here and refresh changes
    // only its text and visibility.
    m_error->setForegroundRole(QPalette::BrightText);
    layout->addWidget(m_error);
    m_cooldown = settings::makeCaption(QString(), this);
    m_cooldown->setObjectName(QStringLiteral("cooldown"));
    layout->addWidget(m_cooldown);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    m_send = new QPushButton(QStringLiteral("Send Feedback"), this);
    m_send->setObjectName(QStringLiteral("sendFeedback"));
    m_send->setDefault(true);
    layout->addWidget(m_send);

    // Created stopped; refresh starts it when there is a cooldown to count down.
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &BetaFeedbackView::tick);

    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        // The model has to be updated before refresh, which reads the word count and canSend from
        // it. The other way round, the counter and the button would lag one edit behind.
        m_model->feedbackText = m_text->toPlainText();
        refresh();
    });
    // No refresh is needed for the email or the type, as neither affects the counter, the button
    // or anything else refresh draws.
    connect(m_email, &QLineEdit::textChanged, this, [this](const QString& text) { m_model->email = text; });
    connect(m_type, &QButtonGroup::idClicked, this,
            [this](int id) { m_model->feedbackType = static_cast<BetaFeedbackType>(id); });
    connect(attach, &QPushButton::clicked, this, &BetaFeedbackView::pickAttachment);
    connect(m_send, &QPushButton::clicked, m_model, &BetaFeedbackModel::sendFeedback);
    // changed also arrives when a background read ends, which is how the reading caption
    // disappears and the attachment row comes up.
    connect(m_model, &BetaFeedbackModel::changed, this, &BetaFeedbackView::refresh);
    connect(m_model, &BetaFeedbackModel::sendFinished, this, &BetaFeedbackView::refresh);
    connect(m_model, &BetaFeedbackModel::dismissRequested, this, &BetaFeedbackView::dismissed);
    refresh();
}

// Uses the injected picker when one is set, otherwise the file dialog. Cancelling the dialog gives
// an empty name, turned into nullopt here, so an existing attachment stays as it was.
void BetaFeedbackView::pickAttachment()
{
    const std::optional<QString> path = m_filePicker ? m_filePicker(this) : [this]() -> std::optional<QString> {
        const QString picked =
            QFileDialog::getOpenFileName(this, QStringLiteral("Attach Screenshot"), QString(),
                                         QStringLiteral("Images (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.tif *.tiff)"));
        return picked.isEmpty() ? std::nullopt : std::optional<QString>(picked);
    }();
    // Read on a worker; a file that is no readable image attaches nothing and says nothing.
    if (path)
        m_model->attachFile(*path);
}

// Each second's refresh updates the countdown; the one that finds no time left stops the timer and
// may enable the send button.
void BetaFeedbackView::tick()
{
    refresh();
}

void BetaFeedbackView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The cooldown depends on the clock and on a stored date, and both may have moved on since the
    // last refresh, so the form is brought up to date when it is shown.
    refresh();
}

// Redraws from the model without changing it, so it can be called at any time and repeatedly.
// Anything new that depends on model state belongs here, not in a separate handler.
void BetaFeedbackView::refresh()
{
    const int words = m_model->wordCount();
    m_counter->setText(QStringLiteral("%1 / %2 words").arg(words).arg(BetaFeedbackModel::kWordLimit));
    // Exactly 500 words is still within the limit and stays grey; 501 turns the counter red, the
    // same boundary that canSend uses.
    m_counter->setForegroundRole(words > BetaFeedbackModel::kWordLimit ? QPalette::BrightText
                                                                       : QPalette::PlaceholderText);

    const std::optional<FeedbackAttachment>& attachment = m_model->attachment;
    m_attachmentRow->setVisible(attachment.has_value());
    // The pixmap is rebuilt only when the image's cache key differs from the one on display, so
    // the refreshes on each keystroke and timer tick don't convert the same thumbnail again.
    if (attachment && m_shownThumbnail != attachment->thumbnail.cacheKey()) {
        m_shownThumbnail = attachment->thumbnail.cacheKey();
        m_thumbnail->setPixmap(QPixmap::fromImage(attachment->thumbnail));
    }
    m_fileName->setVisible(attachment.has_value());
    m_fileName->setText(attachment ? attachment->fileName : QString());
    // overLimit is set while the picture is read, so the warning shows before the user sends
    // rather than after.
    const bool refused = attachment && attachment->overLimit;
    m_attachmentState->setText(refused ? QStringLiteral("Over the 5 MB limit: it will not be sent")
                                       : QStringLiteral("Screenshot attached"));
    m_attachmentState->setForegroundRole(refused ? QPalette::BrightText : QPalette::PlaceholderText);
    m_attaching->setVisible(m_model->isAttaching());

    m_error->setVisible(m_model->sendError().has_value());
    m_error->setText(m_model->sendError().value_or(QString()));
    const double remaining = m_model->cooldownRemaining();
    m_cooldown->setVisible(remaining > 0);
    m_cooldown->setText(QStringLiteral("You can send again in ") + cooldownClock(remaining));
    // The isActive check matters: start() on a running timer begins its interval anew, so
    // refreshes from steady typing could keep putting off the next tick. Once nothing remains the
    // timer stops, and an idle form costs no wakeups.
    if (remaining > 0 && !m_timer->isActive())
        m_timer->start();
    else if (remaining <= 0)
        m_timer->stop();

    // canSend is false while a send is under way, so the disabled button keeps a second click from
    // posting the same feedback twice. An empty text, too many words, a picture still being read
    // or a running cooldown disable it as well.
    m_send->setEnabled(m_model->canSend());
    m_send->setText(m_model->isSending() ? QStringLiteral("Sending…") : QStringLiteral("Send Feedback"));
}

} // namespace tessarine::configure

#include "moc_BetaFeedbackView.cpp"
