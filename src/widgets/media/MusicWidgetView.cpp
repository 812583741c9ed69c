/*
 * Builds the music panel once in the constructor and afterwards only changes what its children
 * show. State flows one way: refresh() reads the controller and the stored settings and copies
 * both into the children, and the controller signals and setting callbacks connected here all lead
 * to it. Clicks go the other way, straight to the controller, and the view does not alter itself
 * for them but waits for the signal that follows. The track row and the "Nothing playing" label
 * are opposites, so refresh() shows one and hides the other.
 */
#include "widgets/media/MusicWidgetView.h"

#include "settings/WidgetSettingsStore.h"
#include "strip/SymbolButton.h"
#include "strip/SymbolView.h"
#include "strip/TextStyle.h"
#include "widgets/media/MediaViewKit.h"
#include "widgets/media/MusicArtView.h"
#include "widgets/media/MusicController.h"
#include "widgets/media/MusicSettings.h"
#include "widgets/media/MusicVisualizerView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::media {

MusicWidgetView::MusicWidgetView(MusicController& controller, settings::WidgetSettingsStore& store, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_store(store)
{
    setObjectName(QStringLiteral("musicWidgetView"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);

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
    // Track texts come from outside. QLabel's default format would render a title that looks like
    // HTML as markup, so plain text is forced here and for the artist.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(strip::textStyleFont(strip::TextStyle::title3, QFont::Medium));
    m_artist = new QLabel(m_trackRow);
    m_artist->setObjectName(QStringLiteral("musicArtist"));
    m_artist->setTextFormat(Qt::PlainText);
    m_artist->setFont(strip::textStyleFont(strip::TextStyle::callout));
    QPalette secondary = m_artist->palette();
    secondary.setColor(QPalette::WindowText, strip::secondaryColor(palette()));
    m_artist->setPalette(secondary);
    for (QLabel* label : {m_title, m_artist}) {
        // An ignored width hint keeps a long title from widening the whole widget. The labels take
        // the width that the stretch factor of the text column gives them.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        text->addWidget(label);
    }
    trackRow->addLayout(text, 1);
    column->addWidget(m_trackRow);

    m_nothing = new QLabel(QStringLiteral("Nothing playing"), this);
    m_nothing->setObjectName(QStringLiteral("musicNothingPlaying"));
    m_nothing->setFont(strip::textStyleFont(strip::TextStyle::title3));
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
    // Starts idle whatever the controller is doing; the refresh() at the end of the constructor
    // passes on the real state.
    m_visualizer = new MusicVisualizerView(false, 48, musicSettings::visualizerColor(m_store), 3, 3, this);
    buttons->addStretch(1);
    // The casts give the braced list a single element type, without which the loop does not
    // compile.
    for (QWidget* child : {static_cast<QWidget*>(previous), static_cast<QWidget*>(m_playPause),
                           static_cast<QWidget*>(next), static_cast<QWidget*>(m_visualizer)})
        buttons->addWidget(child, 0, Qt::AlignVCenter);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // The controller is the context object, so these connections end with it. They also end with
    // the view, because the buttons are its children.
    connect(previous, &QAbstractButton::clicked, &m_controller, [this] { m_controller.previousTrack(); });
    connect(m_playPause, &QAbstractButton::clicked, &m_controller, [this] { m_controller.togglePlayPause(); });
    connect(next, &QAbstractButton::clicked, &m_controller, [this] { m_controller.nextTrack(); });
    for (auto signal : {&MusicController::isPlayingChanged, &MusicController::nowPlayingChanged,
                        &MusicController::artworkImageChanged})
        connect(&m_controller, signal, this, &MusicWidgetView::refresh);
    for (const auto* setting : {&musicSettings::showAlbumArt, &musicSettings::showVisualizer})
        setting->onChange(m_store, this, [this] { refresh(); });
    musicSettings::onVisualizerColorChange(m_store, this, [this] { refresh(); });
    // The signals report only later changes, so the first fill has to be made by hand.
    refresh();
}

void MusicWidgetView::refresh()
{
    const bool hasTrack = m_controller.nowPlaying().has_value();
    m_trackRow->setVisible(hasTrack);
    m_nothing->setVisible(!hasTrack);
    // Inside a hidden track row this only records the wish: the artwork appears once the row
    // itself is shown.
    m_art->setVisible(musicSettings::showAlbumArt.get(m_store));
    m_art->setImage(m_controller.artworkImage());
    m_title->setText(m_controller.nowPlayingTitle());
    m_artist->setText(m_controller.nowPlayingArtist());
    // The symbol names what a click will do, so a playing track shows the pause sign.
    m_playPause->setSymbol(m_controller.isPlaying() ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_visualizer->setVisible(musicSettings::showVisualizer.get(m_store));
    m_visualizer->setIsPlaying(m_controller.isPlaying());
    m_visualizer->setColor(musicSettings::visualizerColor(m_store));
}

void MusicWidgetView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs on each show event, not just the first, so the controller's poll loop is restarted
    // whenever the view comes back.
    m_controller.restartPollLoop();
}

} // namespace tessarine::widgets::media

#include "moc_MusicWidgetView.cpp"
