/*
 * Builds the video page of the configure window in one constructor, section by section from top to
 * bottom. Most controls are bound to the settings store, while the debugging port is kept in the
 * user defaults. Edits travel from a control to the store, and the store's change notices then
 * update the dependent rows, the volume slider and the remote. Controls with hand-written handlers
 * get their starting value before the handler is connected, so opening the page writes nothing
 * through them. The remote is reached only through its optional callbacks, each tested before it
 * is called.
 */
#include "widgets/media/VideoSettingsPage.h"

#include "widgets/media/VideoSettings.h"
#include "widgets/media/VideoStreamingServiceBrand.h"

#include "platform/browser/DevToolsAutomation.h"
#include "platform/defaults/UserDefaults.h"
#include "settings/FormControls.h"
#include "settings/WidgetRegistrar.h"
#include "settings/WidgetSettingsStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::widgets::media {

// The list is built on the first call and kept for the life of the program, so the returned
// reference stays valid. Each pair holds the raw id first and the display name second; the
// constructor turns the id back into a brand.
const QList<std::pair<QString, QString>>& VideoSettingsPage::streamingBrands()
{
    static const QList<std::pair<QString, QString>> brands = [] {
        QList<std::pair<QString, QString>> list;
        for (auto brand : allStreamingBrands())
            list.append({rawValue(brand), displayName(brand)});
        return list;
    }();
    return brands;
}

