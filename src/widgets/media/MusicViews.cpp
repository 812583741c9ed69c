/*
 * Draws the music widget's two views, the strip item and the main view, and the artwork and bars
 * they share. Both views work the same way: the constructor builds the children, connects the
 * buttons to the controller, and connects controller and setting changes to refresh(). That method
 * reads all state afresh and pushes it into the children, so no change is tracked piece by piece.
 * The children decide for themselves whether to repaint or to run a timer. Controller and store
 * are held by reference and must outlive the views.
 */
#include "widgets/media/MusicViews.h"

#include "widgets/media/MusicSettings.h"

#include "settings/WidgetSettingsStore.h"
#include "strip/SymbolView.h"
#include "strip/SymbolButton.h"
#include "widgets/media/MusicController.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::media {

namespace {

// Seconds since 1 January 2001, UTC: the reference the bars' motion is measured from.
double secondsSinceReferenceDate()
{
    // The reference date as Unix time in milliseconds. A clock reading of 978307201500 gives 1.5
    // seconds.
    constexpr qint64 kReferenceMs = 978307200000LL;
    return double(QDateTime::currentMSecsSinceEpoch() - kReferenceMs) / 1000.0;
}

// Rounds to whole pixels and never goes below 1, because Qt rejects a pixel size of zero or less.
// A size of 19.5 becomes 20.
QFont sizedFont(double pixelSize, QFont::Weight weight = QFont::Normal)
{
    QFont font;
    font.setPixelSize(std::max(1, int(std::lround(pixelSize))));
    font.setWeight(weight);
    return font;
}

} // namespace

QColor visualizerBarColor(const QColor& color)
{
    // An invalid colour stays invalid, so a caller can still tell that no colour was set.
    if (!color.isValid())
        return color;
    QColor bar = color.toRgb();
    // Replaces the alpha instead of multiplying it: a colour with alpha 1.0 and one with 0.1 both
    // come out at 0.4.
    bar.setAlphaF(0.4f);
    return bar;
}

MusicVisualizerView::MusicVisualizerView(bool isPlaying, double size, QColor color, double barWidth, double spacing,
                                         QWidget* parent)
    : QWidget(parent), m_isPlaying(isPlaying), m_size(size), m_color(std::move(color)), m_barWidth(barWidth),
      m_spacing(spacing), m_now(secondsSinceReferenceDate)
{
    setObjectName(QStringLiteral("musicVisualizer"));
    // Uses m_size, which the initialiser list has already set. The timer is only prepared here;
    // the first show event starts it if music is playing.
    setFixedSize(sizeHint());
    m_timer.setInterval(kFrameIntervalMs);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

std::array<double, 3> MusicVisualizerView::barFractions(double t, bool isPlaying)
{
    if (!isPlaying)
        return {0.05, 0.05, 0.05};
    // The two weights in each line add up to 1, so the absolute value stays within 0 to 1 and the
    // fraction within 0.2 to 0.8. The differing speeds and phases keep the bars from moving
    // together. At t = 0 they are about 0.38, 0.74 and 0.77.
    return {0.6 * std::abs(0.7 * std::sin(2 * t) + 0.3 * std::cos(1.2 * t)) + 0.2,
            0.6 * std::abs(0.6 * std::sin(3.2 * t + 1) + 0.4 * std::cos(1.8 * t)) + 0.2,
            0.6 * std::abs(0.5 * std::sin(5 * t + 2) + 0.5 * std::cos(2.5 * t)) + 0.2};
}

std::array<double, 3> MusicVisualizerView::barHeights(double t, bool isPlaying, double size)
{
    std::array<double, 3> heights = barFractions(t, isPlaying);
    // The floor matters for small idle bars: at size 22 the idle fraction 0.05 gives 1.1, which is
    // raised to 2, while at size 48 it gives 2.4 and stands.
    for (double& height : heights)
        height = std::max(size * height, 2.0);
    return heights;
}

void MusicVisualizerView::setIsPlaying(bool isPlaying)
{
    if (m_isPlaying == isPlaying)
        return;
    // Must be stored before updateTimer(), which reads it. The update() after it is what draws the
    // idle bars when playback stops, since the stopped timer brings no further frame.
    m_isPlaying = isPlaying;
    updateTimer();
    update();
}

void MusicVisualizerView::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    update();
}

QSize MusicVisualizerView::sizeHint() const
{
    // Rounded up, so a fractional size still fits inside the widget.
    const int side = int(std::ceil(m_size));
    return {side, side};
}

void MusicVisualizerView::showEvent(QShowEvent* event)
{
    // The widget already counts as visible here, so updateTimer() can start the timer.
    QWidget::showEvent(event);
    updateTimer();
}

