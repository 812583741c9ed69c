/*
 * Holds the mirror's views: the strip item, the popover it opens, the preview inside that popover
 * and the settings page. A click on the strip item makes the anchor call a factory for
 * MirrorPopoverContent, which starts the camera when shown and stops it when hidden. Frames flow
 * from the session's sink through the popover into MirrorPreviewView, which scales and flips them
 * while painting. The settings page and the popover meet only in the mirrorHorizontally setting:
 * the page edits it, and the popover listens for its change.
 */
#include "widgets/media/MirrorViews.h"

#include "widgets/media/MirrorSettings.h"

#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/PopoverAnchor.h"
#include "strip/SymbolView.h"
#include "strip/SymbolButton.h"
#include "widgets/media/MirrorCameraSession.h"
#include "widgets/media/PrivacySettings.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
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

MirrorPreviewView::MirrorPreviewView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mirrorPreview"));
    setFixedSize(MirrorPopoverContent::kPreviewWidth, MirrorPopoverContent::kPreviewHeight);
}

void MirrorPreviewView::setFrame(const QImage& frame)
{
    // QImage shares its pixels, so keeping the frame costs no deep copy here.
    m_frame = frame;
    update();
}

void MirrorPreviewView::setMirrored(bool mirrored)
{
    // refresh() passes the setting on every status or error change, so an unchanged value must not
    // cause a repaint.
    if (m_mirrored == mirrored)
        return;
    m_mirrored = mirrored;
    update();
}

void MirrorPreviewView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 8, 8);
    painter.setClipPath(clip);
    // The ground under the picture, and all there is to see while no frame has been set.
    painter.fillRect(rect(), Qt::black);
    if (m_frame.isNull())
        return;
    if (m_mirrored) {
        // Flipped about the centre, like a mirror; the camera's own picture is left as it is.
        painter.translate(width(), 0);
        // The scale applies to a point before the shift does: x = 100 becomes -100, then 220 in a
        // 320 wide view. With the two calls swapped the picture would land outside the view.
        painter.scale(-1, 1);
    }
    // Expanding takes the larger of the two scale factors. For a 640x360 frame these are 0.5 and
    // 0.667, so it is drawn 426.7x240 and centred, with the sides cut by the widget's edge.
    const QSizeF scaled = QSizeF(m_frame.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    painter.drawImage(QRectF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                             scaled.height()),
                      m_frame);
}

MirrorPopoverContent::MirrorPopoverContent(MirrorCameraSession& camera, settings::WidgetSettingsStore& store,
                                           QWidget* parent)
    : QWidget(parent), m_camera(camera), m_store(store)
{
    setObjectName(QStringLiteral("mirrorPopoverContent"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    setMinimumWidth(kPreviewWidth + 24);
    // Made without a parent; addLayout() hands it to the outer layout.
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
    // Minimum and maximum both 0 is Qt's way to ask for a bar that just shows activity.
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

    // A blank page for a status that shown() cannot place.
    m_nothing = new QWidget(this);
    m_stack->addWidget(m_nothing);

    connect(&m_camera, &MirrorCameraSession::authorizationStatusChanged, this, &MirrorPopoverContent::refresh);
    connect(&m_camera, &MirrorCameraSession::setupErrorChanged, this, &MirrorPopoverContent::refresh);
    // A flip of the setting reaches an open popover at once through this callback.
    mirrorSettings::mirrorHorizontally.onChange(m_store, this, [this] { refresh(); });
    // The sink belongs to the session and may deliver frames outside this widget's own capture, so
    // m_capturing gates them.
    connect(m_camera.videoSink(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (m_capturing)
            m_preview->setFrame(frame.toImage());
    });
    // The signals report changes only, so the starting state has to be read once here.
    refresh();
}

MirrorPopoverContent::~MirrorPopoverContent()
{
    // Covers destruction while still visible, when hideEvent() has not run; without it the session
    // would miss the stop that matches our start.
    if (m_capturing)
        m_camera.stopCapture();
}

MirrorPopoverContent::Shown MirrorPopoverContent::shown() const
{
    switch (m_camera.authorizationStatus()) {
    case CameraAuthorizationStatus::authorized:
        // A setup error matters only once access is granted; the other states never look at it.
        return m_camera.setupError() ? Shown::error : Shown::preview;
    case CameraAuthorizationStatus::notDetermined: return Shown::progress;
    case CameraAuthorizationStatus::denied:
    // Restricted access gets the same page and message as denied access.
    case CameraAuthorizationStatus::restricted: return Shown::denied;
    }
    return Shown::nothing;
}

void MirrorPopoverContent::refresh()
{
    // Mirroring and error text are brought up to date whichever page is showing, so a later page
    // switch finds them ready.
    m_preview->setMirrored(mirrorSettings::mirrorHorizontally.get(m_store));
    m_error->setText(m_camera.setupErrorText());
    switch (shown()) {
    case Shown::preview: m_stack->setCurrentWidget(m_preview); break;
    case Shown::error: m_stack->setCurrentWidget(m_error); break;
    case Shown::progress: m_stack->setCurrentWidget(m_progress); break;
    case Shown::denied: m_stack->setCurrentWidget(m_denied); break;
    case Shown::nothing: m_stack->setCurrentWidget(m_nothing); break;
    }
}

void MirrorPopoverContent::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Permission may have changed in the desktop's settings while the popover was closed, so it is
    // asked for again at each show.
    m_camera.refreshAuthorizationStatus();
    if (!m_capturing) {
        // The flag goes up before the camera starts; in the other order a first frame delivered
        // during the call would be lost.
        m_capturing = true;
        m_camera.startCapture();
    }
}

void MirrorPopoverContent::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_capturing) {
        // Lowered before the stop, so late frames are dropped and the destructor does not stop a
        // second time.
        m_capturing = false;
        m_camera.stopCapture();
    }
}

