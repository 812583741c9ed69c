/*
 * Draws the browser video remote as one row of symbols and turns clicks on it into playback
 * commands. A single layout function places everything from the controller's state and the user's
 * settings, and sizing, painting, hit testing, tooltips and the reported control list all call it
 * afresh, so they agree without a cached copy. Clicks change nothing in the view itself: they go
 * to the controller, whose change signals lead back to a new size and repaint. Showing the widget
 * outside the preview starts the controller's polling.
 */
#include "widgets/media/VideoMenuBarView.h"

#include "widgets/media/VideoSettings.h"

#include "settings/WidgetSettingsStore.h"
#include "strip/SymbolView.h"
#include "widgets/media/VideoBrowserController.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace tessarine::widgets::media {

namespace {

// These lengths are unscaled; each use multiplies them by scale(). The tile is 16:9: 20 high gives
// 320 / 9, about 35.6 wide.
constexpr double kHeight = 26;
constexpr double kSpacing = 6;
constexpr double kSymbolSize = 17;
constexpr double kButtonWidth = 20;
constexpr double kTileWidth = 320.0 / 9.0;
constexpr double kTileHeight = 20;
constexpr double kTitleMaxWidth = 80;

// An empty result means the control has no tooltip; event() then hides any tip that is still
// showing.
QString stripHelp(VideoControl control)
{
    switch (control) {
    case VideoControl::nextEpisode:
        return QStringLiteral(
            "Next episode: in-page click, or a real Shift-N typed into the video’s own tab; no window "
            "comes forward. Needs the browser’s remote debugging port.");
    case VideoControl::pictureInPicture:
        return QStringLiteral(
            "Picture in Picture: filled when PiP is open. Closing PiP from the browser’s window usually "
            "disarms auto re-entry when playback keeps going inline; tap the widget if a site fooled the "
            "heuristic.");
    default:
        return {};
    }
}

} // namespace

