/*
 * Builds the settings pages for the focus timer, the countdown timer, weather, music and video.
 * The constructors stack titled sections in one column and fill them with rows tied to a stored
 * property by its name, so an edit goes to the store without a save step. Where one setting
 * decides whether other rows are shown, the constructor keeps pointers to those rows, runs a
 * refresh once for the stored state and registers it with watchProperty for later changes. The
 * store and the defaults are captured by reference, so both have to outlive the pages. The video
 * page also calls optional hooks, so that a running remote follows a change.
 */
#include "configure/WidgetSections.h"

#include "settings/FormControls.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/words/PlatformWords.h"
#include "settings/FocusGroupManager.h"
#include "settings/WidgetSettingsStore.h"
#include "platform/browser/DevToolsAutomation.h"
#include "widgets/market/MarketPages.h"
#include "widgets/media/VideoStreamingServiceBrand.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace tessarine::configure {

using settings::FocusGroupManager;
using settings::WidgetSettingsStore;

namespace {

// Passing the page to the layout's constructor installs the layout on it and gives the page
// ownership. Qt refuses a second layout on the same widget, so call this once per page. The
// margins are zero, so the outer spacing is left to whatever holds the page.
QVBoxLayout* columnLayout(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return layout;
}

QString wholeNumber(double value)
{
    return QString::number(static_cast<qint64>(std::trunc(value)));
}

} // namespace

// --- Focus timer ---------------------------------------------------------------------------------------

