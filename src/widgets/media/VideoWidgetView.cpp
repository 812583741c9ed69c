/*
 * Builds the full video remote and keeps it in step with the controller and the settings. The
 * constructor creates all child widgets, wires the buttons to the controller's commands and
 * connects every change signal to refresh(). A click does not touch the display itself: the
 * controller changes its state, signals it, and refresh() reads everything again. Polling of the
 * browser is started when the view is shown. A page title decides the layout: with one the header
 * appears, without one a message takes its place.
 */
#include "widgets/media/VideoWidgetView.h"

#include "settings/WidgetSettingsStore.h"
#include "strip/SymbolView.h"
#include "strip/TextStyle.h"
#include "widgets/media/VideoBrowserController.h"
#include "widgets/media/VideoSettings.h"
#include "widgets/media/VideoSymbolButton.h"
#include "widgets/media/VideoViewParts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tessarine::widgets::media {

namespace {

// The 48 x 48 picture beside the title; a play/pause button while the play button is hidden.
class ThumbnailBlock : public QWidget {
public:
    ThumbnailBlock(VideoBrowserController& controller, settings::WidgetSettingsStore& store, QWidget* parent)
        : QWidget(parent), m_controller(controller), m_store(store)
    {
        setObjectName(QStringLiteral("videoThumbnailBlock"));
        setFixedSize(48, 48);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF box(rect());
        // With the thumbnail switched off only a symbol is drawn, and the controller's picture is
        // not asked for.
        if (!m_store.videoShowThumbnail()) {
            paintVideoSymbol(painter, QStringLiteral("play.rectangle.fill"), box, 28, strip::secondaryColor(palette()));
            return;
        }
        QPainterPath clip;
        clip.addRoundedRect(box, 6, 6);
        // The picture below is drawn larger than the box on one side, so this clip both cuts it to
        // 48 x 48 and rounds its corners.
        painter.setClipPath(clip);
        const QImage image = m_controller.thumbnailImage();
        if (image.isNull()) {
            painter.fillRect(box, Qt::black);
            paintVideoSymbol(painter, QStringLiteral("film"), box, 22, Qt::white);
            return;
        }
        const QSizeF source = image.deviceIndependentSize();
        // Covers the box and keeps the picture's shape: a 160 x 90 picture gets max(0.3, 0.533),
        // is drawn about 85 x 48 and loses some 19 on each side.
        const double fill = std::max(box.width() / source.width(), box.height() / source.height());
        const QSizeF drawn = source * fill;
        painter.drawImage(QRectF(box.center().x() - drawn.width() / 2, box.center().y() - drawn.height() / 2,
                                 drawn.width(), drawn.height()),
                          image);
    }

    // Stands in for the play button, so it acts only while that button is hidden and the picture
    // is shown. Letting go outside the block does nothing, which lets the user back out of a
    // click.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())
            && m_store.videoShowThumbnail() && m_store.videoHidePlayButton())
            m_controller.togglePlayPause();
    }

private:
    // Neither object is owned; both must outlive the block, which reads them on each paint.
    VideoBrowserController& m_controller;
    settings::WidgetSettingsStore& m_store;
};

QLabel* secondaryLabel(QWidget* parent)
{
    // Plain text keeps browser names and hints from being read as markup, and a palette role
    // instead of a fixed colour lets the label follow the theme.
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setFont(strip::textStyleFont(strip::TextStyle::caption));
    return label;
}

} // namespace