void MusicVisualizerView::hideEvent(QHideEvent* event)
{
    // After hide(), or when a parent is hidden, isVisible() is already false at this point and the
    // timer stops.
    QWidget::hideEvent(event);
    updateTimer();
}

// The one place that starts or stops the timer, called after either of its two conditions may have
// changed.
void MusicVisualizerView::updateTimer()
{
    // Idle bars never change, so nothing wakes the program for them.
    if (m_isPlaying && isVisible())
        m_timer.start();
    else
        m_timer.stop();
}

void MusicVisualizerView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The fallback is read at each paint, so the bars follow a palette change without a call to
    // setColor().
    QColor color = m_color.isValid() ? m_color : palette().color(QPalette::WindowText);
    painter.setBrush(visualizerBarColor(color));
    const std::array<double, 3> heights = barHeights(m_now(), m_isPlaying, m_size);
    // Three bars and two gaps, centred in the widget. With width 3 and spacing 3 the row is 15
    // wide, so in a 22 pixel widget the bars start at 3.5, 9.5 and 15.5.
    const double rowWidth = 3 * m_barWidth + 2 * m_spacing;
    double x = (width() - rowWidth) / 2.0;
    for (double height : heights) {
        // Centred vertically, so a bar grows up and down from the middle instead of rising from a
        // base line.
        painter.drawRoundedRect(QRectF(x, (this->height() - height) / 2.0, m_barWidth, height), 1, 1);
        x += m_barWidth + m_spacing;
    }
}

MusicArtView::MusicArtView(Shape shape, double side, double frame, QWidget* parent)
    : QWidget(parent), m_shape(shape), m_side(side), m_frame(frame)
{
    setObjectName(QStringLiteral("musicArt"));
    setFixedSize(sizeHint());
}

void MusicArtView::setImage(const QImage& image)
{
    // Compares the identity of the image data, not its pixels, which is cheap enough for every
    // refresh. Two null images have equal keys, so the placeholder is not repainted for nothing.
    if (m_image.cacheKey() == image.cacheKey())
        return;
    m_image = image;
    update();
}

// The side is the drawn picture and the frame is the widget around it; the difference becomes an
// even margin.
void MusicArtView::setSide(double side, double frame)
{
    m_side = side;
    m_frame = frame;
    setFixedSize(sizeHint());
    // Needed even when the widget's size stays the same, because the side may have changed inside
    // an equal frame.
    update();
}

QSize MusicArtView::sizeHint() const
{
    const int side = int(std::ceil(m_frame));
    return {side, side};
}

void MusicArtView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture's square, centred in the frame: a side of 20 in a frame of 26 starts at 3, 3.
    const QRectF box((width() - m_side) / 2.0, (height() - m_side) / 2.0, m_side, m_side);
    QPainterPath clip;
    if (m_shape == Shape::stripCircle)
        clip.addEllipse(box);
    else
        clip.addRoundedRect(box, 6, 6);
    if (!m_image.isNull()) {
        // Scaled to fill, the overflow cut off by the shape.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        // For a 600 by 300 image in that 20 pixel square, the scaled size is 40 by 20 and the
        // target starts at x = 13 - 20 = -7, so 10 pixels are cut off on each side.
        const QRectF target(box.center().x() - scaled.width() / 2, box.center().y() - scaled.height() / 2,
                            scaled.width(), scaled.height());
        painter.setClipPath(clip);
        painter.drawImage(target, m_image);
        return;
    }
    painter.setPen(Qt::NoPen);
    if (m_shape == Shape::stripCircle) {
        QColor fill = palette().color(QPalette::WindowText);
        fill.setAlphaF(0.2f);
        painter.setBrush(fill);
        painter.drawEllipse(box);
        // The pen was off so that the disc has no outline, and it has to be set again for the
        // text. The font follows the side: 20 gives 13 pixels.
        painter.setPen(strip::secondaryColor(palette()));
        painter.setFont(sizedFont(m_side * 13.0 / 20.0, QFont::Medium));
    } else {
        // Fixed colours and a fixed 22 pixel mark, so this placeholder follows neither the palette
        // nor the side.
        painter.setBrush(QColor(255, 255, 255, 191));
        painter.drawEllipse(box);
        painter.setPen(QColor(128, 128, 128));
        painter.setFont(sizedFont(22, QFont::Medium));
    }
    painter.drawText(box, Qt::AlignCenter, QStringLiteral("?"));
}