MirrorMenuBarView::MirrorMenuBarView(MirrorCameraSession& camera, settings::WidgetSettingsStore& store,
                                     bool configureMenuBarPreview, QWidget* parent)
    : QWidget(parent), m_camera(camera), m_store(store), m_preview(configureMenuBarPreview)
{
    setObjectName(QStringLiteral("mirrorMenuBarView"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 1, 0, 0);
    row->setSpacing(4);
    m_symbol = new strip::SymbolButton(QStringLiteral("person.crop.square.badge.camera"), 17, this);
    // The whole item takes the click, left or right.
    m_symbol->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(m_symbol);
    setCursor(Qt::PointingHandCursor);
    strip::PopoverAnchor::Options options;
    // Large enough for the preview with its margins, which needs 344x264.
    options.contentSize = QSize(360, 300);
    options.forceDark = true;
    options.refreshInPlace = false;
    m_anchor = new strip::PopoverAnchor(this, options);
    connect(&m_store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this, &MirrorMenuBarView::refresh);
    refresh();
}

void MirrorMenuBarView::refresh()
{
    // The menu bar scale multiplies the base size of 17, so a scale of 2 gives 34. A preview
    // ignores the scale and stays at 17.
    m_symbol->setPixelSize(m_preview ? 17 : 17 * m_store.tessarineMenuBarScale());
    adjustSize();
    // adjustSize() resizes this widget only; a layout around it learns of the new size hint
    // through this call.
    updateGeometry();
}

void MirrorMenuBarView::mousePressEvent(QMouseEvent* event)
{
    // Other buttons go to the base class, which leaves the event unaccepted so that a parent can
    // have it.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        click();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void MirrorMenuBarView::click()
{
    // A click only ever opens: the popover closes itself on a click elsewhere.
    m_showPopover = true;
    updatePopover();
}

void MirrorMenuBarView::updatePopover()
{
    // The anchor gets the wanted state and two callbacks: the first lets it clear m_showPopover,
    // the second builds the content on demand. Both capture this view, and the content built
    // refers to the same camera and store.
    m_anchor->updatePopover(
        m_showPopover, [this] { m_showPopover = false; },
        [this] { return new MirrorPopoverContent(m_camera, m_store); });
}

strip::StripPopover* MirrorMenuBarView::popover() const
{
    return m_anchor->popover();
}

MirrorWidgetView::MirrorWidgetView(settings::WidgetSettingsStore& store, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("mirrorWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(settings::makeCaption(
        QStringLiteral("Click the camera icon in the strip to open a live preview. Tessarine uses the camera only "
                       "while the preview is open."),
        this));
    QGroupBox* preview = settings::makeSection(QStringLiteral("Preview"), this);
    // The toggle works on the setting's model through its value, so this page needs no slot of its
    // own and does not keep the store.
    settings::addRow(preview, settings::makeToggle(QStringLiteral("Flip like a mirror"),
                                                   mirrorSettings::mirrorHorizontally.model(store), "value", preview));
    settings::addRow(preview, settings::makeCaption(
                                  QStringLiteral("When on, the preview is mirrored horizontally so it feels like looking "
                                                 "into a mirror. Turn off to see the camera\u2019s normal left\u2013right "
                                                 "orientation."),
                                  preview));
    layout->addWidget(preview);
    // Takes up the spare height, so the caption and section stay at the top.
    layout->addStretch(1);
}

} // namespace tessarine::widgets::media
