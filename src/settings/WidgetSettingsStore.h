#pragma once

#include "settings/SettingsEnums.h"
#include "settings/WidgetSettingsTable.h"

#include "platform/defaults/StoredRecords.h"
#include "platform/secrets/SecretStore.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QColor>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <optional>

namespace tessarine::platform {
class NotificationCenter;
class UserDefaults;
} // namespace tessarine::platform

namespace tessarine::settings {

struct SettingDeclaration;

// The one in-memory home of the strip's and the widgets' settings. The preferences are read once, in
// the constructor; afterwards the store is the source of truth and every assignment writes its key at
// once (also when the value is unchanged, but then the property's NOTIFY signal stays quiet). The
// strip-level setters post tessarineSettingsDidChange / tessarineWidgetSettingsDidChange.
//
// The four credentials (git token, Slack token, Jira API token, Google client secret) live in the
// secret store, never in the preferences file.
class WidgetSettingsStore final : public QObject {
    Q_OBJECT

    // Focus timer, countdown, music, video, clipboard, notes, voice memos, browsers
    Q_PROPERTY(bool pomodoroShowIcon READ pomodoroShowIcon WRITE setPomodoroShowIcon NOTIFY pomodoroShowIconChanged)
    Q_PROPERTY(bool pomodoroShowPlayButton READ pomodoroShowPlayButton WRITE setPomodoroShowPlayButton NOTIFY pomodoroShowPlayButtonChanged)
    Q_PROPERTY(bool pomodoroShowFillBar READ pomodoroShowFillBar WRITE setPomodoroShowFillBar NOTIFY pomodoroShowFillBarChanged)
    Q_PROPERTY(bool pomodoroShowTime READ pomodoroShowTime WRITE setPomodoroShowTime NOTIFY pomodoroShowTimeChanged)
    Q_PROPERTY(bool pomodoroShowCompletedCycles READ pomodoroShowCompletedCycles WRITE setPomodoroShowCompletedCycles NOTIFY pomodoroShowCompletedCyclesChanged)
    Q_PROPERTY(bool pomodoroShowRemainingCycles READ pomodoroShowRemainingCycles WRITE setPomodoroShowRemainingCycles NOTIFY pomodoroShowRemainingCyclesChanged)
    Q_PROPERTY(qint64 pomodoroCycleSpacing READ pomodoroCycleSpacing WRITE setPomodoroCycleSpacing NOTIFY pomodoroCycleSpacingChanged)
    Q_PROPERTY(qint64 pomodoroDailyCycleCount READ pomodoroDailyCycleCount WRITE setPomodoroDailyCycleCount NOTIFY pomodoroDailyCycleCountChanged)
    Q_PROPERTY(qint64 pomodoroWorkMinutes READ pomodoroWorkMinutes WRITE setPomodoroWorkMinutes NOTIFY pomodoroWorkMinutesChanged)
    Q_PROPERTY(qint64 pomodoroBreakMinutes READ pomodoroBreakMinutes WRITE setPomodoroBreakMinutes NOTIFY pomodoroBreakMinutesChanged)
    Q_PROPERTY(qint64 pomodoroLongBreakMinutes READ pomodoroLongBreakMinutes WRITE setPomodoroLongBreakMinutes NOTIFY pomodoroLongBreakMinutesChanged)
    Q_PROPERTY(qint64 pomodoroLongBreakAfterCycles READ pomodoroLongBreakAfterCycles WRITE setPomodoroLongBreakAfterCycles NOTIFY pomodoroLongBreakAfterCyclesChanged)
    Q_PROPERTY(qint64 pomodoroAddMinutes READ pomodoroAddMinutes WRITE setPomodoroAddMinutes NOTIFY pomodoroAddMinutesChanged)
    Q_PROPERTY(bool pomodoroDesktopTint READ pomodoroDesktopTint WRITE setPomodoroDesktopTint NOTIFY pomodoroDesktopTintChanged)
    Q_PROPERTY(double pomodoroTintAlpha READ pomodoroTintAlpha WRITE setPomodoroTintAlpha NOTIFY pomodoroTintAlphaChanged)
    Q_PROPERTY(double pomodoroWorkTintRed READ pomodoroWorkTintRed WRITE setPomodoroWorkTintRed NOTIFY pomodoroWorkTintRedChanged)
    Q_PROPERTY(double pomodoroWorkTintGreen READ pomodoroWorkTintGreen WRITE setPomodoroWorkTintGreen NOTIFY pomodoroWorkTintGreenChanged)
    Q_PROPERTY(double pomodoroWorkTintBlue READ pomodoroWorkTintBlue WRITE setPomodoroWorkTintBlue NOTIFY pomodoroWorkTintBlueChanged)
    Q_PROPERTY(double pomodoroBreakTintRed READ pomodoroBreakTintRed WRITE setPomodoroBreakTintRed NOTIFY pomodoroBreakTintRedChanged)
    Q_PROPERTY(double pomodoroBreakTintGreen READ pomodoroBreakTintGreen WRITE setPomodoroBreakTintGreen NOTIFY pomodoroBreakTintGreenChanged)
    Q_PROPERTY(double pomodoroBreakTintBlue READ pomodoroBreakTintBlue WRITE setPomodoroBreakTintBlue NOTIFY pomodoroBreakTintBlueChanged)
    Q_PROPERTY(double pomodoroLongBreakTintRed READ pomodoroLongBreakTintRed WRITE setPomodoroLongBreakTintRed NOTIFY pomodoroLongBreakTintRedChanged)
    Q_PROPERTY(double pomodoroLongBreakTintGreen READ pomodoroLongBreakTintGreen WRITE setPomodoroLongBreakTintGreen NOTIFY pomodoroLongBreakTintGreenChanged)
    Q_PROPERTY(double pomodoroLongBreakTintBlue READ pomodoroLongBreakTintBlue WRITE setPomodoroLongBreakTintBlue NOTIFY pomodoroLongBreakTintBlueChanged)
    Q_PROPERTY(qint64 timerDefaultMinutes READ timerDefaultMinutes WRITE setTimerDefaultMinutes NOTIFY timerDefaultMinutesChanged)
    Q_PROPERTY(bool timerSoundEnabled READ timerSoundEnabled WRITE setTimerSoundEnabled NOTIFY timerSoundEnabledChanged)
    Q_PROPERTY(bool musicShowAlbumArt READ musicShowAlbumArt WRITE setMusicShowAlbumArt NOTIFY musicShowAlbumArtChanged)
    Q_PROPERTY(bool musicShowTitle READ musicShowTitle WRITE setMusicShowTitle NOTIFY musicShowTitleChanged)
    Q_PROPERTY(bool musicAutohide READ musicAutohide WRITE setMusicAutohide NOTIFY musicAutohideChanged)
    Q_PROPERTY(bool musicShowVisualizer READ musicShowVisualizer WRITE setMusicShowVisualizer NOTIFY musicShowVisualizerChanged)
    Q_PROPERTY(double musicVisualizerRed READ musicVisualizerRed WRITE setMusicVisualizerRed NOTIFY musicVisualizerRedChanged)
    Q_PROPERTY(double musicVisualizerGreen READ musicVisualizerGreen WRITE setMusicVisualizerGreen NOTIFY musicVisualizerGreenChanged)
    Q_PROPERTY(double musicVisualizerBlue READ musicVisualizerBlue WRITE setMusicVisualizerBlue NOTIFY musicVisualizerBlueChanged)
    Q_PROPERTY(double musicVisualizerAlpha READ musicVisualizerAlpha WRITE setMusicVisualizerAlpha NOTIFY musicVisualizerAlphaChanged)
    Q_PROPERTY(bool videoShowThumbnail READ videoShowThumbnail WRITE setVideoShowThumbnail NOTIFY videoShowThumbnailChanged)
    Q_PROPERTY(bool videoShowLivePreviewWhenAvailable READ videoShowLivePreviewWhenAvailable WRITE setVideoShowLivePreviewWhenAvailable NOTIFY videoShowLivePreviewWhenAvailableChanged)
    Q_PROPERTY(bool videoAutohide READ videoAutohide WRITE setVideoAutohide NOTIFY videoAutohideChanged)
    Q_PROPERTY(bool videoShowTitle READ videoShowTitle WRITE setVideoShowTitle NOTIFY videoShowTitleChanged)
    Q_PROPERTY(bool videoHideSeekStepButtons READ videoHideSeekStepButtons WRITE setVideoHideSeekStepButtons NOTIFY videoHideSeekStepButtonsChanged)
    Q_PROPERTY(bool videoHidePlayButton READ videoHidePlayButton WRITE setVideoHidePlayButton NOTIFY videoHidePlayButtonChanged)
    Q_PROPERTY(bool videoHideSkipNextEpisodeButton READ videoHideSkipNextEpisodeButton WRITE setVideoHideSkipNextEpisodeButton NOTIFY videoHideSkipNextEpisodeButtonChanged)
    Q_PROPERTY(qint64 videoSeekSeconds READ videoSeekSeconds WRITE setVideoSeekSeconds NOTIFY videoSeekSecondsChanged)
    Q_PROPERTY(bool videoMusicDuckingEnabled READ videoMusicDuckingEnabled WRITE setVideoMusicDuckingEnabled NOTIFY videoMusicDuckingEnabledChanged)
    Q_PROPERTY(qint64 videoMusicDuckingVolume READ videoMusicDuckingVolume WRITE setVideoMusicDuckingVolume NOTIFY videoMusicDuckingVolumeChanged)
    Q_PROPERTY(bool clipboardCollapsed READ clipboardCollapsed WRITE setClipboardCollapsed NOTIFY clipboardCollapsedChanged)
    Q_PROPERTY(bool clipboardMagnifyOnHover READ clipboardMagnifyOnHover WRITE setClipboardMagnifyOnHover NOTIFY clipboardMagnifyOnHoverChanged)
    Q_PROPERTY(qint64 clipboardWidgetImageCount READ clipboardWidgetImageCount WRITE setClipboardWidgetImageCount NOTIFY clipboardWidgetImageCountChanged)
    Q_PROPERTY(qint64 clipboardWidgetColorCount READ clipboardWidgetColorCount WRITE setClipboardWidgetColorCount NOTIFY clipboardWidgetColorCountChanged)
    Q_PROPERTY(qint64 clipboardCountImages READ clipboardCountImages WRITE setClipboardCountImages NOTIFY clipboardCountImagesChanged)
    Q_PROPERTY(qint64 clipboardCountFiles READ clipboardCountFiles WRITE setClipboardCountFiles NOTIFY clipboardCountFilesChanged)
    Q_PROPERTY(qint64 clipboardCountLinks READ clipboardCountLinks WRITE setClipboardCountLinks NOTIFY clipboardCountLinksChanged)
    Q_PROPERTY(qint64 clipboardCountCode READ clipboardCountCode WRITE setClipboardCountCode NOTIFY clipboardCountCodeChanged)
    Q_PROPERTY(qint64 clipboardCountColors READ clipboardCountColors WRITE setClipboardCountColors NOTIFY clipboardCountColorsChanged)
    Q_PROPERTY(qint64 clipboardCountEmails READ clipboardCountEmails WRITE setClipboardCountEmails NOTIFY clipboardCountEmailsChanged)
    Q_PROPERTY(qint64 clipboardCountAddresses READ clipboardCountAddresses WRITE setClipboardCountAddresses NOTIFY clipboardCountAddressesChanged)
    Q_PROPERTY(qint64 clipboardCountTables READ clipboardCountTables WRITE setClipboardCountTables NOTIFY clipboardCountTablesChanged)
    Q_PROPERTY(qint64 clipboardCountTexts READ clipboardCountTexts WRITE setClipboardCountTexts NOTIFY clipboardCountTextsChanged)
    Q_PROPERTY(qint64 quickNoteMaxCount READ quickNoteMaxCount WRITE setQuickNoteMaxCount NOTIFY quickNoteMaxCountChanged)
    Q_PROPERTY(bool quickNoteShowPreview READ quickNoteShowPreview WRITE setQuickNoteShowPreview NOTIFY quickNoteShowPreviewChanged)
    Q_PROPERTY(qint64 quickNoteMaxCharacters READ quickNoteMaxCharacters WRITE setQuickNoteMaxCharacters NOTIFY quickNoteMaxCharactersChanged)
    Q_PROPERTY(qint64 voiceMemoMaxCount READ voiceMemoMaxCount WRITE setVoiceMemoMaxCount NOTIFY voiceMemoMaxCountChanged)
    Q_PROPERTY(WebSearchBrowser webSearchBrowser READ webSearchBrowser WRITE setWebSearchBrowser NOTIFY webSearchBrowserChanged)
    Q_PROPERTY(WebSearchBrowser mapsBrowser READ mapsBrowser WRITE setMapsBrowser NOTIFY mapsBrowserChanged)
    // Todos, habits, emoji, mirror, launcher, quick files, drives, git, Slack, Google Workspace, Jira, calendar
    Q_PROPERTY(qint64 todosCount READ todosCount WRITE setTodosCount NOTIFY todosCountChanged)
    Q_PROPERTY(bool todosUseReminders READ todosUseReminders WRITE setTodosUseReminders NOTIFY todosUseRemindersChanged)
    Q_PROPERTY(bool habitsCollapsed READ habitsCollapsed WRITE setHabitsCollapsed NOTIFY habitsCollapsedChanged)
    Q_PROPERTY(qint64 habitsWidgetCount READ habitsWidgetCount WRITE setHabitsWidgetCount NOTIFY habitsWidgetCountChanged)
    Q_PROPERTY(bool habitsHideOnComplete READ habitsHideOnComplete WRITE setHabitsHideOnComplete NOTIFY habitsHideOnCompleteChanged)
    Q_PROPERTY(qint64 emojiWidgetCount READ emojiWidgetCount WRITE setEmojiWidgetCount NOTIFY emojiWidgetCountChanged)
    Q_PROPERTY(qint64 emojiGalleryRecentCount READ emojiGalleryRecentCount WRITE setEmojiGalleryRecentCount NOTIFY emojiGalleryRecentCountChanged)
    Q_PROPERTY(QStringList emojiHiddenFromWidget READ emojiHiddenFromWidget WRITE setEmojiHiddenFromWidget NOTIFY emojiHiddenFromWidgetChanged)
    Q_PROPERTY(std::optional<QString> emojiPreferredSkinTone READ emojiPreferredSkinTone WRITE setEmojiPreferredSkinTone NOTIFY emojiPreferredSkinToneChanged)
    Q_PROPERTY(bool mirrorMirrorHorizontally READ mirrorMirrorHorizontally WRITE setMirrorMirrorHorizontally NOTIFY mirrorMirrorHorizontallyChanged)
    Q_PROPERTY(bool appLauncherAppsByFocusGroup READ appLauncherAppsByFocusGroup WRITE setAppLauncherAppsByFocusGroup NOTIFY appLauncherAppsByFocusGroupChanged)
    Q_PROPERTY(bool appLauncherMagnifyOnHover READ appLauncherMagnifyOnHover WRITE setAppLauncherMagnifyOnHover NOTIFY appLauncherMagnifyOnHoverChanged)
    Q_PROPERTY(bool quickFilesShowDocuments READ quickFilesShowDocuments WRITE setQuickFilesShowDocuments NOTIFY quickFilesShowDocumentsChanged)
    Q_PROPERTY(bool quickFilesShowDownloads READ quickFilesShowDownloads WRITE setQuickFilesShowDownloads NOTIFY quickFilesShowDownloadsChanged)
    Q_PROPERTY(bool quickFilesShowDesktop READ quickFilesShowDesktop WRITE setQuickFilesShowDesktop NOTIFY quickFilesShowDesktopChanged)
    Q_PROPERTY(bool quickFilesShowScreenshots READ quickFilesShowScreenshots WRITE setQuickFilesShowScreenshots NOTIFY quickFilesShowScreenshotsChanged)
    Q_PROPERTY(qint64 drivesItemCount READ drivesItemCount WRITE setDrivesItemCount NOTIFY drivesItemCountChanged)
    Q_PROPERTY(QByteArrayList gitWatchedFolderBookmarks READ gitWatchedFolderBookmarks WRITE setGitWatchedFolderBookmarks NOTIFY gitWatchedFolderBookmarksChanged)
    Q_PROPERTY(std::optional<QString> gitSelectedRepoPath READ gitSelectedRepoPath WRITE setGitSelectedRepoPath NOTIFY gitSelectedRepoPathChanged)
    Q_PROPERTY(std::optional<QByteArray> gitSelectedRepoBookmark READ gitSelectedRepoBookmark WRITE setGitSelectedRepoBookmark NOTIFY gitSelectedRepoBookmarkChanged)
    Q_PROPERTY(bool gitShowBranch READ gitShowBranch WRITE setGitShowBranch NOTIFY gitShowBranchChanged)
    Q_PROPERTY(bool gitShowAheadBehind READ gitShowAheadBehind WRITE setGitShowAheadBehind NOTIFY gitShowAheadBehindChanged)
    Q_PROPERTY(bool gitShowChangedCount READ gitShowChangedCount WRITE setGitShowChangedCount NOTIFY gitShowChangedCountChanged)
    Q_PROPERTY(bool gitStage READ gitStage WRITE setGitStage NOTIFY gitStageChanged)
    Q_PROPERTY(bool gitCommit READ gitCommit WRITE setGitCommit NOTIFY gitCommitChanged)
    Q_PROPERTY(bool gitPushPull READ gitPushPull WRITE setGitPushPull NOTIFY gitPushPullChanged)
    Q_PROPERTY(bool gitUsesTool READ gitUsesTool WRITE setGitUsesTool NOTIFY gitUsesToolChanged)
    Q_PROPERTY(std::optional<QString> gitToolAppPath READ gitToolAppPath WRITE setGitToolAppPath NOTIFY gitToolAppPathChanged)
    Q_PROPERTY(QString gitUsername READ gitUsername WRITE setGitUsername NOTIFY gitUsernameChanged)
    Q_PROPERTY(QString gitToken READ gitToken WRITE setGitToken NOTIFY gitTokenChanged)
    Q_PROPERTY(QString slackUserToken READ slackUserToken WRITE setSlackUserToken NOTIFY slackUserTokenChanged)
    Q_PROPERTY(QString googleWorkspaceOAuthClientSecret READ googleWorkspaceOAuthClientSecret WRITE setGoogleWorkspaceOAuthClientSecret NOTIFY googleWorkspaceOAuthClientSecretChanged)
    Q_PROPERTY(QString jiraApiToken READ jiraApiToken WRITE setJiraApiToken NOTIFY jiraApiTokenChanged)
    Q_PROPERTY(bool calendarShowEventCount READ calendarShowEventCount WRITE setCalendarShowEventCount NOTIFY calendarShowEventCountChanged)
    Q_PROPERTY(bool calendarShowUpcomingEvent READ calendarShowUpcomingEvent WRITE setCalendarShowUpcomingEvent NOTIFY calendarShowUpcomingEventChanged)
    Q_PROPERTY(qint64 calendarEventCount READ calendarEventCount WRITE setCalendarEventCount NOTIFY calendarEventCountChanged)
    Q_PROPERTY(bool calendarShowStartTime READ calendarShowStartTime WRITE setCalendarShowStartTime NOTIFY calendarShowStartTimeChanged)
    Q_PROPERTY(bool calendarShowEndTimes READ calendarShowEndTimes WRITE setCalendarShowEndTimes NOTIFY calendarShowEndTimesChanged)
    // Strip
    Q_PROPERTY(bool tessarineShowBackground READ tessarineShowBackground WRITE setTessarineShowBackground NOTIFY tessarineShowBackgroundChanged)
    Q_PROPERTY(bool tessarineBackgroundPerWidget READ tessarineBackgroundPerWidget WRITE setTessarineBackgroundPerWidget NOTIFY tessarineBackgroundPerWidgetChanged)
    Q_PROPERTY(bool tessarineBackgroundUseSystem READ tessarineBackgroundUseSystem WRITE setTessarineBackgroundUseSystem NOTIFY tessarineBackgroundUseSystemChanged)
    Q_PROPERTY(double tessarineBackgroundRed READ tessarineBackgroundRed WRITE setTessarineBackgroundRed NOTIFY tessarineBackgroundRedChanged)
    Q_PROPERTY(double tessarineBackgroundGreen READ tessarineBackgroundGreen WRITE setTessarineBackgroundGreen NOTIFY tessarineBackgroundGreenChanged)
    Q_PROPERTY(double tessarineBackgroundBlue READ tessarineBackgroundBlue WRITE setTessarineBackgroundBlue NOTIFY tessarineBackgroundBlueChanged)
    Q_PROPERTY(double tessarineBackgroundAlpha READ tessarineBackgroundAlpha WRITE setTessarineBackgroundAlpha NOTIFY tessarineBackgroundAlphaChanged)
    Q_PROPERTY(double tessarineBackgroundCornerRadius READ tessarineBackgroundCornerRadius WRITE setTessarineBackgroundCornerRadius NOTIFY tessarineBackgroundCornerRadiusChanged)
    Q_PROPERTY(bool tessarineNotchBackground READ tessarineNotchBackground WRITE setTessarineNotchBackground NOTIFY tessarineNotchBackgroundChanged)
    Q_PROPERTY(TessarineStripAppearance tessarineStripAppearance READ tessarineStripAppearance WRITE setTessarineStripAppearance NOTIFY tessarineStripAppearanceChanged)
    Q_PROPERTY(bool tessarineAutoHide READ tessarineAutoHide WRITE setTessarineAutoHide NOTIFY tessarineAutoHideChanged)
    Q_PROPERTY(TessarineBarPosition tessarineBarPosition READ tessarineBarPosition WRITE setTessarineBarPosition NOTIFY tessarineBarPositionChanged)
    Q_PROPERTY(bool tessarineDockMode READ tessarineDockMode WRITE setTessarineDockMode NOTIFY tessarineDockModeChanged)
    Q_PROPERTY(double tessarineDockPadding READ tessarineDockPadding WRITE setTessarineDockPadding NOTIFY tessarineDockPaddingChanged)
    Q_PROPERTY(double tessarineOffsetX READ tessarineOffsetX WRITE setTessarineOffsetX NOTIFY tessarineOffsetXChanged)
    Q_PROPERTY(double tessarineOffsetY READ tessarineOffsetY WRITE setTessarineOffsetY NOTIFY tessarineOffsetYChanged)
    Q_PROPERTY(bool tessarineWidgetMagnifyOnHover READ tessarineWidgetMagnifyOnHover WRITE setTessarineWidgetMagnifyOnHover NOTIFY tessarineWidgetMagnifyOnHoverChanged)
    Q_PROPERTY(double tessarineMenuBarScale READ tessarineMenuBarScale WRITE setTessarineMenuBarScale NOTIFY tessarineMenuBarScaleChanged)
    Q_PROPERTY(bool useFocusGroups READ useFocusGroups WRITE setUseFocusGroups NOTIFY useFocusGroupsChanged)
    // Focus timer: automatic switch of focus groups
    Q_PROPERTY(std::optional<QString> pomodoroWorkFocusGroupId READ pomodoroWorkFocusGroupId WRITE setPomodoroWorkFocusGroupId NOTIFY pomodoroWorkFocusGroupIdChanged)
    Q_PROPERTY(std::optional<QString> pomodoroBreakFocusGroupId READ pomodoroBreakFocusGroupId WRITE setPomodoroBreakFocusGroupId NOTIFY pomodoroBreakFocusGroupIdChanged)
    Q_PROPERTY(bool pomodoroAutoSwitchFocusGroups READ pomodoroAutoSwitchFocusGroups WRITE setPomodoroAutoSwitchFocusGroups NOTIFY pomodoroAutoSwitchFocusGroupsChanged)
    Q_PROPERTY(bool pomodoroAutoSwitchToWork READ pomodoroAutoSwitchToWork WRITE setPomodoroAutoSwitchToWork NOTIFY pomodoroAutoSwitchToWorkChanged)
    Q_PROPERTY(bool pomodoroAutoSwitchToBreak READ pomodoroAutoSwitchToBreak WRITE setPomodoroAutoSwitchToBreak NOTIFY pomodoroAutoSwitchToBreakChanged)
    Q_PROPERTY(bool pomodoroAutoSwitchToLongBreak READ pomodoroAutoSwitchToLongBreak WRITE setPomodoroAutoSwitchToLongBreak NOTIFY pomodoroAutoSwitchToLongBreakChanged)
    Q_PROPERTY(qint64 pomodoroAutoSwitchCountdownSeconds READ pomodoroAutoSwitchCountdownSeconds WRITE setPomodoroAutoSwitchCountdownSeconds NOTIFY pomodoroAutoSwitchCountdownSecondsChanged)