// The controller and the store are held by reference, so both must outlive the view. The
// connections end with the view because it is their receiver or context object.
VideoMenuBarView::VideoMenuBarView(VideoBrowserController& controller, settings::WidgetSettingsStore& store,
                                   bool configureMenuBarPreview, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_store(store), m_preview(configureMenuBarPreview)
{
    setObjectName(QStringLiteral("videoMenuBarView"));
    setAttribute(Qt::WA_TranslucentBackground);
    using C = VideoBrowserController;
    // One loop can serve these signals because they share a member pointer type; a signal with
    // other parameters would need its own connect.
    for (auto signal : {&C::pageTitleChanged, &C::thumbnailImageChanged, &C::isPlayingChanged,
                        &C::isPictureInPictureActiveChanged, &C::stickyPictureInPictureEnabledChanged})
        connect(&m_controller, signal, this, &VideoMenuBarView::relayout);
    using S = settings::WidgetSettingsStore;
    for (auto signal : {&S::videoShowThumbnailChanged, &S::videoHidePlayButtonChanged,
                        &S::videoHideSeekStepButtonsChanged, &S::tessarineMenuBarScaleChanged})
        connect(&m_store, signal, this, &VideoMenuBarView::relayout);
    videoSettings::showTitle.onChange(m_store, this, [this] { relayout(); });
    videoSettings::hideSkipNextEpisodeButton.onChange(m_store, this, [this] { relayout(); });
    // Gives the widget its fixed size at once, before any signal has fired.
    relayout();
}

// The preview stays at 1.0 whatever menu bar scale the user has chosen.
double VideoMenuBarView::scale() const
{
    return m_preview ? 1.0 : m_store.tessarineMenuBarScale();
}

// Decides only whether layoutRow() adds the trailing inset. The next episode and Picture in
// Picture buttons need no test of their own, since they appear only when there is a page title.
bool VideoMenuBarView::hasVisibleControls() const
{
    return !m_store.videoHideSeekStepButtons() || !m_store.videoHidePlayButton()
           || m_controller.pageTitle().has_value();
}

// Places items from left to right, with x as the running edge, so the order of the place() calls
// is the order on screen. Each rect spans the full row height, which makes the whole column above
// and below a symbol clickable, while the gaps between rects belong to no control.
VideoMenuBarView::Layout VideoMenuBarView::layoutRow() const
{
    const double s = scale();
    const double height = kHeight * s;
    Layout out;
    double x = (m_store.videoShowThumbnail() ? 3 : 8) * s;
    auto place = [&](double width) {
        const QRectF rect(x, 0, width, height);
        x += width + kSpacing * s;
        return rect;
    };
    out.slotIsTile = m_store.videoShowThumbnail();
    out.slot = place(out.slotIsTile ? kTileWidth * s : kButtonWidth * s);
    const bool hasVideo = m_controller.pageTitle().has_value();
    auto button = [&](VideoControl control, const QString& symbol) {
        out.buttons.append({control, place(kButtonWidth * s), symbol});
    };
    if (!m_store.videoHideSeekStepButtons())
        button(VideoControl::seekBack, QStringLiteral("gobackward.10"));
    if (!m_store.videoHidePlayButton())
        button(VideoControl::playPause,
               m_controller.isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    if (!m_store.videoHideSeekStepButtons())
        button(VideoControl::seekForward, QStringLiteral("goforward.10"));
    if (!videoSettings::hideSkipNextEpisodeButton.get(m_store) && hasVideo)
        button(VideoControl::nextEpisode, QStringLiteral("arrow.right.circle.fill"));
    if (hasVideo)
        button(VideoControl::pictureInPicture,
               m_controller.isPictureInPictureActive() ? QStringLiteral("pip.fill") : QStringLiteral("pip"));
    // The hasVideo test also guards the dereference of the optional page title below.
    if (videoSettings::showTitle.get(m_store) && hasVideo) {
        QFont font = this->font();
        font.setPixelSize(qRound(13 * s));
        const QFontMetricsF metrics(font);
        const double maxWidth = kTitleMaxWidth * s;
        out.titleText = metrics.elidedText(*m_controller.pageTitle(), Qt::ElideRight, maxWidth);
        // Measuring after eliding lets a short title take only the room it needs. The cap still
        // matters because rounding up could pass a fractional maximum.
        out.title = place(std::min(maxWidth, std::ceil(metrics.horizontalAdvance(out.titleText))));
    }
    // The last item's spacing is not part of the row; the trailing inset is.
    x -= kSpacing * s;
    // At scale 1, without a thumbnail or video and with seek and play shown, the slot and three
    // buttons start at 8, 34, 60 and 86. The last ends at 106, and the inset makes the row 112
    // wide.
    out.width = x + (hasVisibleControls() ? 6 * s : 0);
    return out;
}

// The clickable areas, as opposed to what is drawn. The thumbnail takes over play/pause only while
// the play button is hidden; its empty symbol is never painted, because paintEvent() goes through
// row.buttons instead.
QList<VideoMenuBarView::Part> VideoMenuBarView::parts() const
{
    const Layout row = layoutRow();
    QList<Part> result;
    if (row.slotIsTile && m_store.videoHidePlayButton())
        result.append({VideoControl::thumbnail, row.slot, QString()});
    result.append(row.buttons);
    return result;
}

QList<strip::PaintedControl> VideoMenuBarView::paintedControls() const
{
    QList<strip::PaintedControl> controls;
    for (const Part& part : parts()) {
        QString name;
        switch (part.control) {
        case VideoControl::seekBack:
            name = QStringLiteral("Back 10 seconds");
            break;
        case VideoControl::playPause:
        case VideoControl::thumbnail:
            name = m_controller.isPlaying() ? QStringLiteral("Pause") : QStringLiteral("Play");
            break;
        case VideoControl::seekForward:
            name = QStringLiteral("Forward 10 seconds");
            break;
        case VideoControl::nextEpisode:
            name = QStringLiteral("Next episode");
            break;
        case VideoControl::pictureInPicture:
            name = QStringLiteral("Picture in Picture");
            break;
        }
        // toAlignedRect() rounds outwards, so the reported whole-pixel rect always covers the
        // fractional one.
        controls.append({name, part.rect.toAlignedRect()});
    }
    return controls;
}

QRectF VideoMenuBarView::titleRect() const
{
    return layoutRow().title;
}

QSize VideoMenuBarView::sizeHint() const
{
    const Layout row = layoutRow();
    return QSize(int(std::ceil(row.width)), int(std::ceil(kHeight * scale())));
}

// The fixed size has to follow the row, which grows and shrinks as buttons and title come and go.
// The explicit update() covers changes that leave the size alone, such as play turning into pause.
void VideoMenuBarView::relayout()
{
    setFixedSize(sizeHint());
    updateGeometry();
    update();
}

void VideoMenuBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The preview in the configure window only draws.
    if (!m_preview)
        m_controller.startPolling();
}

void VideoMenuBarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double s = scale();
    const Layout row = layoutRow();
    const QColor foreground = palette().color(QPalette::WindowText);
    if (row.slotIsTile) {
        // The slot is as tall as the row, so the tile is centred in it: at scale 1 it runs from 3
        // to 23 of 26.
        const QRectF tile(row.slot.left(), row.slot.center().y() - kTileHeight * s / 2, row.slot.width(),
                          kTileHeight * s);
        QPainterPath clip;
        // The radius is half the tile height, which makes the short ends semicircles.
        clip.addRoundedRect(tile, 10 * s, 10 * s);
        painter.save();
        painter.setClipPath(clip);
        const QImage image = m_controller.thumbnailImage();
        // Besides giving a placeholder, this keeps a null image's zero size out of the divisions
        // below.
        if (image.isNull()) {
            painter.fillRect(tile, Qt::black);
            paintVideoSymbol(painter, QStringLiteral("film"), tile, kSymbolSize * s * 0.8, Qt::white);
        } else {
            const QSizeF source = image.deviceIndependentSize();
            // The larger ratio fills the tile and lets the clip cut the excess. A 400 x 300 frame
            // at scale 1 gets 0.089 from the width, not 0.067 from the height, and is drawn about
            // 35.6 x 26.7, losing some 3.3 at top and bottom.
            const double fill = std::max(tile.width() / source.width(), tile.height() / source.height());
            const QSizeF drawn = source * fill;
            painter.drawImage(QRectF(tile.center().x() - drawn.width() / 2, tile.center().y() - drawn.height() / 2,
                                     drawn.width(), drawn.height()),
                              image);
        }
        // Drops the tile's clip, which would otherwise hide the buttons and title painted next.
        painter.restore();
    } else {
        paintVideoSymbol(painter, QStringLiteral("play.rectangle.fill"), row.slot, kSymbolSize * s, foreground);
    }
    // The dimmed colour marks the state where sticky Picture in Picture is on but no such window
    // is open.
    const bool mutedPip = m_controller.stickyPictureInPictureEnabled() && !m_controller.isPictureInPictureActive();
    for (const Part& part : row.buttons) {
        const QColor color =
            part.control == VideoControl::pictureInPicture && mutedPip ? strip::secondaryColor(palette()) : foreground;
        paintVideoSymbol(painter, part.symbol, part.rect, kSymbolSize * s, color);
    }
    if (!row.titleText.isEmpty()) {
        QFont font = this->font();
        // Must match the font in layoutRow(), where the text was elided and its rect measured.
        font.setPixelSize(qRound(13 * s));
        painter.setFont(font);
        painter.setPen(foreground);
        painter.drawText(row.title, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, row.titleText);
    }
}