PomodoroSettingsSection::PomodoroSettingsSection(WidgetSettingsStore& store, FocusGroupManager& focusGroups,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_store(store)
    , m_focusGroups(focusGroups)
{
    auto* layout = columnLayout(this);
    // Goes to the rows counted in minutes only. The rows that count work sessions and cycles leave
    // the limit at its default.
    const auto minutes = settings::NumberLimit::MinutesToSeconds;

    // The rows name their property in a plain string, which the compiler cannot check against the
    // store. Renaming a property there means changing the string here and in the watch lists at
    // the end of this constructor.
    auto* timing = settings::makeSection(QStringLiteral("Timing"), this);
    settings::addRow(timing, settings::makeNumberRow(QStringLiteral("Work duration"), QStringLiteral("min"), &store, "pomodoroWorkMinutes", minutes));
    settings::addRow(timing, settings::makeNumberRow(QStringLiteral("Break duration"), QStringLiteral("min"), &store, "pomodoroBreakMinutes", minutes));
    settings::addRow(timing, settings::makeNumberRow(QStringLiteral("Long break duration"), QStringLiteral("min"), &store, "pomodoroLongBreakMinutes", minutes));
    settings::addRow(timing, settings::makeNumberRow(QStringLiteral("Long break after"), QStringLiteral("work sessions"), &store, "pomodoroLongBreakAfterCycles"));
    settings::addRow(timing, settings::makeNumberRow(QStringLiteral("Daily cycle count"), QStringLiteral("cycles"), &store, "pomodoroDailyCycleCount"));
    settings::addRow(timing, settings::makeNumberRow(QStringLiteral("Add time (when session ends)"), QStringLiteral("min"), &store, "pomodoroAddMinutes", minutes));
    settings::addRow(timing, settings::makeCaption(QStringLiteral("When a session ends, a persistent alert lets you start the next phase or add more time.")));
    layout->addWidget(timing);

    auto* display = settings::makeSection(QStringLiteral("Display"), this);
    settings::addRow(display, settings::makeToggle(QStringLiteral("Show icon"), &store, "pomodoroShowIcon"));
    settings::addRow(display, settings::makeToggle(QStringLiteral("Show play button"), &store, "pomodoroShowPlayButton"));
    settings::addRow(display, settings::makeToggle(QStringLiteral("Show fill bar"), &store, "pomodoroShowFillBar"));
    // These rows mean something only while the fill bar is on, so they are kept in a list that
    // refreshVisibility() walks. "Hide time" is bound to pomodoroShowTime with the sense inverted:
    // the box is ticked when the stored value is false.
    m_fillBarRows = {
        settings::makeToggle(QStringLiteral("Show completed cycles"), &store, "pomodoroShowCompletedCycles"),
        settings::makeToggle(QStringLiteral("Show remaining cycles"), &store, "pomodoroShowRemainingCycles"),
        settings::makeNumberRow(QStringLiteral("Cycle spacing"), QStringLiteral("pt"), &store, "pomodoroCycleSpacing"),
        settings::makeToggle(QStringLiteral("Hide time"), &store, "pomodoroShowTime", nullptr, /*inverted=*/true),
    };
    // Found by position, so "Hide time" has to stay the last entry. A row added after it would
    // take this object name instead.
    m_fillBarRows.last()->setObjectName(QStringLiteral("pomodoroHideTime"));
    for (QWidget* row : m_fillBarRows)
        settings::addRow(display, row);
    layout->addWidget(display);

    auto* tint = settings::makeSection(QStringLiteral("Desktop tint"), this);
    settings::addRow(tint, settings::makeToggle(QStringLiteral("Enable work/break tint"), &store, "pomodoroDesktopTint"));
    // Kept together because pomodoroDesktopTint shows or hides all four. The slider's text is the
    // alpha as a percentage with the fraction cut off: 0.5 reads "50%".
    m_tintRows = {
        settings::makeColorWellRow(QStringLiteral("Work mode"), &store, "pomodoroWorkTintColor", true),
        settings::makeColorWellRow(QStringLiteral("Break mode"), &store, "pomodoroBreakTintColor", true),
        settings::makeColorWellRow(QStringLiteral("Long break"), &store, "pomodoroLongBreakTintColor", true),
        settings::makeSliderRow(QStringLiteral("Opacity"), &store, "pomodoroTintAlpha", 0.02, 0.5, 0.02, 120,
                      [](double alpha) { return wholeNumber(alpha * 100) + QStringLiteral("%"); }, 36),
    };
    for (QWidget* row : m_tintRows)
        settings::addRow(tint, row);
    layout->addWidget(tint);

    auto* groups = settings::makeSection(QStringLiteral("Focus groups"), this);
    // The section itself is remembered, not just its rows, since refreshVisibility() hides it
    // whole while focus groups are turned off.
    m_focusGroupsSection = groups;
    // The flag picks the store setter a choice is written to: true for the work group, false for
    // the break group. Both pickers are still empty here and get their entries from
    // refreshGroupPickers() below.
    m_workPicker = makeGroupPicker(QStringLiteral("pomodoroWorkFocusGroupId"), true);
    m_breakPicker = makeGroupPicker(QStringLiteral("pomodoroBreakFocusGroupId"), false);
    for (auto [title, picker] : {std::pair{QStringLiteral("Work focus group"), m_workPicker},
                                 std::pair{QStringLiteral("Break focus group"), m_breakPicker}}) {
        auto* row = new QWidget(groups);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 2, 0, 2);
        rowLayout->addWidget(new QLabel(title, row));
        rowLayout->addStretch(1);
        // makeGroupPicker() created the picker as a child of the page. From here the row owns it,
        // so the two are shown, hidden and deleted together.
        picker->setParent(row);
        rowLayout->addWidget(picker);
        settings::addRow(groups, row);
    }
    settings::addRow(groups, settings::makeToggle(QStringLiteral("Automatic switching"), &store, "pomodoroAutoSwitchFocusGroups"));
    // A second level of dependence: these rows follow pomodoroAutoSwitchFocusGroups, while the
    // section around them follows useFocusGroups. They are seen only when both are on.
    m_autoSwitchRows = {
        settings::makeToggle(QStringLiteral("Switch when starting work"), &store, "pomodoroAutoSwitchToWork"),
        settings::makeToggle(QStringLiteral("Switch when starting break"), &store, "pomodoroAutoSwitchToBreak"),
        settings::makeToggle(QStringLiteral("Switch when starting long break"), &store, "pomodoroAutoSwitchToLongBreak"),
        settings::makeNumberRow(QStringLiteral("Countdown before auto-start"), QStringLiteral("s"), &store,
                      "pomodoroAutoSwitchCountdownSeconds"),
    };
    for (QWidget* row : m_autoSwitchRows)
        settings::addRow(groups, row);
    settings::addRow(groups, settings::makeCaption(QStringLiteral("When Pomodoro switches work/break, it will change the active focus "
                                              "group. The Pomodoro widget always stays visible.")));
    layout->addWidget(groups);
    layout->addStretch(1);

    // One handler serves all four switches, because refreshVisibility() works out every row again
    // from the store and does not need to know which property changed. A new switch that controls
    // rows has to be added to this list as well as to that method.
    for (const char* property : {"pomodoroShowFillBar", "pomodoroDesktopTint", "pomodoroAutoSwitchFocusGroups", "useFocusGroups"})
        settings::watchProperty(&store, property, this, [this] { refreshVisibility(); });
    // Keeps the pickers in step when a stored group id is changed from somewhere other than these
    // boxes.
    for (const char* property : {"pomodoroWorkFocusGroupId", "pomodoroBreakFocusGroupId"})
        settings::watchProperty(&store, property, this, [this] { refreshGroupPickers(); });
    // A change to the groups themselves makes the names and ids in both boxes out of date, so the
    // entries are rebuilt and not just reselected.
    connect(&focusGroups, &FocusGroupManager::focusGroupsChanged, this, [this] { refreshGroupPickers(); });
    refreshGroupPickers();
    // Comes after the rows have been handed to their sections. In Qt, setVisible(true) on a widget
    // that has no parent opens it as a window of its own.
    refreshVisibility();
}