    // Derived colours: nothing of their own, built from the component settings above.
    Q_PROPERTY(QColor tessarineBackgroundColor READ tessarineBackgroundColor WRITE setTessarineBackgroundColor NOTIFY tessarineBackgroundColorChanged)
    Q_PROPERTY(QColor pomodoroWorkTintColor READ pomodoroWorkTintColor WRITE setPomodoroWorkTintColor NOTIFY pomodoroWorkTintColorChanged)
    Q_PROPERTY(QColor pomodoroBreakTintColor READ pomodoroBreakTintColor WRITE setPomodoroBreakTintColor NOTIFY pomodoroBreakTintColorChanged)
    Q_PROPERTY(QColor pomodoroLongBreakTintColor READ pomodoroLongBreakTintColor WRITE setPomodoroLongBreakTintColor NOTIFY pomodoroLongBreakTintColorChanged)
    Q_PROPERTY(QColor musicVisualizerColor READ musicVisualizerColor WRITE setMusicVisualizerColor NOTIFY musicVisualizerColorChanged)

    // Clamped reads the widgets take their item counts from; they change with their property.
    Q_PROPERTY(qint64 effectiveTodosCount READ effectiveTodosCount NOTIFY todosCountChanged)
    Q_PROPERTY(qint64 effectiveHabitsWidgetCount READ effectiveHabitsWidgetCount NOTIFY habitsWidgetCountChanged)
    Q_PROPERTY(qint64 effectiveEmojiWidgetCount READ effectiveEmojiWidgetCount NOTIFY emojiWidgetCountChanged)
    Q_PROPERTY(qint64 effectiveEmojiGalleryRecentCount READ effectiveEmojiGalleryRecentCount NOTIFY emojiGalleryRecentCountChanged)
    Q_PROPERTY(std::optional<QString> effectiveEmojiPreferredSkinTone READ effectiveEmojiPreferredSkinTone NOTIFY emojiPreferredSkinToneChanged)
    Q_PROPERTY(qint64 effectiveCalendarEventCount READ effectiveCalendarEventCount NOTIFY calendarEventCountChanged)
    Q_PROPERTY(qint64 effectiveDrivesItemCount READ effectiveDrivesItemCount NOTIFY drivesItemCountChanged)
    Q_PROPERTY(QStringList gitWatchedFolderPaths READ gitWatchedFolderPaths NOTIFY gitWatchedFolderBookmarksChanged)