// QWidget ignores presses by default, which would pass them to the parent; accepting here makes
// this widget receive the matching release.
void VideoMenuBarView::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

// The command depends on where the button is released, tested against the layout as it is at that
// moment. A release in a gap does nothing.
void VideoMenuBarView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    for (const Part& part : parts()) {
        if (!part.rect.contains(event->position()))
            continue;
        switch (part.control) {
        case VideoControl::seekBack:
            m_controller.seekBackward();
            break;
        case VideoControl::playPause:
        case VideoControl::thumbnail:
            m_controller.togglePlayPause();
            break;
        case VideoControl::seekForward:
            m_controller.seekForward();
            break;
        case VideoControl::nextEpisode:
            m_controller.playNextEpisode();
            break;
        case VideoControl::pictureInPicture:
            m_controller.togglePictureInPicture();
            break;
        }
        return;
    }
}

bool VideoMenuBarView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (const Part& part : parts()) {
            if (part.rect.contains(help->pos())) {
                const QString text = stripHelp(part.control);
                if (!text.isEmpty()) {
                    QToolTip::showText(help->globalPos(), text, this);
                    return true;
                }
            }
        }
        // Reached over a gap or a control without help text, so a tip from a neighbouring button
        // does not linger.
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QWidget::event(event);
}

} // namespace tessarine::widgets::media

#include "moc_VideoMenuBarView.cpp"
