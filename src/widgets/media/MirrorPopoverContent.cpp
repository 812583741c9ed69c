/*
 * Shows the camera picture in the popover, or a page that stands in for it, and runs the camera
 * while the widget is shown. The constructor builds the stacked pages and ties the session's
 * signals and the mirror setting to refresh(), which asks shown() for the page to raise. Frames
 * travel from the session's video sink to the preview while m_capturing is set. showEvent() and
 * hideEvent() flip that flag together with startCapture() and stopCapture().
 */
#include "widgets/media/MirrorPopoverContent.h"

#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/SymbolButton.h"
#include "strip/SymbolView.h"
#include "widgets/media/MirrorCameraSession.h"
#include "widgets/media/MirrorPreviewView.h"
#include "widgets/media/MirrorSettings.h"
#include "widgets/media/PrivacySettings.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

namespace tessarine::widgets::media {

namespace {

const QString kCameraPane = QStringLiteral("camera");

} // namespace

MirrorPopoverContent::MirrorPopoverContent(MirrorCameraSession& camera, settings::WidgetSettingsStore& store,
                                           QWidget* parent)
    : QWidget(parent), m_camera(camera), m_store(store)
{
    setObjectName(QStringLiteral("mirrorPopoverContent"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    // Room for the preview plus the left and right margins: 320 + 12 + 12 = 344.
    setMinimumWidth(kPreviewWidth + 24);
    m_stack = new QStackedLayout;
    outer->addLayout(m_stack);

    m_preview = new MirrorPreviewView(this);
    m_stack->addWidget(m_preview);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("mirrorError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setFixedWidth(kPreviewWidth);
    // The popover's own (dark) palette reaches the label after construction: no colour fixed here.
    m_stack->addWidget(m_error);

    m_progress = new QWidget(this);
    auto* progressLayout = new QVBoxLayout(m_progress);
    auto* busy = new QProgressBar(m_progress);
    // An empty range turns the bar into a busy indicator, since the wait for a permission answer
    // has no measurable progress.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(80);
    progressLayout->addWidget(busy, 0, Qt::AlignCenter);
    m_stack->addWidget(m_progress);

    m_denied = new QWidget(this);
    auto* deniedLayout = new QVBoxLayout(m_denied);
    deniedLayout->setSpacing(10);
    deniedLayout->addStretch(1);
    auto* deniedText = new QLabel(QStringLiteral("Camera access is turned off for Tessarine."), m_denied);
    deniedText->setObjectName(QStringLiteral("mirrorDenied"));
    deniedText->setAlignment(Qt::AlignCenter);
    deniedText->setWordWrap(true);
    deniedLayout->addWidget(deniedText);
    m_privacyButton = new QPushButton(QStringLiteral("Open Privacy Settings\u2026"), m_denied);
    m_privacyButton->setObjectName(QStringLiteral("mirrorPrivacyButton"));
    m_privacyButton->setDefault(true);
    // Shown only where we know the desktop's privacy settings.
    m_privacyButton->setVisible(privacySettingsCommand(kCameraPane).has_value());
    connect(m_privacyButton, &QPushButton::clicked, this, [] { openPrivacySettings(kCameraPane); });
    deniedLayout->addWidget(m_privacyButton, 0, Qt::AlignCenter);
    deniedLayout->addStretch(1);
    m_denied->setFixedWidth(kPreviewWidth);
    m_stack->addWidget(m_denied);

    m_nothing = new QWidget(this);
    m_stack->addWidget(m_nothing);

    connect(&m_camera, &MirrorCameraSession::authorizationStatusChanged, this, &MirrorPopoverContent::refresh);
    connect(&m_camera, &MirrorCameraSession::setupErrorChanged, this, &MirrorPopoverContent::refresh);
    mirrorSettings::mirrorHorizontally.onChange(m_store, this, [this] { refresh(); });
    // Frames can come from the sink while this widget is hidden; they are dropped before the
    // costly conversion to an image.
    connect(m_camera.videoSink(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (m_capturing)
            m_preview->setFrame(frame.toImage());
    });
    // Sets the first page and the mirroring from the current state; otherwise the stack would stay
    // on the preview, its first page, until a signal came.
    refresh();
}

MirrorPopoverContent::~MirrorPopoverContent()
{
    // Once this destructor has run, a hide during QWidget's own destruction no longer reaches
    // hideEvent() of this class, so a running capture is stopped here. After a normal hide the
    // flag is already false and nothing is stopped twice.
    if (m_capturing)
        m_camera.stopCapture();
}

MirrorPopoverContent::Shown MirrorPopoverContent::shown() const
{
    // Permission is looked at first, so a setup error shows only when access is authorized; with
    // access denied the denied page wins.
    switch (m_camera.authorizationStatus()) {
    case CameraAuthorizationStatus::authorized:
        return m_camera.setupError() ? Shown::error : Shown::preview;
    case CameraAuthorizationStatus::notDetermined:
        return Shown::progress;
    case CameraAuthorizationStatus::denied:
    case CameraAuthorizationStatus::restricted:
        return Shown::denied;
    }
    // Reached when the status matches none of the cases; the blank page is shown then.
    return Shown::nothing;
}

void MirrorPopoverContent::refresh()
{
    m_preview->setMirrored(mirrorSettings::mirrorHorizontally.get(m_store));
    // The text is set before the page is chosen, so the error page never comes up with an older
    // message.
    m_error->setText(m_camera.setupErrorText());
    switch (shown()) {
    case Shown::preview:
        m_stack->setCurrentWidget(m_preview);
        break;
    case Shown::error:
        m_stack->setCurrentWidget(m_error);
        break;
    case Shown::progress:
        m_stack->setCurrentWidget(m_progress);
        break;
    case Shown::denied:
        m_stack->setCurrentWidget(m_denied);
        break;
    case Shown::nothing:
        m_stack->setCurrentWidget(m_nothing);
        break;
    }
}

void MirrorPopoverContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_camera.refreshAuthorizationStatus();
    // Qt can send a show event again without a hide this class has acted on; the flag keeps starts
    // and stops paired.
    if (!m_capturing) {
        // Set before the start, so a frame delivered during startCapture() is already accepted.
        m_capturing = true;
        m_camera.startCapture();
    }
}

void MirrorPopoverContent::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_capturing) {
        // Cleared first, so frames arriving during stopCapture() are ignored.
        m_capturing = false;
        m_camera.stopCapture();
    }
}

} // namespace tessarine::widgets::media

#include "moc_MirrorPopoverContent.cpp"