    // False while the secret service cannot be reached: credentials then last for this run only.
    Q_PROPERTY(bool secretStorageAvailable READ isSecretStorageAvailable NOTIFY secretStorageAvailableChanged)

public:
    // Width and height of the main screen's frame, or none when no screen is attached.
    using ScreenSizeProvider = std::function<std::optional<QSizeF>()>;
    // The file-system path a folder bookmark resolves to, or none when it no longer resolves.
    using BookmarkResolver = std::function<std::optional<QString>(const QByteArray&)>;

    // Null providers fall back to the primary screen and the platform's bookmark codec.
    WidgetSettingsStore(platform::UserDefaults& defaults, platform::NotificationCenter& center,
                        platform::SecretStore& secrets, ScreenSizeProvider screenSize = {},
                        BookmarkResolver resolveBookmark = {}, QObject* parent = nullptr);
    ~WidgetSettingsStore() override;

    // The running program's store, created on first use and kept for the life of the process.
    static WidgetSettingsStore& shared();

    // Focus timer, countdown, music, video, clipboard, notes, voice memos, browsers
    bool pomodoroShowIcon() const { return boolAt(Setting::pomodoroShowIcon); }
    void setPomodoroShowIcon(bool value) { assign(Setting::pomodoroShowIcon, toVariant(value)); }
    bool pomodoroShowPlayButton() const { return boolAt(Setting::pomodoroShowPlayButton); }
    void setPomodoroShowPlayButton(bool value) { assign(Setting::pomodoroShowPlayButton, toVariant(value)); }
    bool pomodoroShowFillBar() const { return boolAt(Setting::pomodoroShowFillBar); }
    void setPomodoroShowFillBar(bool value) { assign(Setting::pomodoroShowFillBar, toVariant(value)); }
    bool pomodoroShowTime() const { return boolAt(Setting::pomodoroShowTime); }
    void setPomodoroShowTime(bool value) { assign(Setting::pomodoroShowTime, toVariant(value)); }
    bool pomodoroShowCompletedCycles() const { return boolAt(Setting::pomodoroShowCompletedCycles); }
    void setPomodoroShowCompletedCycles(bool value) { assign(Setting::pomodoroShowCompletedCycles, toVariant(value)); }
    bool pomodoroShowRemainingCycles() const { return boolAt(Setting::pomodoroShowRemainingCycles); }
    void setPomodoroShowRemainingCycles(bool value) { assign(Setting::pomodoroShowRemainingCycles, toVariant(value)); }
    qint64 pomodoroCycleSpacing() const { return integerAt(Setting::pomodoroCycleSpacing); }
    void setPomodoroCycleSpacing(qint64 value) { assign(Setting::pomodoroCycleSpacing, toVariant(value)); }
    qint64 pomodoroDailyCycleCount() const { return integerAt(Setting::pomodoroDailyCycleCount); }
    void setPomodoroDailyCycleCount(qint64 value) { assign(Setting::pomodoroDailyCycleCount, toVariant(value)); }
    qint64 pomodoroWorkMinutes() const { return integerAt(Setting::pomodoroWorkMinutes); }
    void setPomodoroWorkMinutes(qint64 value) { assign(Setting::pomodoroWorkMinutes, toVariant(value)); }
    qint64 pomodoroBreakMinutes() const { return integerAt(Setting::pomodoroBreakMinutes); }
    void setPomodoroBreakMinutes(qint64 value) { assign(Setting::pomodoroBreakMinutes, toVariant(value)); }
    qint64 pomodoroLongBreakMinutes() const { return integerAt(Setting::pomodoroLongBreakMinutes); }
    void setPomodoroLongBreakMinutes(qint64 value) { assign(Setting::pomodoroLongBreakMinutes, toVariant(value)); }
    qint64 pomodoroLongBreakAfterCycles() const { return integerAt(Setting::pomodoroLongBreakAfterCycles); }
    void setPomodoroLongBreakAfterCycles(qint64 value) { assign(Setting::pomodoroLongBreakAfterCycles, toVariant(value)); }
    qint64 pomodoroAddMinutes() const { return integerAt(Setting::pomodoroAddMinutes); }
    void setPomodoroAddMinutes(qint64 value) { assign(Setting::pomodoroAddMinutes, toVariant(value)); }
    bool pomodoroDesktopTint() const { return boolAt(Setting::pomodoroDesktopTint); }
    void setPomodoroDesktopTint(bool value) { assign(Setting::pomodoroDesktopTint, toVariant(value)); }
    double pomodoroTintAlpha() const { return doubleAt(Setting::pomodoroTintAlpha); }
    void setPomodoroTintAlpha(double value) { assign(Setting::pomodoroTintAlpha, toVariant(value)); }
    double pomodoroWorkTintRed() const { return doubleAt(Setting::pomodoroWorkTintRed); }
    void setPomodoroWorkTintRed(double value) { assign(Setting::pomodoroWorkTintRed, toVariant(value)); }
    double pomodoroWorkTintGreen() const { return doubleAt(Setting::pomodoroWorkTintGreen); }
    void setPomodoroWorkTintGreen(double value) { assign(Setting::pomodoroWorkTintGreen, toVariant(value)); }
    double pomodoroWorkTintBlue() const { return doubleAt(Setting::pomodoroWorkTintBlue); }
    void setPomodoroWorkTintBlue(double value) { assign(Setting::pomodoroWorkTintBlue, toVariant(value)); }
    double pomodoroBreakTintRed() const { return doubleAt(Setting::pomodoroBreakTintRed); }
    void setPomodoroBreakTintRed(double value) { assign(Setting::pomodoroBreakTintRed, toVariant(value)); }
    double pomodoroBreakTintGreen() const { return doubleAt(Setting::pomodoroBreakTintGreen); }
    void setPomodoroBreakTintGreen(double value) { assign(Setting::pomodoroBreakTintGreen, toVariant(value)); }
    double pomodoroBreakTintBlue() const { return doubleAt(Setting::pomodoroBreakTintBlue); }
    void setPomodoroBreakTintBlue(double value) { assign(Setting::pomodoroBreakTintBlue, toVariant(value)); }
    double pomodoroLongBreakTintRed() const { return doubleAt(Setting::pomodoroLongBreakTintRed); }
    void setPomodoroLongBreakTintRed(double value) { assign(Setting::pomodoroLongBreakTintRed, toVariant(value)); }
    double pomodoroLongBreakTintGreen() const { return doubleAt(Setting::pomodoroLongBreakTintGreen); }
    void setPomodoroLongBreakTintGreen(double value) { assign(Setting::pomodoroLongBreakTintGreen, toVariant(value)); }
    double pomodoroLongBreakTintBlue() const { return doubleAt(Setting::pomodoroLongBreakTintBlue); }
    void setPomodoroLongBreakTintBlue(double value) { assign(Setting::pomodoroLongBreakTintBlue, toVariant(value)); }
    qint64 timerDefaultMinutes() const { return integerAt(Setting::timerDefaultMinutes); }
    void setTimerDefaultMinutes(qint64 value) { assign(Setting::timerDefaultMinutes, toVariant(value)); }
    bool timerSoundEnabled() const { return boolAt(Setting::timerSoundEnabled); }
    void setTimerSoundEnabled(bool value) { assign(Setting::timerSoundEnabled, toVariant(value)); }
    bool musicShowAlbumArt() const { return boolAt(Setting::musicShowAlbumArt); }
    void setMusicShowAlbumArt(bool value) { assign(Setting::musicShowAlbumArt, toVariant(value)); }
    bool musicShowTitle() const { return boolAt(Setting::musicShowTitle); }
    void setMusicShowTitle(bool value) { assign(Setting::musicShowTitle, toVariant(value)); }
    bool musicAutohide() const { return boolAt(Setting::musicAutohide); }
    void setMusicAutohide(bool value) { assign(Setting::musicAutohide, toVariant(value)); }
    bool musicShowVisualizer() const { return boolAt(Setting::musicShowVisualizer); }
    void setMusicShowVisualizer(bool value) { assign(Setting::musicShowVisualizer, toVariant(value)); }
    double musicVisualizerRed() const { return doubleAt(Setting::musicVisualizerRed); }
    void setMusicVisualizerRed(double value) { assign(Setting::musicVisualizerRed, toVariant(value)); }
    double musicVisualizerGreen() const { return doubleAt(Setting::musicVisualizerGreen); }
    void setMusicVisualizerGreen(double value) { assign(Setting::musicVisualizerGreen, toVariant(value)); }
    double musicVisualizerBlue() const { return doubleAt(Setting::musicVisualizerBlue); }
    void setMusicVisualizerBlue(double value) { assign(Setting::musicVisualizerBlue, toVariant(value)); }
    double musicVisualizerAlpha() const { return doubleAt(Setting::musicVisualizerAlpha); }
    void setMusicVisualizerAlpha(double value) { assign(Setting::musicVisualizerAlpha, toVariant(value)); }
    bool videoShowThumbnail() const { return boolAt(Setting::videoShowThumbnail); }
    void setVideoShowThumbnail(bool value) { assign(Setting::videoShowThumbnail, toVariant(value)); }
    bool videoShowLivePreviewWhenAvailable() const { return boolAt(Setting::videoShowLivePreviewWhenAvailable); }
    void setVideoShowLivePreviewWhenAvailable(bool value) { assign(Setting::videoShowLivePreviewWhenAvailable, toVariant(value)); }
    bool videoAutohide() const { return boolAt(Setting::videoAutohide); }
    void setVideoAutohide(bool value) { assign(Setting::videoAutohide, toVariant(value)); }
    bool videoShowTitle() const { return boolAt(Setting::videoShowTitle); }
    void setVideoShowTitle(bool value) { assign(Setting::videoShowTitle, toVariant(value)); }
    bool videoHideSeekStepButtons() const { return boolAt(Setting::videoHideSeekStepButtons); }
    void setVideoHideSeekStepButtons(bool value) { assign(Setting::videoHideSeekStepButtons, toVariant(value)); }
    bool videoHidePlayButton() const { return boolAt(Setting::videoHidePlayButton); }
    void setVideoHidePlayButton(bool value) { assign(Setting::videoHidePlayButton, toVariant(value)); }
    bool videoHideSkipNextEpisodeButton() const { return boolAt(Setting::videoHideSkipNextEpisodeButton); }
    void setVideoHideSkipNextEpisodeButton(bool value) { assign(Setting::videoHideSkipNextEpisodeButton, toVariant(value)); }
    qint64 videoSeekSeconds() const { return integerAt(Setting::videoSeekSeconds); }
    void setVideoSeekSeconds(qint64 value) { assign(Setting::videoSeekSeconds, toVariant(value)); }
    bool videoMusicDuckingEnabled() const { return boolAt(Setting::videoMusicDuckingEnabled); }
    void setVideoMusicDuckingEnabled(bool value) { assign(Setting::videoMusicDuckingEnabled, toVariant(value)); }
    qint64 videoMusicDuckingVolume() const { return integerAt(Setting::videoMusicDuckingVolume); }
    void setVideoMusicDuckingVolume(qint64 value) { assign(Setting::videoMusicDuckingVolume, toVariant(value)); }
    bool clipboardCollapsed() const { return boolAt(Setting::clipboardCollapsed); }
    void setClipboardCollapsed(bool value) { assign(Setting::clipboardCollapsed, toVariant(value)); }
    bool clipboardMagnifyOnHover() const { return boolAt(Setting::clipboardMagnifyOnHover); }
    void setClipboardMagnifyOnHover(bool value) { assign(Setting::clipboardMagnifyOnHover, toVariant(value)); }
    qint64 clipboardWidgetImageCount() const { return integerAt(Setting::clipboardWidgetImageCount); }
    void setClipboardWidgetImageCount(qint64 value) { assign(Setting::clipboardWidgetImageCount, toVariant(value)); }
    qint64 clipboardWidgetColorCount() const { return integerAt(Setting::clipboardWidgetColorCount); }
    void setClipboardWidgetColorCount(qint64 value) { assign(Setting::clipboardWidgetColorCount, toVariant(value)); }
    qint64 clipboardCountImages() const { return integerAt(Setting::clipboardCountImages); }
    void setClipboardCountImages(qint64 value) { assign(Setting::clipboardCountImages, toVariant(value)); }
    qint64 clipboardCountFiles() const { return integerAt(Setting::clipboardCountFiles); }
    void setClipboardCountFiles(qint64 value) { assign(Setting::clipboardCountFiles, toVariant(value)); }
    qint64 clipboardCountLinks() const { return integerAt(Setting::clipboardCountLinks); }
    void setClipboardCountLinks(qint64 value) { assign(Setting::clipboardCountLinks, toVariant(value)); }
    qint64 clipboardCountCode() const { return integerAt(Setting::clipboardCountCode); }
    void setClipboardCountCode(qint64 value) { assign(Setting::clipboardCountCode, toVariant(value)); }
    qint64 clipboardCountColors() const { return integerAt(Setting::clipboardCountColors); }
    void setClipboardCountColors(qint64 value) { assign(Setting::clipboardCountColors, toVariant(value)); }
    qint64 clipboardCountEmails() const { return integerAt(Setting::clipboardCountEmails); }
    void setClipboardCountEmails(qint64 value) { assign(Setting::clipboardCountEmails, toVariant(value)); }
    qint64 clipboardCountAddresses() const { return integerAt(Setting::clipboardCountAddresses); }
    void setClipboardCountAddresses(qint64 value) { assign(Setting::clipboardCountAddresses, toVariant(value)); }
    qint64 clipboardCountTables() const { return integerAt(Setting::clipboardCountTables); }
    void setClipboardCountTables(qint64 value) { assign(Setting::clipboardCountTables, toVariant(value)); }
    qint64 clipboardCountTexts() const { return integerAt(Setting::clipboardCountTexts); }
    void setClipboardCountTexts(qint64 value) { assign(Setting::clipboardCountTexts, toVariant(value)); }
    qint64 quickNoteMaxCount() const { return integerAt(Setting::quickNoteMaxCount); }
    void setQuickNoteMaxCount(qint64 value) { assign(Setting::quickNoteMaxCount, toVariant(value)); }
    bool quickNoteShowPreview() const { return boolAt(Setting::quickNoteShowPreview); }
    void setQuickNoteShowPreview(bool value) { assign(Setting::quickNoteShowPreview, toVariant(value)); }
    qint64 quickNoteMaxCharacters() const { return integerAt(Setting::quickNoteMaxCharacters); }
    void setQuickNoteMaxCharacters(qint64 value) { assign(Setting::quickNoteMaxCharacters, toVariant(value)); }
    qint64 voiceMemoMaxCount() const { return integerAt(Setting::voiceMemoMaxCount); }
    void setVoiceMemoMaxCount(qint64 value) { assign(Setting::voiceMemoMaxCount, toVariant(value)); }
    WebSearchBrowser webSearchBrowser() const { return browserAt(Setting::webSearchBrowser); }
    void setWebSearchBrowser(WebSearchBrowser value) { assign(Setting::webSearchBrowser, toVariant(value)); }
    WebSearchBrowser mapsBrowser() const { return browserAt(Setting::mapsBrowser); }
    void setMapsBrowser(WebSearchBrowser value) { assign(Setting::mapsBrowser, toVariant(value)); }
    // Todos, habits, emoji, mirror, launcher, quick files, drives, git, Slack, Google Workspace, Jira, calendar
    qint64 todosCount() const { return integerAt(Setting::todosCount); }
    void setTodosCount(qint64 value) { assign(Setting::todosCount, toVariant(value)); }
    bool todosUseReminders() const { return boolAt(Setting::todosUseReminders); }
    void setTodosUseReminders(bool value) { assign(Setting::todosUseReminders, toVariant(value)); }
    bool habitsCollapsed() const { return boolAt(Setting::habitsCollapsed); }
    void setHabitsCollapsed(bool value) { assign(Setting::habitsCollapsed, toVariant(value)); }
    qint64 habitsWidgetCount() const { return integerAt(Setting::habitsWidgetCount); }
    void setHabitsWidgetCount(qint64 value) { assign(Setting::habitsWidgetCount, toVariant(value)); }
    bool habitsHideOnComplete() const { return boolAt(Setting::habitsHideOnComplete); }
    void setHabitsHideOnComplete(bool value) { assign(Setting::habitsHideOnComplete, toVariant(value)); }
    qint64 emojiWidgetCount() const { return integerAt(Setting::emojiWidgetCount); }
    void setEmojiWidgetCount(qint64 value) { assign(Setting::emojiWidgetCount, toVariant(value)); }
    qint64 emojiGalleryRecentCount() const { return integerAt(Setting::emojiGalleryRecentCount); }
    void setEmojiGalleryRecentCount(qint64 value) { assign(Setting::emojiGalleryRecentCount, toVariant(value)); }
    QStringList emojiHiddenFromWidget() const { return textListAt(Setting::emojiHiddenFromWidget); }
    void setEmojiHiddenFromWidget(const QStringList& value) { assign(Setting::emojiHiddenFromWidget, toVariant(value)); }
    std::optional<QString> emojiPreferredSkinTone() const { return optionalTextAt(Setting::emojiPreferredSkinTone); }
    void setEmojiPreferredSkinTone(const std::optional<QString>& value) { assign(Setting::emojiPreferredSkinTone, toVariant(value)); }
    bool mirrorMirrorHorizontally() const { return boolAt(Setting::mirrorMirrorHorizontally); }
    void setMirrorMirrorHorizontally(bool value) { assign(Setting::mirrorMirrorHorizontally, toVariant(value)); }
    bool appLauncherAppsByFocusGroup() const { return boolAt(Setting::appLauncherAppsByFocusGroup); }
    void setAppLauncherAppsByFocusGroup(bool value) { assign(Setting::appLauncherAppsByFocusGroup, toVariant(value)); }
    bool appLauncherMagnifyOnHover() const { return boolAt(Setting::appLauncherMagnifyOnHover); }
    void setAppLauncherMagnifyOnHover(bool value) { assign(Setting::appLauncherMagnifyOnHover, toVariant(value)); }
    bool quickFilesShowDocuments() const { return boolAt(Setting::quickFilesShowDocuments); }
    void setQuickFilesShowDocuments(bool value) { assign(Setting::quickFilesShowDocuments, toVariant(value)); }
    bool quickFilesShowDownloads() const { return boolAt(Setting::quickFilesShowDownloads); }
    void setQuickFilesShowDownloads(bool value) { assign(Setting::quickFilesShowDownloads, toVariant(value)); }
    bool quickFilesShowDesktop() const { return boolAt(Setting::quickFilesShowDesktop); }
    void setQuickFilesShowDesktop(bool value) { assign(Setting::quickFilesShowDesktop, toVariant(value)); }
    bool quickFilesShowScreenshots() const { return boolAt(Setting::quickFilesShowScreenshots); }
    void setQuickFilesShowScreenshots(bool value) { assign(Setting::quickFilesShowScreenshots, toVariant(value)); }
    qint64 drivesItemCount() const { return integerAt(Setting::drivesItemCount); }
    void setDrivesItemCount(qint64 value) { assign(Setting::drivesItemCount, toVariant(value)); }
    QByteArrayList gitWatchedFolderBookmarks() const { return dataListAt(Setting::gitWatchedFolderBookmarks); }
    void setGitWatchedFolderBookmarks(const QByteArrayList& value) { assign(Setting::gitWatchedFolderBookmarks, toVariant(value)); }
    std::optional<QString> gitSelectedRepoPath() const { return optionalTextAt(Setting::gitSelectedRepoPath); }
    void setGitSelectedRepoPath(const std::optional<QString>& value) { assign(Setting::gitSelectedRepoPath, toVariant(value)); }
    std::optional<QByteArray> gitSelectedRepoBookmark() const { return optionalDataAt(Setting::gitSelectedRepoBookmark); }
    void setGitSelectedRepoBookmark(const std::optional<QByteArray>& value) { assign(Setting::gitSelectedRepoBookmark, toVariant(value)); }
    bool gitShowBranch() const { return boolAt(Setting::gitShowBranch); }
    void setGitShowBranch(bool value) { assign(Setting::gitShowBranch, toVariant(value)); }
    bool gitShowAheadBehind() const { return boolAt(Setting::gitShowAheadBehind); }
    void setGitShowAheadBehind(bool value) { assign(Setting::gitShowAheadBehind, toVariant(value)); }
    bool gitShowChangedCount() const { return boolAt(Setting::gitShowChangedCount); }
    void setGitShowChangedCount(bool value) { assign(Setting::gitShowChangedCount, toVariant(value)); }
    bool gitStage() const { return boolAt(Setting::gitStage); }
    void setGitStage(bool value) { assign(Setting::gitStage, toVariant(value)); }
    bool gitCommit() const { return boolAt(Setting::gitCommit); }
    void setGitCommit(bool value) { assign(Setting::gitCommit, toVariant(value)); }
    bool gitPushPull() const { return boolAt(Setting::gitPushPull); }
    void setGitPushPull(bool value) { assign(Setting::gitPushPull, toVariant(value)); }
    bool gitUsesTool() const { return boolAt(Setting::gitUsesTool); }
    void setGitUsesTool(bool value) { assign(Setting::gitUsesTool, toVariant(value)); }
    std::optional<QString> gitToolAppPath() const { return optionalTextAt(Setting::gitToolAppPath); }
    void setGitToolAppPath(const std::optional<QString>& value) { assign(Setting::gitToolAppPath, toVariant(value)); }
    QString gitUsername() const { return textAt(Setting::gitUsername); }
    void setGitUsername(const QString& value) { assign(Setting::gitUsername, toVariant(value)); }
    QString gitToken() const { return textAt(Setting::gitToken); }
    void setGitToken(const QString& value) { assign(Setting::gitToken, toVariant(value)); }
    QString slackUserToken() const { return textAt(Setting::slackUserToken); }
    void setSlackUserToken(const QString& value) { assign(Setting::slackUserToken, toVariant(value)); }
    QString googleWorkspaceOAuthClientSecret() const { return textAt(Setting::googleWorkspaceOAuthClientSecret); }
    void setGoogleWorkspaceOAuthClientSecret(const QString& value) { assign(Setting::googleWorkspaceOAuthClientSecret, toVariant(value)); }
    QString jiraApiToken() const { return textAt(Setting::jiraApiToken); }
    void setJiraApiToken(const QString& value) { assign(Setting::jiraApiToken, toVariant(value)); }
    bool calendarShowEventCount() const { return boolAt(Setting::calendarShowEventCount); }
    void setCalendarShowEventCount(bool value) { assign(Setting::calendarShowEventCount, toVariant(value)); }
    bool calendarShowUpcomingEvent() const { return boolAt(Setting::calendarShowUpcomingEvent); }
    void setCalendarShowUpcomingEvent(bool value) { assign(Setting::calendarShowUpcomingEvent, toVariant(value)); }
    qint64 calendarEventCount() const { return integerAt(Setting::calendarEventCount); }
    void setCalendarEventCount(qint64 value) { assign(Setting::calendarEventCount, toVariant(value)); }
    bool calendarShowStartTime() const { return boolAt(Setting::calendarShowStartTime); }
    void setCalendarShowStartTime(bool value) { assign(Setting::calendarShowStartTime, toVariant(value)); }
    bool calendarShowEndTimes() const { return boolAt(Setting::calendarShowEndTimes); }
    void setCalendarShowEndTimes(bool value) { assign(Setting::calendarShowEndTimes, toVariant(value)); }
    // Strip
    bool tessarineShowBackground() const { return boolAt(Setting::tessarineShowBackground); }
    void setTessarineShowBackground(bool value) { assign(Setting::tessarineShowBackground, toVariant(value)); }
    bool tessarineBackgroundPerWidget() const { return boolAt(Setting::tessarineBackgroundPerWidget); }
    void setTessarineBackgroundPerWidget(bool value) { assign(Setting::tessarineBackgroundPerWidget, toVariant(value)); }
    bool tessarineBackgroundUseSystem() const { return boolAt(Setting::tessarineBackgroundUseSystem); }
    void setTessarineBackgroundUseSystem(bool value) { assign(Setting::tessarineBackgroundUseSystem, toVariant(value)); }
    double tessarineBackgroundRed() const { return doubleAt(Setting::tessarineBackgroundRed); }
    void setTessarineBackgroundRed(double value) { assign(Setting::tessarineBackgroundRed, toVariant(value)); }
    double tessarineBackgroundGreen() const { return doubleAt(Setting::tessarineBackgroundGreen); }
    void setTessarineBackgroundGreen(double value) { assign(Setting::tessarineBackgroundGreen, toVariant(value)); }
    double tessarineBackgroundBlue() const { return doubleAt(Setting::tessarineBackgroundBlue); }
    void setTessarineBackgroundBlue(double value) { assign(Setting::tessarineBackgroundBlue, toVariant(value)); }
    double tessarineBackgroundAlpha() const { return doubleAt(Setting::tessarineBackgroundAlpha); }
    void setTessarineBackgroundAlpha(double value) { assign(Setting::tessarineBackgroundAlpha, toVariant(value)); }
    double tessarineBackgroundCornerRadius() const { return doubleAt(Setting::tessarineBackgroundCornerRadius); }
    void setTessarineBackgroundCornerRadius(double value) { assign(Setting::tessarineBackgroundCornerRadius, toVariant(value)); }
    bool tessarineNotchBackground() const { return boolAt(Setting::tessarineNotchBackground); }
    void setTessarineNotchBackground(bool value) { assign(Setting::tessarineNotchBackground, toVariant(value)); }
    TessarineStripAppearance tessarineStripAppearance() const { return stripAppearanceAt(Setting::tessarineStripAppearance); }
    void setTessarineStripAppearance(TessarineStripAppearance value) { assign(Setting::tessarineStripAppearance, toVariant(value)); }
    bool tessarineAutoHide() const { return boolAt(Setting::tessarineAutoHide); }
    void setTessarineAutoHide(bool value) { assign(Setting::tessarineAutoHide, toVariant(value)); }
    TessarineBarPosition tessarineBarPosition() const { return barPositionAt(Setting::tessarineBarPosition); }
    void setTessarineBarPosition(TessarineBarPosition value) { assign(Setting::tessarineBarPosition, toVariant(value)); }
    bool tessarineDockMode() const { return boolAt(Setting::tessarineDockMode); }
    void setTessarineDockMode(bool value) { assign(Setting::tessarineDockMode, toVariant(value)); }
    double tessarineDockPadding() const { return doubleAt(Setting::tessarineDockPadding); }
    void setTessarineDockPadding(double value) { assign(Setting::tessarineDockPadding, toVariant(value)); }
    double tessarineOffsetX() const { return doubleAt(Setting::tessarineOffsetX); }
    void setTessarineOffsetX(double value) { assign(Setting::tessarineOffsetX, toVariant(value)); }
    double tessarineOffsetY() const { return doubleAt(Setting::tessarineOffsetY); }
    void setTessarineOffsetY(double value) { assign(Setting::tessarineOffsetY, toVariant(value)); }
    bool tessarineWidgetMagnifyOnHover() const { return boolAt(Setting::tessarineWidgetMagnifyOnHover); }
    void setTessarineWidgetMagnifyOnHover(bool value) { assign(Setting::tessarineWidgetMagnifyOnHover, toVariant(value)); }
    double tessarineMenuBarScale() const { return doubleAt(Setting::tessarineMenuBarScale); }
    void setTessarineMenuBarScale(double value) { assign(Setting::tessarineMenuBarScale, toVariant(value)); }
    bool useFocusGroups() const { return boolAt(Setting::useFocusGroups); }
    void setUseFocusGroups(bool value) { assign(Setting::useFocusGroups, toVariant(value)); }
    // Focus timer: automatic switch of focus groups
    std::optional<QString> pomodoroWorkFocusGroupId() const { return optionalTextAt(Setting::pomodoroWorkFocusGroupId); }
    void setPomodoroWorkFocusGroupId(const std::optional<QString>& value) { assign(Setting::pomodoroWorkFocusGroupId, toVariant(value)); }
    std::optional<QString> pomodoroBreakFocusGroupId() const { return optionalTextAt(Setting::pomodoroBreakFocusGroupId); }
    void setPomodoroBreakFocusGroupId(const std::optional<QString>& value) { assign(Setting::pomodoroBreakFocusGroupId, toVariant(value)); }
    bool pomodoroAutoSwitchFocusGroups() const { return boolAt(Setting::pomodoroAutoSwitchFocusGroups); }
    void setPomodoroAutoSwitchFocusGroups(bool value) { assign(Setting::pomodoroAutoSwitchFocusGroups, toVariant(value)); }
    bool pomodoroAutoSwitchToWork() const { return boolAt(Setting::pomodoroAutoSwitchToWork); }
    void setPomodoroAutoSwitchToWork(bool value) { assign(Setting::pomodoroAutoSwitchToWork, toVariant(value)); }
    bool pomodoroAutoSwitchToBreak() const { return boolAt(Setting::pomodoroAutoSwitchToBreak); }
    void setPomodoroAutoSwitchToBreak(bool value) { assign(Setting::pomodoroAutoSwitchToBreak, toVariant(value)); }
    bool pomodoroAutoSwitchToLongBreak() const { return boolAt(Setting::pomodoroAutoSwitchToLongBreak); }
    void setPomodoroAutoSwitchToLongBreak(bool value) { assign(Setting::pomodoroAutoSwitchToLongBreak, toVariant(value)); }
    qint64 pomodoroAutoSwitchCountdownSeconds() const { return integerAt(Setting::pomodoroAutoSwitchCountdownSeconds); }
    void setPomodoroAutoSwitchCountdownSeconds(qint64 value) { assign(Setting::pomodoroAutoSwitchCountdownSeconds, toVariant(value)); }