// Returns pairs of name, then id, in the manager's order, with "None" and an empty id always
// first. For one group named "Deep work" with id "g1" the list is ("None", ""), ("Deep work",
// "g1"). The pickers rely on that empty id to stand for no group.
QList<std::pair<QString, QString>> PomodoroSettingsSection::focusGroupOptions(const FocusGroupManager& focusGroups)
{
    QList<std::pair<QString, QString>> options{{QStringLiteral("None"), QString()}};
    for (const settings::FocusGroup& group : focusGroups.focusGroups())
        options.append({group.name, group.id});
    return options;
}

QComboBox* PomodoroSettingsSection::makeGroupPicker(const QString& objectName, bool work)
{
    auto* picker = new QComboBox(this);
    picker->setObjectName(objectName);
    // QComboBox emits activated only when the user picks an entry, not when code moves the index.
    // Filling and selecting in refreshGroupPickers() therefore never writes to the store;
    // currentIndexChanged would not give that guarantee by itself.
    connect(picker, &QComboBox::activated, this, [this, picker, work](int index) {
        const QString id = picker->itemData(index).toString();
        // The item's data holds the id, and the visible name is never stored, so two groups with
        // the same name stay distinct. The empty id of "None" becomes nullopt, which clears the
        // setting: picking "None" stores no value, picking the entry with data "g1" stores "g1".
        const std::optional<QString> value = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        if (work)
            m_store.setPomodoroWorkFocusGroupId(value);
        else
            m_store.setPomodoroBreakFocusGroupId(value);
    });
    return picker;
}

// Rebuilds both boxes from the current groups and then selects by id. With the entries "None" and
// "g1", a stored "g1" gives index 1. With nothing stored, value_or() turns the missing id into an
// empty string, which matches the data of "None" and gives index 0.
void PomodoroSettingsSection::refreshGroupPickers()
{
    const auto options = focusGroupOptions(m_focusGroups);
    for (auto [picker, stored] : {std::pair{m_workPicker, m_store.pomodoroWorkFocusGroupId()},
                                  std::pair{m_breakPicker, m_store.pomodoroBreakFocusGroupId()}}) {
        // Clearing a combo box and adding its first item both move the current index. The blocker
        // keeps these passing states from being signalled and ends with each turn of the loop, so
        // the box signals normally again afterwards.
        const QSignalBlocker blocker(picker);
        picker->clear();
        for (const auto& [name, id] : options)
            picker->addItem(name, id);
        // A stored id that names no current group selects nothing.
        picker->setCurrentIndex(picker->findData(stored.value_or(QString())));
    }
}

// Sets visibility only; the values behind hidden rows stay in the store and are back when the rows
// are. The conditions are independent and read afresh on each call, so the method can run at any
// time once the constructor has filled the lists and set m_focusGroupsSection.
void PomodoroSettingsSection::refreshVisibility()
{
    for (QWidget* row : m_fillBarRows)
        row->setVisible(m_store.pomodoroShowFillBar());
    for (QWidget* row : m_tintRows)
        row->setVisible(m_store.pomodoroDesktopTint());
    for (QWidget* row : m_autoSwitchRows)
        row->setVisible(m_store.pomodoroAutoSwitchFocusGroups());
    m_focusGroupsSection->setVisible(m_store.useFocusGroups());
}