// The handlers keep references to store and defaults, so both must outlive the page. They copy
// remote, so the caller's struct may go away once the constructor returns.
VideoSettingsPage::VideoSettingsPage(settings::WidgetSettingsStore& store, platform::UserDefaults& defaults,
                                     const VideoRemoteCalls& remote, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    auto* video = settings::makeSection(QStringLiteral("Video"), this);
    settings::addRow(video, settings::makeToggle(QStringLiteral("Show thumbnail"), &store, "videoShowThumbnail"));
    // Two kinds of binding are mixed in this section: settings kept as properties of the store are
    // named directly, while those declared in VideoSettings.h go through a model object and its
    // "value" property.
    settings::addRow(video, settings::makeToggle(QStringLiteral("Show live preview when available"),
                                                 videoSettings::showLivePreviewWhenAvailable.model(store), "value"));
    settings::addRow(video, settings::makeToggle(QStringLiteral("Show page title in the strip"),
                                                 videoSettings::showTitle.model(store), "value"));
    settings::addRow(
        video, settings::makeToggle(QStringLiteral("Hide seek step buttons"), &store, "videoHideSeekStepButtons"));
    settings::addRow(video, settings::makeToggle(QStringLiteral("Hide next episode button"),
                                                 videoSettings::hideSkipNextEpisodeButton.model(store), "value"));
    settings::addRow(video, settings::makeToggle(QStringLiteral("Hide play button"), &store, "videoHidePlayButton"));
    settings::addRow(video, settings::makeToggle(QStringLiteral("Autohide"), &store, "videoAutohide"));
    auto* autohideCaption = settings::makeCaption(QStringLiteral(
        "The strip's video control stays hidden until a video is playing in the active Chrome or Chromium tab; it "
        "hides when you pause or leave the video."));
    autohideCaption->setObjectName(QStringLiteral("videoAutohideCaption"));
    settings::addRow(video, autohideCaption);
    // The limits 5 and 60 repeat the range declared for seekSeconds, so a change to one needs the
    // same change to the other.
    settings::addRow(
        video, settings::makeStepperRow(QString(), QStringLiteral("Seek step (± buttons)"),
                                        videoSettings::seekSeconds.model(store), "value", 5, 60, 5,
                                        [](qint64 value) { return QString::number(value) + QStringLiteral(" sec"); }));
    settings::addRow(video, settings::makeToggle(QStringLiteral("Music Ducking"),
                                                 videoSettings::musicDuckingEnabled.model(store), "value"));
    // The heading and the slider share one widget, so the refresh at the end of the constructor
    // can show or hide them together.
    auto* ducking = new QWidget(video);
    ducking->setObjectName(QStringLiteral("videoDuckingBlock"));
    {
        auto* block = new QVBoxLayout(ducking);
        block->setContentsMargins(0, 0, 0, 0);
        block->setSpacing(6);
        auto* header = new QHBoxLayout;
        header->addWidget(new QLabel(QStringLiteral("Ducking Volume"), ducking));
        header->addStretch(1);
        auto* value = settings::makeSecondaryText(QString(), ducking);
        value->setObjectName(QStringLiteral("videoMusicDuckingVolume.value"));
        header->addWidget(value);
        block->addLayout(header);
        // Tenths of a volume step, so a drag lands between whole numbers and rounds to the nearest one.
        auto* slider = new QSlider(Qt::Horizontal, ducking);
        slider->setObjectName(QStringLiteral("videoMusicDuckingVolume"));
        slider->setRange(0, 1000);
        block->addWidget(slider);
        // Carries the stored volume to the slider and the label: 25 puts the handle at 250 and
        // shows "25". The blocker is needed because setValue would otherwise emit valueChanged,
        // and the handler below would write to the store again in the middle of its own change
        // notice.
        auto show = [&store, slider, value] {
            const QSignalBlocker blocker(slider);
            const qint64 volume = videoSettings::musicDuckingVolume.get(store);
            slider->setValue(static_cast<int>(volume * 10));
            value->setText(QString::number(volume));
        };
        // Runs before the slider's handler is connected and once by hand, since the listener below
        // reports only later changes.
        show();
        videoSettings::musicDuckingVolume.onChange(store, ducking, show);
        // Dividing by 10.0 keeps the fraction for the rounding: 254 gives 25.4 and stores 25, 255
        // gives 25.5 and stores 26. An integer division would round both down to 25.
        connect(slider, &QSlider::valueChanged, this,
                [&store](int tenths) { videoSettings::musicDuckingVolume.set(store, std::llround(tenths / 10.0)); });
    }
    settings::addRow(video, ducking);
    layout->addWidget(video);

    auto* thumbs = settings::makeSection(QStringLiteral("Streaming thumbnails"), this);
    settings::addRow(thumbs,
                     settings::makeCaption(QStringLiteral(
                         "Turn off “Show live preview when available” to use these logos on supported sites (e.g. "
                         "YouTube) instead of a video frame. DRM sites always use a logo when a live frame would be "
                         "black.")));
    auto* scroll = new QScrollArea(thumbs);
    scroll->setObjectName(QStringLiteral("videoBrandStrip"));
    // Its controls take the keys, and it scrolls to the one that has them: no silent stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* strip = new QWidget;
    auto* stripLayout = new QHBoxLayout(strip);
    stripLayout->setContentsMargins(0, 2, 0, 2);
    stripLayout->setSpacing(14);
    for (const auto& [id, name] : streamingBrands()) {
        auto* tile = new QWidget(strip);
        tile->setObjectName(QStringLiteral("brand:") + id);
        auto* tileLayout = new QVBoxLayout(tile);
        tileLayout->setContentsMargins(0, 0, 0, 0);
        tileLayout->setSpacing(6);
        // The optional is dereferenced without a test. This holds as long as
        // streamingBrandFromRawValue knows each id that rawValue produced for the list; a brand
        // added to one but not the other would make this undefined behaviour.
        auto* mark = new StreamingBrandedMarkView(*streamingBrandFromRawValue(id), tile);
        mark->setFixedSize(96, 54);
        tileLayout->addWidget(mark);
        auto* label = settings::makeCaption(name, tile);
        // Without wrapping and with the mark's own width of 96, a long name is cut off instead of
        // making its tile wider or taller than its neighbours.
        label->setWordWrap(false);
        label->setFixedWidth(96);
        label->setAlignment(Qt::AlignHCenter);
        tileLayout->addWidget(label);
        stripLayout->addWidget(tile, 0, Qt::AlignTop);
    }
    // The strip was created without a parent; the scroll area takes ownership of it here. Its
    // layout has to be in place before this call, or the strip would not show up properly.
    scroll->setWidget(strip);
    // The height comes from the size hint of the filled strip, so this must stay after the loop.
    // With the vertical bar switched off, a height that is too small would hide the names for
    // good. A horizontal bar takes its room from the viewport, and the extra 16 pixels give it
    // some.
    scroll->setFixedHeight(strip->sizeHint().height() + 16);
    settings::addRow(thumbs, scroll);
    layout->addWidget(thumbs);

    settings::addRow(
        thumbs,
        settings::makeCaption(
            QStringLiteral("Your own PNG pictures named VideoThumbYoutube, VideoThumbNetflix and so on, placed in ")
            + QDir::toNativeSeparators(brandAssetFolder())
            + QStringLiteral(", replace these marks the next time Tessarine starts.")));

    auto* browser = settings::makeSection(QStringLiteral("Browser"), this);
    const QString portKey = platform::DevToolsAutomation::portPreferenceKey();
    auto* portRow = new QWidget(browser);
    auto* portLayout = new QHBoxLayout(portRow);
    portLayout->setContentsMargins(0, 0, 0, 0);
    portLayout->addWidget(new QLabel(QStringLiteral("Remote debugging port"), portRow));
    portLayout->addStretch(1);
    auto* port = new QSpinBox(portRow);
    port->setObjectName(QStringLiteral("videoRemoteDebuggingPort"));
    port->setAccessibleName(QStringLiteral("Remote debugging port"));
    port->setRange(1024, 65535);
    // Read as 64 bits and checked before it is narrowed to int. A stored port outside 1024 to
    // 65535 shows the default; without the check the spin box would move it to the nearest limit,
    // so 80 would appear as 1024. The stored value itself stays until the user edits the field,
    // because the handler is connected further down.
    const qint64 storedPort = defaults.integer(portKey, platform::DevToolsAutomation::kDefaultPort);
    port->setValue(storedPort >= 1024 && storedPort <= 65535 ? int(storedPort)
                                                             : platform::DevToolsAutomation::kDefaultPort);
    portLayout->addWidget(port);
    settings::addRow(browser, portRow);
    settings::addRow(
        browser, settings::makeCaption(QStringLiteral(
                     "Start Chrome or Chromium with this command. It uses a browser profile of its own: the port gives "
                     "whoever can reach it full control of that browser, so never open it on your everyday profile.")));
    // Built from the spin box and not from the stored number, so the command shows the port that
    // the user sees, even after a fallback to the default.
    auto* command = new QLabel(platform::DevToolsAutomation::launchCommand(port->value()), browser);
    command->setObjectName(QStringLiteral("videoLaunchCommand"));
    // Keeps the label from guessing at rich text, so the command is displayed and copied character
    // for character.
    command->setTextFormat(Qt::PlainText);
    command->setTextInteractionFlags(Qt::TextSelectableByMouse);
    command->setWordWrap(true);
    QFont mono = command->font();
    mono.setFamily(QStringLiteral("monospace"));
    // The hint lets Qt choose another fixed-width font on systems that have no family called
    // "monospace".
    mono.setStyleHint(QFont::Monospace);
    command->setFont(mono);
    settings::addRow(browser, command);
    // A spin box reports values while the user is still typing, as soon as they are in range:
    // entering 12345 passes through 1234, which is stored, shown and probed for a moment too. The
    // port is saved before the refresh is queued, so whatever runs later finds the new number.
    connect(port, &QSpinBox::valueChanged, this, [&defaults, portKey, command, remote](int value) {
        defaults.setInteger(portKey, value);
        command->setText(platform::DevToolsAutomation::launchCommand(value));
        // An empty std::function must not be queued, as calling it would throw. Queueing lets this
        // handler finish before the probe starts, and with qApp as the context the call still runs
        // if the page is closed in between.
        if (remote.refresh)
            QMetaObject::invokeMethod(qApp, remote.refresh, Qt::QueuedConnection);
    });
    settings::addRow(browser, settings::makeCaption(
                                  QStringLiteral("The remote reaches Chrome and Chromium only, on this computer.")));
    layout->addWidget(browser);

    auto* help = settings::makeSection(QString(), this);
    settings::addRow(
        help, settings::makeCaption(QStringLiteral(
                  "Controls the HTML5 video in the active tab of Chrome or Chromium, reached through the browser’s "
                  "remote debugging port on this computer. DRM-protected sites may not allow thumbnails or seeking; "
                  "known streaming domains use the marks above.")));
    auto* pip = new QLabel(
        QStringLiteral(
            "Picture in Picture: the filled icon follows the real PiP window. Sticky auto re-entry disarms when you close "
            "PiP from the browser’s PiP window while playback time keeps advancing normally; if a site freezes or jumps "
            "time at an episode boundary, Tessarine keeps sticky armed and may re-open PiP—tap the widget to exit and "
            "disarm."),
        help);
    pip->setWordWrap(true);
    settings::addRow(help, pip);
    settings::addRow(
        help, settings::makeCaption(QStringLiteral(
                  "Video controls and sticky PiP can target a background or minimized browser window: Tessarine "
                  "remembers the tab after a probe, prefers it for commands, and occasionally scans all tabs.")));
    settings::addRow(
        help, settings::makeCaption(QStringLiteral(
                  "Next episode: clicks on-page controls when found; otherwise Tessarine sends Shift+N to the tab. "
                  "Your previous window is reactivated right after.")));
    settings::addRow(
        help, settings::makeCaption(QStringLiteral(
                  "Music ducking applies only while the browser video is playing (not when paused). It changes only "
                  "the music player’s own volume (0–100), not the system volume. Pause the video to restore the "
                  "player’s previous level.")));
    layout->addWidget(help);
    // Takes up the spare height, so the sections stay together at the top of a tall window.
    layout->addStretch(1);

    // Only shows or hides the rows that depend on a switch; it is unrelated to remote.refresh,
    // which probes the tab. It is called once for the starting state and then after a change to
    // either of the two settings it reads.
    auto refresh = [&store, autohideCaption, ducking] {
        autohideCaption->setVisible(store.videoAutohide());
        ducking->setVisible(videoSettings::musicDuckingEnabled.get(store));
    };
    refresh();
    settings::watchProperty(&store, "videoAutohide", this, refresh);
    videoSettings::musicDuckingEnabled.onChange(store, this, refresh);

    // Changes made here reach the remote at once instead of at its next poll.
    auto duck = [remote] {
        // Called directly, not queued like the probe. Without an isPlaying callback the video
        // counts as not playing, so the remote is told false and does not duck.
        if (remote.updateMusicDucking)
            remote.updateMusicDucking(remote.isPlaying ? remote.isPlaying() : false);
    };
    // This setting now has two listeners: one shows the volume block, this one tells the remote.
    // The volume needs the second as well, so that moving the slider during playback is heard at
    // once.
    videoSettings::musicDuckingEnabled.onChange(store, this, duck);
    videoSettings::musicDuckingVolume.onChange(store, this, duck);
    // Whether a frame is drawn is decided inside the probe script, so a changed preference shows
    // only after another probe, which is asked for here.
    videoSettings::showLivePreviewWhenAvailable.onChange(store, this, [remote] {
        if (remote.refresh)
            QMetaObject::invokeMethod(qApp, remote.refresh, Qt::QueuedConnection);
    });
}

} // namespace tessarine::widgets::media

#include "moc_VideoSettingsPage.cpp"
