/*
 * Shows the current track in the menu bar: artwork, three playback buttons, a visualizer and a
 * shortened title in one row. The constructor builds the children once; after that a single
 * refresh rereads the controller and the settings store whenever either signals a change. Button
 * clicks go straight to the controller, whose signals bring the outcome back. Showing the view
 * starts the controller's poll loop, except in a preview.
 */
#include "widgets/media/MusicMenuBarView.h"

#include "settings/WidgetSettingsStore.h"
#include "strip/SymbolButton.h"
#include "strip/SymbolView.h"
#include "widgets/media/MediaViewKit.h"
#include "widgets/media/MusicArtView.h"
#include "widgets/media/MusicController.h"
#include "widgets/media/MusicSettings.h"
#include "widgets/media/MusicVisualizerView.h"

#include <QHBoxLayout>
#include <QLabel>

#include <cmath>

namespace tessarine::widgets::media {

MusicMenuBarView::MusicMenuBarView(MusicController& controller, settings::WidgetSettingsStore& store,
                                   bool configureMenuBarPreview, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_store(store), m_preview(configureMenuBarPreview)
{
    setObjectName(QStringLiteral("musicMenuBarView"));
    m_row = new QHBoxLayout(this);
    m_row->setSpacing(6);
    m_art = new MusicArtView(MusicArtView::Shape::stripCircle, 20, 26, this);
    m_previous = new strip::SymbolButton(QStringLiteral("backward.fill"), 17, this);
    m_previous->setObjectName(QStringLiteral("musicPrevious"));
    m_playPause = new strip::SymbolButton(QStringLiteral("play.fill"), 17, this);
    m_playPause->setObjectName(QStringLiteral("musicPlayPause"));
    m_next = new strip::SymbolButton(QStringLiteral("forward.fill"), 17, this);
    m_next->setObjectName(QStringLiteral("musicNext"));
    m_visualizer = new MusicVisualizerView(false, 22, QColor(), 3, 3, this);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("musicTitle"));
    // Titles come from other programs. With the label's default format, a title containing
    // something like <b> could be taken for rich text and lose characters.
    m_title->setTextFormat(Qt::PlainText);
    for (QWidget* child :
         {static_cast<QWidget*>(m_art), static_cast<QWidget*>(m_previous), static_cast<QWidget*>(m_playPause),
          static_cast<QWidget*>(m_next), static_cast<QWidget*>(m_visualizer), static_cast<QWidget*>(m_title)})
        m_row->addWidget(child, 0, Qt::AlignVCenter);

    connect(m_previous, &QAbstractButton::clicked, &m_controller, [this] { m_controller.previousTrack(); });
    connect(m_playPause, &QAbstractButton::clicked, &m_controller, [this] { m_controller.togglePlayPause(); });
    connect(m_next, &QAbstractButton::clicked, &m_controller, [this] { m_controller.nextTrack(); });
    // The queue count has a signal as well, but nothing in this row depends on it.
    for (auto signal : {&MusicController::isPlayingChanged, &MusicController::nowPlayingChanged,
                        &MusicController::artworkImageChanged})
        connect(&m_controller, signal, this, &MusicMenuBarView::refresh);
    connect(&m_store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this, &MusicMenuBarView::refresh);
    for (const auto* setting :
         {&musicSettings::showAlbumArt, &musicSettings::showTitle, &musicSettings::showVisualizer})
        setting->onChange(m_store, this, [this] { refresh(); });
    refresh();
}

// A preview keeps its size whatever scale the user has set for the menu bar.
double MusicMenuBarView::scale() const
{
    return m_preview ? 1.0 : m_store.tessarineMenuBarScale();
}

// Sets everything anew from the current state, so it can run at any time and in any order with
// other changes. At a scale of 1.5 the buttons get 25.5, the title font 19.5 and the title at most
// 120 pixels.
void MusicMenuBarView::refresh()
{
    const double s = scale();
    const bool showArt = musicSettings::showAlbumArt.get(m_store);
    m_art->setVisible(showArt);
    m_art->setSide(20 * s, 26 * s);
    m_art->setImage(m_controller.artworkImage());
    for (strip::SymbolButton* button : {m_previous, m_playPause, m_next})
        button->setPixelSize(17 * s);
    // The symbol shows what a click will do, so it is pause while playing.
    m_playPause->setSymbol(m_controller.isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_visualizer->setVisible(musicSettings::showVisualizer.get(m_store));
    m_visualizer->setIsPlaying(m_controller.isPlaying());
    const bool showTitle = musicSettings::showTitle.get(m_store) && m_controller.nowPlaying().has_value();
    m_title->setVisible(showTitle);
    if (showTitle) {
        // The font has to be set before the text is shortened, because elidedText measures with
        // the label's current metrics.
        m_title->setFont(pixelSizedFont(13 * s));
        const int maxWidth = int(80 * s);
        m_title->setMaximumWidth(maxWidth);
        m_title->setText(m_title->fontMetrics().elidedText(m_controller.nowPlayingTitle(), Qt::ElideRight, maxWidth));
    }
    // Without the artwork at the left edge, the first button gets a margin instead. At a scale of
    // 1.25 that is 10, the right margin goes from 7.5 to 8, and the height from 32.5 to 33.
    m_row->setContentsMargins(showArt ? 0 : int(std::lround(8 * s)), 0, int(std::lround(6 * s)), 0);
    setFixedHeight(int(std::lround(26 * s)));
}

void MusicMenuBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Restarting is harmless when a loop already runs, since the new one replaces it, and it
    // brings a fresh poll as soon as the view appears.
    if (!m_preview)
        m_controller.restartPollLoop();
}

} // namespace tessarine::widgets::media

#include "moc_MusicMenuBarView.cpp"