    QColor tessarineBackgroundColor() const;
    void setTessarineBackgroundColor(const QColor& color);
    QColor pomodoroWorkTintColor() const;
    void setPomodoroWorkTintColor(const QColor& color);
    QColor pomodoroBreakTintColor() const;
    void setPomodoroBreakTintColor(const QColor& color);
    QColor pomodoroLongBreakTintColor() const;
    void setPomodoroLongBreakTintColor(const QColor& color);
    QColor musicVisualizerColor() const;
    void setMusicVisualizerColor(const QColor& color);

    qint64 effectiveTodosCount() const;
    qint64 effectiveHabitsWidgetCount() const;
    qint64 effectiveEmojiWidgetCount() const;
    qint64 effectiveEmojiGalleryRecentCount() const;
    // The gallery's skin tone: the stored text as it is (the gallery decides what it names).
    std::optional<QString> effectiveEmojiPreferredSkinTone() const { return emojiPreferredSkinTone(); }
    qint64 effectiveCalendarEventCount() const;
    qint64 effectiveDrivesItemCount() const;

    // The item count of a clipboard category ("images", "files", ... "texts"); 5 for any other key.
    Q_INVOKABLE qint64 clipboardCount(const QString& category) const;
    // One path per watched-folder bookmark, in order; "Unknown" where a bookmark no longer resolves.
    QStringList gitWatchedFolderPaths() const;

