/*
 * Builds the page as one section of toggles, a colour row and a caption. The controls are given a
 * model or the store itself together with a property name, so the page keeps no copy of a setting.
 * Only the caption needs code of its own, which ties its visibility to the autohide setting.
 */
#include "widgets/media/MusicSettingsPage.h"

#include "widgets/media/MusicSettings.h"

#include "settings/FormControls.h"
#include "settings/WidgetSettingsStore.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tessarine::widgets::media {

MusicSettingsPage::MusicSettingsPage(settings::WidgetSettingsStore& store, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* music = settings::makeSection(QStringLiteral("Music"), this);
    settings::addRow(music, settings::makeToggle(QStringLiteral("Show album art"),
                                                 musicSettings::showAlbumArt.model(store), "value"));
    settings::addRow(music, settings::makeToggle(QStringLiteral("Show track title"),
                                                 musicSettings::showTitle.model(store), "value"));
    settings::addRow(music, settings::makeToggle(QStringLiteral("Show Audio Visualiser"),
                                                 musicSettings::showVisualizer.model(store), "value"));
    // Joins the four stored components into one colour for the row below. The page is its parent
    // and deletes it.
    auto* colour =
        new settings::SettingColorModel(store, musicSettings::visualizerRed, musicSettings::visualizerGreen,
                                        musicSettings::visualizerBlue, &musicSettings::visualizerAlpha, this);
    // The lookup below finds the well by the object name "color". If no child has that name, the
    // row is still added, without the rename.
    QWidget* colourRow = settings::makeColorWellRow(QStringLiteral("Visualiser colour"), colour, "color", true);
    // The well keeps the name it has always had, which the colour's four keys do not give it.
    if (auto* well = colourRow->findChild<QWidget*>(QStringLiteral("color")))
        well->setObjectName(QStringLiteral("musicVisualizerColor"));
    settings::addRow(music, colourRow);
    settings::addRow(music, settings::makeToggle(QStringLiteral("Autohide"), &store, "musicAutohide"));
    auto* caption = settings::makeCaption(QStringLiteral(
        "The strip's music control stays hidden when playback is idle (no current track and, in your music player, "
        "an empty Up Next list). It still shows when a track is paused or when your music player has tracks up next."));
    caption->setObjectName(QStringLiteral("musicAutohideCaption"));
    settings::addRow(music, caption);
    layout->addWidget(music);
    // Takes up the spare height, so the section stays at the top of a tall page.
    layout->addStretch(1);
    // Holds the store by reference, so the store must outlive the page. The direct call sets the
    // first state, and the watch below handles later changes.
    auto refresh = [caption, &store] { caption->setVisible(store.musicAutohide()); };
    refresh();
    settings::watchProperty(&store, "musicAutohide", this, refresh);
}

} // namespace tessarine::widgets::media

#include "moc_MusicSettingsPage.cpp"