MusicMenuBarView::MusicMenuBarView(MusicController& controller, settings::WidgetSettingsStore& store,
                                   bool configureMenuBarPreview, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_store(store), m_preview(configureMenuBarPreview)
{
    setObjectName(QStringLiteral("musicMenuBarView"));
    m_row = new QHBoxLayout(this);
    m_row->setSpacing(6);
    // The sizes given here are those for scale 1; refresh() at the end of the constructor applies
    // the real scale.
    m_art = new MusicArtView(MusicArtView::Shape::stripCircle, 20, 26, this);
    m_previous = new strip::SymbolButton(QStringLiteral("backward.fill"), 17, this);
    m_previous->setObjectName(QStringLiteral("musicPrevious"));
    m_playPause = new strip::SymbolButton(QStringLiteral("play.fill"), 17, this);
    m_playPause->setObjectName(QStringLiteral("musicPlayPause"));
    m_next = new strip::SymbolButton(QStringLiteral("forward.fill"), 17, this);
    m_next->setObjectName(QStringLiteral("musicNext"));
    // The invalid colour makes the bars use the palette's text colour. This view does not read the
    // visualiser's colour settings.
    m_visualizer = new MusicVisualizerView(false, 22, QColor(), 3, 3, this);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("musicTitle"));
    m_title->setTextFormat(Qt::PlainText);
    // The order of this list is the order on the strip, from the leading edge.
    for (QWidget* child : {static_cast<QWidget*>(m_art), static_cast<QWidget*>(m_previous),
                           static_cast<QWidget*>(m_playPause), static_cast<QWidget*>(m_next),
                           static_cast<QWidget*>(m_visualizer), static_cast<QWidget*>(m_title)})
        m_row->addWidget(child, 0, Qt::AlignVCenter);

    // The controller is the context object, so the connection ends if it is destroyed. The button
    // is a child of this view, so the captured pointer does not outlast its sender for long.
    connect(m_previous, &QAbstractButton::clicked, &m_controller, [this] { m_controller.previousTrack(); });
    connect(m_playPause, &QAbstractButton::clicked, &m_controller, [this] { m_controller.togglePlayPause(); });
    connect(m_next, &QAbstractButton::clicked, &m_controller, [this] { m_controller.nextTrack(); });
    // The signals must share one type to stand in this list.
    for (auto signal : {&MusicController::isPlayingChanged, &MusicController::nowPlayingChanged,
                        &MusicController::artworkImageChanged})
        connect(&m_controller, signal, this, &MusicMenuBarView::refresh);
    connect(&m_store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this, &MusicMenuBarView::refresh);
    for (const auto* setting : {&musicSettings::showAlbumArt, &musicSettings::showTitle, &musicSettings::showVisualizer})
        setting->onChange(m_store, this, [this] { refresh(); });
    refresh();
}

double MusicMenuBarView::scale() const
{
    return m_preview ? 1.0 : m_store.tessarineMenuBarScale();
}

// Can run at any time and any number of times, since it derives everything from the current state.
// At scale 1.5 the artwork is 30 in a frame of 39, the buttons are 25.5 and the title is at most
// 120 wide.
void MusicMenuBarView::refresh()
{
    const double s = scale();
    const bool showArt = musicSettings::showAlbumArt.get(m_store);
    m_art->setVisible(showArt);
    m_art->setSide(20 * s, 26 * s);
    m_art->setImage(m_controller.artworkImage());
    for (strip::SymbolButton* button : {m_previous, m_playPause, m_next})
        button->setPixelSize(17 * s);
    m_playPause->setSymbol(m_controller.isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    // The visualizer's timer needs both visibility and playback, so these two calls can come in
    // either order.
    m_visualizer->setVisible(musicSettings::showVisualizer.get(m_store));
    m_visualizer->setIsPlaying(m_controller.isPlaying());
    // The title needs the setting and a current track, so an empty label takes no room in the row.
    const bool showTitle = musicSettings::showTitle.get(m_store) && m_controller.nowPlaying().has_value();
    m_title->setVisible(showTitle);
    if (showTitle) {
        // The font has to be set before the text is shortened, because fontMetrics() measures with
        // the label's current font.
        m_title->setFont(sizedFont(13 * s));
        const int maxWidth = int(80 * s);
        m_title->setMaximumWidth(maxWidth);
        m_title->setText(m_title->fontMetrics().elidedText(m_controller.nowPlayingTitle(), Qt::ElideRight, maxWidth));
    }
    // Visible artwork brings its own margin inside its frame, 3 pixels at scale 1, so the left
    // margin is added only without it.
    m_row->setContentsMargins(showArt ? 0 : int(std::lround(8 * s)), 0, int(std::lround(6 * s)), 0);
    // Set from the scale alone, so hiding the artwork does not make the item lower.
    setFixedHeight(int(std::lround(26 * s)));
}

void MusicMenuBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_preview)
        m_controller.restartPollLoop();
}