// --- Countdown timer -----------------------------------------------------------------------------------

TimerSettingsSection::TimerSettingsSection(WidgetSettingsStore& store,
                                           std::function<void(qint64)> applyDefaultDuration, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = columnLayout(this);
    auto* timing = settings::makeSection(QStringLiteral("Timing"), this);
    settings::addRow(timing, settings::makeNumberRow(QStringLiteral("Default duration"), QStringLiteral("min"), &store,
                                 "timerDefaultMinutes", settings::NumberLimit::MinutesToSeconds));
    layout->addWidget(timing);
    auto* alarm = settings::makeSection(QStringLiteral("Alarm"), this);
    settings::addRow(alarm, settings::makeToggle(QStringLiteral("Play sound when timer ends"), &store, "timerSoundEnabled"));
    settings::addRow(alarm, settings::makeCaption(QStringLiteral("When the timer ends, an alert appears. Sound repeats until you click Stop.")));
    layout->addWidget(alarm);
    layout->addStretch(1);
    // The callback is optional, and calling an empty std::function throws, so without one no watch
    // is registered. The lambda keeps its own copy because the parameter is gone once the
    // constructor returns. It reads the store when the property changes and passes the value on in
    // minutes.
    if (applyDefaultDuration) {
        settings::watchProperty(&store, "timerDefaultMinutes", this,
                      [&store, applyDefaultDuration] { applyDefaultDuration(store.timerDefaultMinutes()); });
    }
}

// --- Weather -------------------------------------------------------------------------------------------

WeatherSettingsSection::WeatherSettingsSection(platform::UserDefaults& defaults, QWidget* parent)
    : QWidget(parent)
    , m_defaults(defaults)
{
    // The same bound controls and option lists as the weather widget's own page.
    const widgets::market::WeatherSettingControls controls = widgets::market::makeWeatherSettingControls(defaults, this);
    auto* layout = columnLayout(this);
    auto* display = settings::makeSection(QStringLiteral("Display"), this);
    // The controls arrive already bound to the defaults, so what remains is placing them. None of
    // the rows on this page depends on another setting, which is why it has no refresh and no
    // watch.
    for (QCheckBox* toggle : {controls.showIcon, controls.showTemperature, controls.showForecast})
        settings::addRow(display, toggle);
    layout->addWidget(display);
    auto* forecast = settings::makeSection(QStringLiteral("Forecast"), this);
    settings::addRow(forecast, settings::rowOf(controls.lookAhead));
    layout->addWidget(forecast);
    auto* data = settings::makeSection(QStringLiteral("Data"), this);
    settings::addRow(data, settings::rowOf(controls.frequency));
    layout->addWidget(data);

    auto* note = settings::makeSection(QString(), this);
    settings::addRow(note, settings::makeCaption(platform::platformWords(QStringLiteral(
                               "Weather uses your location when available. Enable Location in System Settings if you "
                               "want local weather."))));
    layout->addWidget(note);
    layout->addStretch(1);
}

// --- Music ---------------------------------------------------------------------------------------------

MusicSettingsSection::MusicSettingsSection(WidgetSettingsStore& store, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = columnLayout(this);
    auto* music = settings::makeSection(QStringLiteral("Music"), this);
    settings::addRow(music, settings::makeToggle(QStringLiteral("Show album art"), &store, "musicShowAlbumArt"));
    settings::addRow(music, settings::makeToggle(QStringLiteral("Show track title"), &store, "musicShowTitle"));
    settings::addRow(music, settings::makeToggle(QStringLiteral("Show Audio Visualiser"), &store, "musicShowVisualizer"));
    settings::addRow(music, settings::makeColorWellRow(QStringLiteral("Visualiser colour"), &store, "musicVisualizerColor", true));
    settings::addRow(music, settings::makeToggle(QStringLiteral("Autohide"), &store, "musicAutohide"));
    auto* caption = settings::makeCaption(QStringLiteral(
        "The strip's music control stays hidden when playback is idle (no current track and, in your music player, "
        "an empty Up Next list). It still shows when a track is paused or when your music player has tracks up next."));
    caption->setObjectName(QStringLiteral("musicAutohideCaption"));
    settings::addRow(music, caption);
    layout->addWidget(music);
    layout->addStretch(1);
    // The caption explains Autohide and is shown only while that is on. The first call comes after
    // the caption was added to its section, so it is not shown as a separate window, and it sets
    // the right state before any change has been reported.
    auto refresh = [caption, &store] { caption->setVisible(store.musicAutohide()); };
    refresh();
    settings::watchProperty(&store, "musicAutohide", this, refresh);
}