    bool isSecretStorageAvailable() const { return m_secretStorageAvailable; }
    // Why credentials last for this run only (None while they are stored), and the one line a settings
    // page shows for it, naming the credential as `what` ("the API token").
    platform::SecretStore::Problem secretStorageProblem() const { return m_secretStorageProblem; }
    QString secretStorageNotice(const QString& what) const;
    // Whether a credential is still on its way to the secret store.
    bool hasSecretWritesOut() const { return !m_secretWritesOut.isEmpty(); }

    // Fits the dock-mode and notch flags to the strip style, and the style to the bar position.
    void syncStripAppearance();
    // The main screen's size in whole points; 600 by 600 without any screen.
    QSizeF mainScreenSize() const;

    // Generic access by table entry, for the configure window's table-driven pages and for tests.
    // Enumerations take their raw value; a text that names no case is ignored.
    QVariant value(Setting setting) const { return m_values[indexOf(setting)]; }
    void setValue(Setting setting, const QVariant& value) { assign(setting, value); }

    // The settings widget folders declare themselves (settings/SettingDeclaration.h), by declaration
    // or by key: read from the preferences on first use, written at once on each assignment (also when
    // unchanged), announced by settingChanged when the value changes. A key nobody declared reads as an
    // invalid value and ignores assignments.
    QVariant value(const SettingDeclaration& declaration) const;
    void setValue(const SettingDeclaration& declaration, const QVariant& value);
    QVariant value(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    // One object per declared setting with a property "value", for the configure pages' bound controls.
    QObject* settingModel(const SettingDeclaration& declaration);

signals:
    // After any setting's value changed, declared or not, with its preferences key.
    void settingChanged(const QString& key);
    // Focus timer, countdown, music, video, clipboard, notes, voice memos, browsers
    void pomodoroShowIconChanged();
    void pomodoroShowPlayButtonChanged();
    void pomodoroShowFillBarChanged();
    void pomodoroShowTimeChanged();
    void pomodoroShowCompletedCyclesChanged();
    void pomodoroShowRemainingCyclesChanged();
    void pomodoroCycleSpacingChanged();
    void pomodoroDailyCycleCountChanged();
    void pomodoroWorkMinutesChanged();
    void pomodoroBreakMinutesChanged();
    void pomodoroLongBreakMinutesChanged();
    void pomodoroLongBreakAfterCyclesChanged();
    void pomodoroAddMinutesChanged();
    void pomodoroDesktopTintChanged();
    void pomodoroTintAlphaChanged();
    void pomodoroWorkTintRedChanged();
    void pomodoroWorkTintGreenChanged();
    void pomodoroWorkTintBlueChanged();
    void pomodoroBreakTintRedChanged();
    void pomodoroBreakTintGreenChanged();
    void pomodoroBreakTintBlueChanged();
    void pomodoroLongBreakTintRedChanged();
    void pomodoroLongBreakTintGreenChanged();
    void pomodoroLongBreakTintBlueChanged();
    void timerDefaultMinutesChanged();
    void timerSoundEnabledChanged();
    void musicShowAlbumArtChanged();
    void musicShowTitleChanged();
    void musicAutohideChanged();
    void musicShowVisualizerChanged();
    void musicVisualizerRedChanged();
    void musicVisualizerGreenChanged();
    void musicVisualizerBlueChanged();
    void musicVisualizerAlphaChanged();
    void videoShowThumbnailChanged();
    void videoShowLivePreviewWhenAvailableChanged();
    void videoAutohideChanged();
    void videoShowTitleChanged();
    void videoHideSeekStepButtonsChanged();
    void videoHidePlayButtonChanged();
    void videoHideSkipNextEpisodeButtonChanged();
    void videoSeekSecondsChanged();
    void videoMusicDuckingEnabledChanged();
    void videoMusicDuckingVolumeChanged();
    void clipboardCollapsedChanged();
    void clipboardMagnifyOnHoverChanged();
    void clipboardWidgetImageCountChanged();
    void clipboardWidgetColorCountChanged();
    void clipboardCountImagesChanged();
    void clipboardCountFilesChanged();
    void clipboardCountLinksChanged();
    void clipboardCountCodeChanged();
    void clipboardCountColorsChanged();
    void clipboardCountEmailsChanged();
    void clipboardCountAddressesChanged();
    void clipboardCountTablesChanged();
    void clipboardCountTextsChanged();
    void quickNoteMaxCountChanged();
    void quickNoteShowPreviewChanged();
    void quickNoteMaxCharactersChanged();
    void voiceMemoMaxCountChanged();
    void webSearchBrowserChanged();
    void mapsBrowserChanged();
    // Todos, habits, emoji, mirror, launcher, quick files, drives, git, Slack, Google Workspace, Jira, calendar
    void todosCountChanged();
    void todosUseRemindersChanged();
    void habitsCollapsedChanged();
    void habitsWidgetCountChanged();
    void habitsHideOnCompleteChanged();
    void emojiWidgetCountChanged();
    void emojiGalleryRecentCountChanged();
    void emojiHiddenFromWidgetChanged();
    void emojiPreferredSkinToneChanged();
    void mirrorMirrorHorizontallyChanged();
    void appLauncherAppsByFocusGroupChanged();
    void appLauncherMagnifyOnHoverChanged();
    void quickFilesShowDocumentsChanged();
    void quickFilesShowDownloadsChanged();
    void quickFilesShowDesktopChanged();
    void quickFilesShowScreenshotsChanged();
    void drivesItemCountChanged();
    void gitWatchedFolderBookmarksChanged();
    void gitSelectedRepoPathChanged();
    void gitSelectedRepoBookmarkChanged();
    void gitShowBranchChanged();
    void gitShowAheadBehindChanged();
    void gitShowChangedCountChanged();
    void gitStageChanged();
    void gitCommitChanged();
    void gitPushPullChanged();
    void gitUsesToolChanged();
    void gitToolAppPathChanged();
    void gitUsernameChanged();
    void gitTokenChanged();
    void slackUserTokenChanged();
    void googleWorkspaceOAuthClientSecretChanged();
    void jiraApiTokenChanged();
    void calendarShowEventCountChanged();
    void calendarShowUpcomingEventChanged();
    void calendarEventCountChanged();
    void calendarShowStartTimeChanged();
    void calendarShowEndTimesChanged();
    // Strip
    void tessarineShowBackgroundChanged();
    void tessarineBackgroundPerWidgetChanged();
    void tessarineBackgroundUseSystemChanged();
    void tessarineBackgroundRedChanged();
    void tessarineBackgroundGreenChanged();
    void tessarineBackgroundBlueChanged();
    void tessarineBackgroundAlphaChanged();
    void tessarineBackgroundCornerRadiusChanged();
    void tessarineNotchBackgroundChanged();
    void tessarineStripAppearanceChanged();
    void tessarineAutoHideChanged();
    void tessarineBarPositionChanged();
    void tessarineDockModeChanged();
    void tessarineDockPaddingChanged();
    void tessarineOffsetXChanged();
    void tessarineOffsetYChanged();
    void tessarineWidgetMagnifyOnHoverChanged();
    void tessarineMenuBarScaleChanged();
    void useFocusGroupsChanged();
    // Focus timer: automatic switch of focus groups
    void pomodoroWorkFocusGroupIdChanged();
    void pomodoroBreakFocusGroupIdChanged();
    void pomodoroAutoSwitchFocusGroupsChanged();
    void pomodoroAutoSwitchToWorkChanged();
    void pomodoroAutoSwitchToBreakChanged();
    void pomodoroAutoSwitchToLongBreakChanged();
    void pomodoroAutoSwitchCountdownSecondsChanged();

    void tessarineBackgroundColorChanged();
    void pomodoroWorkTintColorChanged();
    void pomodoroBreakTintColorChanged();
    void pomodoroLongBreakTintColorChanged();
    void musicVisualizerColorChanged();
    void secretStorageAvailableChanged();
    // A credential read from the secret store after the start has changed what the setting holds (its
    // own change signal came first). Unlike the user typing one, this is the moment a widget that
    // waited for it can ask its service again.
    void credentialArrived(const QString& key);

private:
    // Loading (WidgetSettingsStore.cpp and the per-group files).
    void loadAll();
    QVariant loadGeneric(const SettingSpec& spec) const;
    QVariant loadStripAppearance() const;
    QVariant loadVideoAutohide() const;
    QVariant loadVideoMusicDuckingVolume() const;
    QVariant loadClipboardCount(const SettingSpec& spec, qint64 legacyCount) const;
    QVariant loadBrowser(const SettingSpec& spec) const;
    QVariant loadList(const SettingSpec& spec, bool* decoded);
    QVariant loadGitToolAppPath() const;
    // Credentials arrive from the secret store later; until then a setting reads as the plain copy an
    // earlier version left in the preferences, else empty.
    void loadSecretLater(const SettingSpec& spec);
    void secretArrived(Setting setting, const std::optional<QString>& value, platform::SecretStore::Status status);
    void removeLegacyRepoPath();

    // Assignment: compare, store, tell observers on a change, then the after-set action.
    void assign(Setting setting, const QVariant& value);
    void afterSet(Setting setting, bool changed);
    bool afterSetStrip(Setting setting);
    bool afterSetServices(Setting setting, bool changed);
    void writeGeneric(const SettingSpec& spec);
    void writeValue(const SettingSpec& spec, const QVariant& value);
    void writeList(const SettingSpec& spec, const QVariant& value);
    QVariant loadDeclared(const SettingDeclaration& declaration);
    void writeSecret(const SettingSpec& spec);
    void post(const QString& name);
    void emitChanged(Setting setting);
    void setSecretStorageAvailable(bool available);
    void startSecretWrite(Setting setting);
    void noteSecretStoreState();
    void assignColor(const QColor& color, Setting red, Setting green, Setting blue, std::optional<Setting> alpha);
    std::optional<SettingRange> screenRange(ScreenBound bound) const;
    static BookmarkResolver defaultBookmarkResolver();

    bool boolAt(Setting s) const { return m_values[indexOf(s)].toBool(); }
    qint64 integerAt(Setting s) const { return m_values[indexOf(s)].toLongLong(); }
    double doubleAt(Setting s) const { return m_values[indexOf(s)].toDouble(); }
    QString textAt(Setting s) const { return m_values[indexOf(s)].toString(); }
    std::optional<QString> optionalTextAt(Setting s) const;
    std::optional<QByteArray> optionalDataAt(Setting s) const;
    QStringList textListAt(Setting s) const { return m_values[indexOf(s)].toStringList(); }
    QByteArrayList dataListAt(Setting s) const { return m_values[indexOf(s)].value<QByteArrayList>(); }
    WebSearchBrowser browserAt(Setting s) const;
    TessarineBarPosition barPositionAt(Setting s) const;
    TessarineStripAppearance stripAppearanceAt(Setting s) const;

    static QVariant toVariant(bool value) { return QVariant(value); }
    static QVariant toVariant(qint64 value) { return QVariant(value); }
    static QVariant toVariant(double value) { return QVariant(value); }
    static QVariant toVariant(const QString& value) { return QVariant(value); }
    static QVariant toVariant(const std::optional<QString>& value);
    static QVariant toVariant(const std::optional<QByteArray>& value);
    static QVariant toVariant(const QStringList& value) { return QVariant(value); }
    static QVariant toVariant(const QByteArrayList& value) { return QVariant::fromValue(value); }
    static QVariant toVariant(WebSearchBrowser value) { return QVariant(toString(value)); }
    static QVariant toVariant(TessarineBarPosition value) { return QVariant(toString(value)); }
    static QVariant toVariant(TessarineStripAppearance value) { return QVariant(toString(value)); }

    platform::UserDefaults& m_defaults;
    platform::NotificationCenter& m_center;
    platform::SecretStore& m_secrets;
    ScreenSizeProvider m_screenSize;
    BookmarkResolver m_resolveBookmark;
    std::array<QVariant, kSettingCount> m_values;
    mutable QHash<QString, QVariant> m_declaredValues;
    QHash<QString, QObject*> m_settingModels;
    // Lists whose stored bytes did not decode; their raw value is kept aside before the first write.
    platform::UnreadableValueKeeper m_unreadable;
    bool m_secretStorageAvailable = true;
    platform::SecretStore::Problem m_secretStorageProblem = platform::SecretStore::Problem::None;
    // Credentials being written, and those set again meanwhile.
    QSet<int> m_secretWritesOut;
    QSet<int> m_secretWritesQueued;
    // Credentials asked of the secret store and not answered yet, nor set by the user meanwhile.
    QSet<int> m_secretsPending;
};

} // namespace tessarine::settings