MusicWidgetView::MusicWidgetView(MusicController& controller, settings::WidgetSettingsStore& store, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_store(store)
{
    setObjectName(QStringLiteral("musicWidgetView"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);

    // A container for artwork and labels, so one setVisible() call swaps the whole row with the
    // "Nothing playing" label.
    m_trackRow = new QWidget(this);
    auto* trackRow = new QHBoxLayout(m_trackRow);
    trackRow->setContentsMargins(0, 0, 0, 0);
    trackRow->setSpacing(12);
    m_art = new MusicArtView(MusicArtView::Shape::roundedSquare, 48, 48, m_trackRow);
    trackRow->addWidget(m_art, 0, Qt::AlignVCenter);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    m_title = new QLabel(m_trackRow);
    m_title->setObjectName(QStringLiteral("musicTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(sizedFont(15, QFont::Medium));
    m_artist = new QLabel(m_trackRow);
    m_artist->setObjectName(QStringLiteral("musicArtist"));
    m_artist->setTextFormat(Qt::PlainText);
    m_artist->setFont(sizedFont(12));
    // Also used for the "Nothing playing" label further down.
    QPalette secondary = m_artist->palette();
    secondary.setColor(QPalette::WindowText, strip::secondaryColor(palette()));
    m_artist->setPalette(secondary);
    for (QLabel* label : {m_title, m_artist}) {
        // Ignoring the text's own width keeps a long title from widening the view. The labels take
        // what the stretch factor below leaves beside the artwork.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        text->addWidget(label);
    }
    trackRow->addLayout(text, 1);
    column->addWidget(m_trackRow);

    m_nothing = new QLabel(QStringLiteral("Nothing playing"), this);
    m_nothing->setObjectName(QStringLiteral("musicNothingPlaying"));
    m_nothing->setFont(sizedFont(15));
    m_nothing->setPalette(secondary);
    column->addWidget(m_nothing, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(16);
    auto* previous = new strip::SymbolButton(QStringLiteral("backward.fill"), 17, this);
    previous->setObjectName(QStringLiteral("musicPrevious"));
    m_playPause = new strip::SymbolButton(QStringLiteral("play.fill"), 26, this);
    m_playPause->setObjectName(QStringLiteral("musicPlayPause"));
    auto* next = new strip::SymbolButton(QStringLiteral("forward.fill"), 17, this);
    next->setObjectName(QStringLiteral("musicNext"));
    m_visualizer = new MusicVisualizerView(false, 48, musicSettings::visualizerColor(m_store), 3, 3, this);
    // With the matching stretch after the loop, this keeps the buttons centred.
    buttons->addStretch(1);
    for (QWidget* child : {static_cast<QWidget*>(previous), static_cast<QWidget*>(m_playPause),
                           static_cast<QWidget*>(next), static_cast<QWidget*>(m_visualizer)})
        buttons->addWidget(child, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    column->addLayout(buttons);

    connect(previous, &QAbstractButton::clicked, &m_controller, [this] { m_controller.previousTrack(); });
    connect(m_playPause, &QAbstractButton::clicked, &m_controller, [this] { m_controller.togglePlayPause(); });
    connect(next, &QAbstractButton::clicked, &m_controller, [this] { m_controller.nextTrack(); });
    for (auto signal : {&MusicController::isPlayingChanged, &MusicController::nowPlayingChanged,
                        &MusicController::artworkImageChanged})
        connect(&m_controller, signal, this, &MusicWidgetView::refresh);
    // The title setting is not watched, because this view shows the title whenever there is a
    // track.
    for (const auto* setting : {&musicSettings::showAlbumArt, &musicSettings::showVisualizer})
        setting->onChange(m_store, this, [this] { refresh(); });
    // Each of the four components calls refresh() separately, so choosing one new colour can run
    // it several times.
    musicSettings::onVisualizerColorChange(m_store, this, [this] { refresh(); });
    refresh();
}

// Exactly one of the track row and the "Nothing playing" label is shown. The artwork and texts are
// set even without a track, which is harmless because their row is hidden then.
void MusicWidgetView::refresh()
{
    const bool hasTrack = m_controller.nowPlaying().has_value();
    m_trackRow->setVisible(hasTrack);
    m_nothing->setVisible(!hasTrack);
    m_art->setVisible(musicSettings::showAlbumArt.get(m_store));
    m_art->setImage(m_controller.artworkImage());
    m_title->setText(m_controller.nowPlayingTitle());
    m_artist->setText(m_controller.nowPlayingArtist());
    m_playPause->setSymbol(m_controller.isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_visualizer->setVisible(musicSettings::showVisualizer.get(m_store));
    m_visualizer->setIsPlaying(m_controller.isPlaying());
    m_visualizer->setColor(musicSettings::visualizerColor(m_store));
}

void MusicWidgetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // This view has no preview mode, so each show event restarts the loop.
    m_controller.restartPollLoop();
}

} // namespace tessarine::widgets::media