VideoWidgetView::VideoWidgetView(VideoBrowserController& controller, settings::WidgetSettingsStore& store,
                                 QWidget* parent)
    : QWidget(parent), m_controller(controller), m_store(store)
{
    setObjectName(QStringLiteral("videoWidgetView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);

    m_header = new QWidget(this);
    auto* header = new QHBoxLayout(m_header);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    m_thumbnail = new ThumbnailBlock(controller, store, m_header);
    header->addWidget(m_thumbnail, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    m_title = new QLabel(m_header);
    m_title->setObjectName(QStringLiteral("videoTitle"));
    // Page titles come from the page: never read as markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    QFont titleFont = m_title->font();
    titleFont.setWeight(QFont::Medium);
    m_title->setFont(titleFont);
    column->addWidget(m_title);
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    m_browser = secondaryLabel(m_header);
    m_browser->setObjectName(QStringLiteral("videoBrowser"));
    m_time = secondaryLabel(m_header);
    m_time->setObjectName(QStringLiteral("videoTime"));
    QFont timeFont = m_time->font();
    // Digits of equal width keep the text from shifting sideways as the time runs.
    timeFont.setFamily(QStringLiteral("monospace"));
    m_time->setFont(timeFont);
    line->addWidget(m_browser);
    line->addWidget(m_time);
    line->addStretch(1);
    column->addLayout(line);
    header->addLayout(column, 1);
    layout->addWidget(m_header);

    m_message = secondaryLabel(this);
    m_message->setObjectName(QStringLiteral("videoMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    layout->addWidget(m_message);

    m_controls = new QWidget(this);
    m_controls->setObjectName(QStringLiteral("videoControls"));
    auto* controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(16);
    // This stretch and the one after the last button share the spare width, which keeps the
    // visible buttons centred when some are hidden.
    controls->addStretch(1);
    // Appends to the row, so the order of the calls below is the order on screen. The object name
    // identifies the button, and m_controls owns it.
    auto add = [&](const char* name, const QString& symbol, double size) {
        auto* button = new VideoSymbolButton(symbol, size, m_controls);
        button->setObjectName(QString::fromLatin1(name));
        controls->addWidget(button);
        return button;
    };
    m_seekBack = add("videoSeekBack", QStringLiteral("gobackward.10"), 17);
    m_playPause = add("videoPlayPause", QStringLiteral("play.fill"), 24);
    m_seekForward = add("videoSeekForward", QStringLiteral("goforward.10"), 17);
    m_nextEpisode = add("videoNextEpisode", QStringLiteral("arrow.right.circle.fill"), 20);
    m_nextEpisode->setToolTip(QStringLiteral(
        "Next episode: clicks Next in the page when possible; otherwise a real Shift-N is typed into the video’s own tab "
        "(synthetic keys are ignored on many sites), without bringing the browser forward."));
    m_nextEpisode->setAccessibleName(QStringLiteral("Next episode"));
    m_pip = add("videoPictureInPicture", QStringLiteral("pip"), 20);
    m_pip->setToolTip(QStringLiteral(
        "Picture in Picture: filled when the PiP window is open. Closing PiP from the browser’s window usually disarms auto "
        "re-entry when playback keeps going inline; tap the widget if a site fooled the heuristic. Muted outline means "
        "sticky re-entry is armed while PiP is closed between episodes."));
    m_pip->setAccessibleName(QStringLiteral("Picture in Picture"));
    controls->addStretch(1);
    layout->addWidget(m_controls);
    // Takes the spare height, so the header and buttons stay at the top.
    layout->addStretch(1);

    // With the controller as context these connections end when it is destroyed. The captured
    // `this` is the buttons' ancestor, so they are deleted along with the view.
    connect(m_seekBack, &QAbstractButton::clicked, &m_controller, [this] { m_controller.seekBackward(); });
    connect(m_playPause, &QAbstractButton::clicked, &m_controller, [this] { m_controller.togglePlayPause(); });
    connect(m_seekForward, &QAbstractButton::clicked, &m_controller, [this] { m_controller.seekForward(); });
    connect(m_nextEpisode, &QAbstractButton::clicked, &m_controller, [this] { m_controller.playNextEpisode(); });
    connect(m_pip, &QAbstractButton::clicked, &m_controller, [this] { m_controller.togglePictureInPicture(); });

    using C = VideoBrowserController;
    // The braces need signals of one and the same type, so a signal with other parameters has to
    // be connected separately. Any new controller state that refresh() reads needs its change
    // signal here, or the view goes stale.
    for (auto signal :
         {&C::pageTitleChanged, &C::thumbnailImageChanged, &C::isPlayingChanged, &C::currentTimeSecondsChanged,
          &C::durationSecondsChanged, &C::activeBrowserChanged, &C::automationHintChanged,
          &C::isPictureInPictureActiveChanged, &C::stickyPictureInPictureEnabledChanged})
        connect(&m_controller, signal, this, &VideoWidgetView::refresh);
    using S = settings::WidgetSettingsStore;
    for (auto signal :
         {&S::videoShowThumbnailChanged, &S::videoHidePlayButtonChanged, &S::videoHideSeekStepButtonsChanged})
        connect(&m_store, signal, this, &VideoWidgetView::refresh);
    videoSettings::hideSkipNextEpisodeButton.onChange(m_store, this, [this] { refresh(); });
    // Comes last because refresh() uses every child widget, and it gives the view its first
    // content before any signal arrives.
    refresh();
}

void VideoWidgetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs each time the view is shown, not just the first time, so startPolling() has to cope
    // with repeated calls.
    m_controller.startPolling();
}

// Rebuilds the whole display from the current state and remembers nothing between calls, so it can
// run after any change, in any order. The controller's title being present is what counts as
// having a video.
void VideoWidgetView::refresh()
{
    const auto title = m_controller.pageTitle();
    const bool hasVideo = title.has_value();
    m_header->setVisible(hasVideo);
    m_message->setVisible(!hasVideo);
    if (hasVideo) {
        // At most two lines of title.
        const QFontMetrics metrics(m_title->font());
        // Before the first layout the label may have no useful width yet, so at least 120 is
        // assumed.
        const int width = std::max(120, m_title->width());
        QString shown = *title;
        // The text is wrapped into a rectangle tall enough for any title, and the resulting height
        // shows whether it needs more than two lines.
        if (metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, shown).height()
            > metrics.lineSpacing() * 2)
            shown = metrics.elidedText(shown, Qt::ElideRight, width * 2 - metrics.averageCharWidth() * 4);
        m_title->setText(shown);
        m_title->setToolTip(QString());
        const auto browser = m_controller.activeBrowser();
        m_browser->setVisible(browser.has_value());
        m_browser->setText(browser ? platform::videoBrowserName(*browser) : QString());
        // Uses the same limit of one second as playbackTimeText: without a known length the whole
        // time label is hidden.
        m_time->setVisible(m_controller.durationSeconds() >= 1);
        m_time->setText(playbackTimeText(m_controller.currentTimeSeconds(), m_controller.durationSeconds()));
        m_thumbnail->update();
    } else {
        const auto hint = m_controller.automationHint();
        // A missing hint and an empty one are treated alike, so the message is not left blank by
        // either.
        m_message->setText(hint && !hint->isEmpty() ? *hint : VideoBrowserController::noVideoText());
    }
    // Seek and play buttons depend on the settings alone and stay without a video; the next
    // episode and picture in picture buttons also need one.
    const bool seek = !m_store.videoHideSeekStepButtons();
    m_seekBack->setVisible(seek);
    m_seekForward->setVisible(seek);
    m_playPause->setVisible(!m_store.videoHidePlayButton());
    m_playPause->setSymbol(m_controller.isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_nextEpisode->setVisible(!videoSettings::hideSkipNextEpisodeButton.get(m_store) && hasVideo);
    m_pip->setVisible(hasVideo);
    m_pip->setSymbol(m_controller.isPictureInPictureActive() ? QStringLiteral("pip.fill") : QStringLiteral("pip"));
    // An open window wins over the armed state, so the symbol is muted only while re-entry is
    // armed and the window is closed.
    m_pip->setMuted(m_controller.stickyPictureInPictureEnabled() && !m_controller.isPictureInPictureActive());
    // Hides the row when no button in it would show. `hasVideo` is enough for the last two
    // buttons, because picture in picture is then visible whatever the settings say.
    m_controls->setVisible(seek || !m_store.videoHidePlayButton() || hasVideo);
}

} // namespace tessarine::widgets::media

#include "moc_VideoWidgetView.cpp"