// --- Video ---------------------------------------------------------------------------------------------

const QList<std::pair<QString, QString>>& VideoSettingsSection::streamingBrands()
{
    // Built on the first call and kept for the life of the process, so the returned reference
    // stays valid. The pairs hold the id first and the display name second, the reverse of
    // focusGroupOptions(); mind the order when unpacking them.
    static const QList<std::pair<QString, QString>> brands = [] {
        QList<std::pair<QString, QString>> list;
        for (auto brand : widgets::media::allStreamingBrands())
            list.append({widgets::media::rawValue(brand), widgets::media::displayName(brand)});
        return list;
    }();
    return brands;
}

VideoSettingsSection::VideoSettingsSection(WidgetSettingsStore& store, platform::UserDefaults& defaults,
                                           const WidgetHooks& hooks, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = columnLayout(this);
    auto* video = settings::makeSection(QStringLiteral("Video"), this);
    settings::addRow(video, settings::makeToggle(QStringLiteral("Show thumbnail"), &store, "videoShowThumbnail"));
    settings::addRow(video, settings::makeToggle(QStringLiteral("Show live preview when available"), &store, "videoShowLivePreviewWhenAvailable"));
    settings::addRow(video, settings::makeToggle(QStringLiteral("Show page title in the strip"), &store, "videoShowTitle"));
    settings::addRow(video, settings::makeToggle(QStringLiteral("Hide seek step buttons"), &store, "videoHideSeekStepButtons"));
    settings::addRow(video, settings::makeToggle(QStringLiteral("Hide next episode button"), &store, "videoHideSkipNextEpisodeButton"));
    settings::addRow(video, settings::makeToggle(QStringLiteral("Hide play button"), &store, "videoHidePlayButton"));
    settings::addRow(video, settings::makeToggle(QStringLiteral("Autohide"), &store, "videoAutohide"));
    auto* autohideCaption = settings::makeCaption(QStringLiteral(
        "The strip's video control stays hidden until a video is playing in the active Chrome or Chromium tab; it "
        "hides when you pause or leave the video."));
    autohideCaption->setObjectName(QStringLiteral("videoAutohideCaption"));
    settings::addRow(video, autohideCaption);
    settings::addRow(video, settings::makeStepperRow(QString(), QStringLiteral("Seek step (± buttons)"), &store, "videoSeekSeconds", 5, 60,
                                 5, [](qint64 value) { return QString::number(value) + QStringLiteral(" sec"); }));
    settings::addRow(video, settings::makeToggle(QStringLiteral("Music Ducking"), &store, "videoMusicDuckingEnabled"));
    // The heading, the value and the slider share one container, so a single setVisible() in the
    // refresh below hides the whole block.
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
        // Tenths of a volume step, so a drag lands between whole numbers and rounds like the original.
        auto* slider = new QSlider(Qt::Horizontal, ducking);
        slider->setObjectName(QStringLiteral("videoMusicDuckingVolume"));
        // The slider counts tenths, so 0 to 1000 covers volumes 0 to 100. A position of 436 is
        // 43.6 and is stored as 44; when show() next runs, it puts the slider at 440.
        slider->setRange(0, 1000);
        block->addWidget(slider);
        // Copies the store into the slider and the label. Without the blocker, setValue() would
        // emit valueChanged and write to the store again from inside a reaction to the store. The
        // slider clamps to its range while the label prints the stored number as it is.
        auto show = [&store, slider, value] {
            const QSignalBlocker blocker(slider);
            slider->setValue(static_cast<int>(store.videoMusicDuckingVolume() * 10));
            value->setText(QString::number(store.videoMusicDuckingVolume()));
        };
        show();
        settings::watchProperty(&store, "videoMusicDuckingVolume", ducking, show);
        // llround() takes halves away from zero, so position 435, or 43.5, is stored as 44.
        connect(slider, &QSlider::valueChanged, this, [&store](int tenths) {
            store.setVideoMusicDuckingVolume(std::llround(tenths / 10.0));
        });
    }
    settings::addRow(video, ducking);
    layout->addWidget(video);

    auto* thumbs = settings::makeSection(QStringLiteral("Streaming thumbnails"), this);
    settings::addRow(thumbs, settings::makeCaption(QStringLiteral(
                       "Turn off “Show live preview when available” to use these logos on supported sites (e.g. "
                       "YouTube) instead of a video frame. DRM sites always use a logo when a live frame would be "
                       "black.")));
    auto* scroll = new QScrollArea(thumbs);
    scroll->setObjectName(QStringLiteral("videoBrandStrip"));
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
        // The result is dereferenced unchecked. This holds as long as each id that rawValue()
        // produced for streamingBrands() is turned back into a brand by
        // streamingBrandFromRawValue(), so a brand added to one has to be known to the other.
        auto* mark = new widgets::media::StreamingBrandedMarkView(*widgets::media::streamingBrandFromRawValue(id), tile);
        mark->setFixedSize(96, 54);
        tileLayout->addWidget(mark);
        auto* label = settings::makeCaption(name, tile);
        // With wrapping off and the width fixed to that of the mark, each name takes one line and
        // the tiles stay equally wide. A name wider than 96 pixels is cut off.
        label->setWordWrap(false);
        label->setFixedWidth(96);
        label->setAlignment(Qt::AlignHCenter);
        tileLayout->addWidget(label);
        stripLayout->addWidget(tile, 0, Qt::AlignTop);
    }
    // Has to follow the loop: the scroll area is not set to resize its widget, so it gives the
    // strip its size hint at this moment. A strip without its tiles would get too small a size.
    // The call also passes ownership of the parentless strip to the scroll area.
    scroll->setWidget(strip);
    // The vertical scroll bar is switched off, so the area must be tall enough for the whole
    // strip. The 16 pixels on top are spare height for the horizontal bar when the tiles do not
    // fit the width.
    scroll->setFixedHeight(strip->sizeHint().height() + 16);
    settings::addRow(thumbs, scroll);
    layout->addWidget(thumbs);

    settings::addRow(thumbs, settings::makeCaption(
                         QStringLiteral("Your own PNG pictures named VideoThumbYoutube, VideoThumbNetflix and so on, placed in ")
                         + QDir::toNativeSeparators(widgets::media::brandAssetFolder())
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
    port->setRange(1024, 65535);
    const qint64 storedPort = defaults.integer(portKey, platform::DevToolsAutomation::kDefaultPort);
    // A stored number outside the range is replaced by the default port. Left to the spin box it
    // would be clamped, turning 80 into 1024. The test also comes before the cast to int, which
    // could otherwise change a very large number. The replacement is not written back, since
    // valueChanged is connected only further down.
    port->setValue(storedPort >= 1024 && storedPort <= 65535 ? int(storedPort) : platform::DevToolsAutomation::kDefaultPort);
    portLayout->addWidget(port);
    settings::addRow(browser, portRow);
    settings::addRow(browser, settings::makeCaption(QStringLiteral(
                         "Start Chrome or Chromium with this command. It uses a browser profile of its own: the port gives "
                         "whoever can reach it full control of that browser, so never open it on your everyday profile.")));
    // Uses the port the box shows, not the stored one, so the command and the box agree even when
    // the stored value was rejected.
    auto* command = new QLabel(platform::DevToolsAutomation::launchCommand(port->value()), browser);
    command->setObjectName(QStringLiteral("videoLaunchCommand"));
    // Plain text keeps QLabel from guessing at markup, so the command appears exactly as it has to
    // be typed. Mouse selection lets the user copy it.
    command->setTextFormat(Qt::PlainText);
    command->setTextInteractionFlags(Qt::TextSelectableByMouse);
    command->setWordWrap(true);
    QFont mono = command->font();
    mono.setFamily(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::Monospace);
    command->setFont(mono);
    settings::addRow(browser, command);
    // A spin box also reports values while they are being typed: on the way to 50000 it reports
    // 5000, and each reported value is stored. The hooks are copied into the lambda, so the
    // caller's object may go away, while the defaults are only referenced.
    connect(port, &QSpinBox::valueChanged, this, [&defaults, portKey, command, hooks](int value) {
        defaults.setInteger(portKey, value);
        command->setText(platform::DevToolsAutomation::launchCommand(value));
        // Queued, so the refresh runs on a later turn of the event loop, after the new port is
        // stored and this handler has returned. Its context is the application and not the page,
        // so it still runs if the page is deleted in between.
        if (hooks.videoRefresh)
            QMetaObject::invokeMethod(qApp, hooks.videoRefresh, Qt::QueuedConnection);
    });
    settings::addRow(browser, settings::makeCaption(QStringLiteral(
                         "Safari does not exist on Linux; the remote reaches Chrome and Chromium only, on this computer.")));
    layout->addWidget(browser);

    auto* help = settings::makeSection(QString(), this);
    settings::addRow(help, settings::makeCaption(QStringLiteral(
                     "Controls the HTML5 video in the active tab of Chrome or Chromium, reached through the browser’s "
                     "remote debugging port on this computer. DRM-protected sites may not allow thumbnails or seeking; "
                     "known streaming domains use the marks above.")));
    auto* pip = new QLabel(QStringLiteral(
        "Picture in Picture: the filled icon follows the real PiP window. Sticky auto re-entry disarms when you close "
        "PiP from the browser’s PiP window while playback time keeps advancing normally; if a site freezes or jumps "
        "time at an episode boundary, Tessarine keeps sticky armed and may re-open PiP—tap the widget to exit and "
        "disarm."), help);
    // This is a bare QLabel, which does not wrap by default. On one line, a text this long would
    // force a very wide minimum width on the page.
    pip->setWordWrap(true);
    settings::addRow(help, pip);
    settings::addRow(help, settings::makeCaption(QStringLiteral(
                     "Video controls and sticky PiP can target a background or minimized browser window: Tessarine "
                     "remembers the tab after a probe, prefers it for commands, and occasionally scans all tabs.")));
    settings::addRow(help, settings::makeCaption(QStringLiteral(
                     "Next episode: clicks on-page controls when found; otherwise Tessarine sends Shift+N to the tab. "
                     "Your previous window is reactivated right after.")));
    settings::addRow(help, settings::makeCaption(QStringLiteral(
                     "Music ducking applies only while the browser video is playing (not when paused). It changes only "
                     "the music player’s own volume (0–100), not the system volume. Pause the video to restore the "
                     "player’s previous level.")));
    layout->addWidget(help);
    layout->addStretch(1);

    // Handles both dependent parts, so either property can trigger it. Hiding the ducking block
    // leaves the stored volume untouched.
    auto refresh = [&store, autohideCaption, ducking] {
        autohideCaption->setVisible(store.videoAutohide());
        ducking->setVisible(store.videoMusicDuckingEnabled());
    };
    refresh();
    settings::watchProperty(&store, "videoAutohide", this, refresh);
    settings::watchProperty(&store, "videoMusicDuckingEnabled", this, refresh);

    // Changes made here reach the remote at once instead of at its next poll.
    auto duck = [hooks] {
        // Each hook may be empty and is tested before use. If the playing state cannot be asked
        // for, the video counts as not playing and false is passed on.
        if (hooks.videoUpdateMusicDucking)
            hooks.videoUpdateMusicDucking(hooks.videoIsPlaying ? hooks.videoIsPlaying() : false);
    };
    // Unlike refresh, duck is not called once by hand here: building the page does not itself ask
    // the remote for anything, only a later change of the switch or the volume does.
    settings::watchProperty(&store, "videoMusicDuckingEnabled", this, duck);
    settings::watchProperty(&store, "videoMusicDuckingVolume", this, duck);
    // Queued on the application like the refresh after a port change, so the remote's work does
    // not run inside the store's change notification.
    settings::watchProperty(&store, "videoShowLivePreviewWhenAvailable", this, [hooks] {
        if (hooks.videoRefresh)
            QMetaObject::invokeMethod(qApp, hooks.videoRefresh, Qt::QueuedConnection);
    });
}

} // namespace tessarine::configure
