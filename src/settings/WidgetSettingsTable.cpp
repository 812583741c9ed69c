#include "settings/WidgetSettingsTable.h"

#include <QByteArrayList>
#include <QStringList>

#include <cmath>

namespace tessarine::settings {

namespace {

SettingSpec spec(Setting id, const char* property, const char* key, SettingKind kind, QVariant defaultValue,
                 std::optional<SettingRange> loadRange, std::optional<SettingRange> writeRange,
                 ScreenBound screenBound, bool secret)
{
    return SettingSpec{id, property, QString::fromLatin1(key), kind, std::move(defaultValue),
                       loadRange, writeRange, screenBound, secret};
}

} // namespace

const std::array<SettingSpec, kSettingCount>& settingSpecs()
{
    static const std::array<SettingSpec, kSettingCount> specs{{
        // Focus timer, countdown, music, video, clipboard, notes, voice memos, browsers
        spec(Setting::pomodoroShowIcon, "pomodoroShowIcon", "pomodoro.showIcon", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroShowPlayButton, "pomodoroShowPlayButton", "pomodoro.showPlayButton", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroShowFillBar, "pomodoroShowFillBar", "pomodoro.showFillBar", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroShowTime, "pomodoroShowTime", "pomodoro.showTime", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroShowCompletedCycles, "pomodoroShowCompletedCycles", "pomodoro.showCompletedCycles", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroShowRemainingCycles, "pomodoroShowRemainingCycles", "pomodoro.showRemainingCycles", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroCycleSpacing, "pomodoroCycleSpacing", "pomodoro.cycleSpacing", SettingKind::Integer, QVariant(qint64(5)), SettingRange{0, 20}, SettingRange{0, 20}, ScreenBound::None, false),
        spec(Setting::pomodoroDailyCycleCount, "pomodoroDailyCycleCount", "pomodoro.dailyCycleCount", SettingKind::Integer, QVariant(qint64(8)), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroWorkMinutes, "pomodoroWorkMinutes", "pomodoro.workMinutes", SettingKind::Integer, QVariant(qint64(25)), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroBreakMinutes, "pomodoroBreakMinutes", "pomodoro.breakMinutes", SettingKind::Integer, QVariant(qint64(5)), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroLongBreakMinutes, "pomodoroLongBreakMinutes", "pomodoro.longBreakMinutes", SettingKind::Integer, QVariant(qint64(30)), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroLongBreakAfterCycles, "pomodoroLongBreakAfterCycles", "pomodoro.longBreakAfterCycles", SettingKind::Integer, QVariant(qint64(4)), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroAddMinutes, "pomodoroAddMinutes", "pomodoro.addMinutes", SettingKind::Integer, QVariant(qint64(5)), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroDesktopTint, "pomodoroDesktopTint", "pomodoro.desktopTint", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroTintAlpha, "pomodoroTintAlpha", "pomodoro.tintAlpha", SettingKind::Double, QVariant(0.12), SettingRange{0, 1}, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroWorkTintRed, "pomodoroWorkTintRed", "pomodoro.workTintRed", SettingKind::Double, QVariant(1.0), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroWorkTintGreen, "pomodoroWorkTintGreen", "pomodoro.workTintGreen", SettingKind::Double, QVariant(0.55), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroWorkTintBlue, "pomodoroWorkTintBlue", "pomodoro.workTintBlue", SettingKind::Double, QVariant(0.2), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroBreakTintRed, "pomodoroBreakTintRed", "pomodoro.breakTintRed", SettingKind::Double, QVariant(0.2), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroBreakTintGreen, "pomodoroBreakTintGreen", "pomodoro.breakTintGreen", SettingKind::Double, QVariant(0.75), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroBreakTintBlue, "pomodoroBreakTintBlue", "pomodoro.breakTintBlue", SettingKind::Double, QVariant(0.75), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroLongBreakTintRed, "pomodoroLongBreakTintRed", "pomodoro.longBreakTintRed", SettingKind::Double, QVariant(0.5), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroLongBreakTintGreen, "pomodoroLongBreakTintGreen", "pomodoro.longBreakTintGreen", SettingKind::Double, QVariant(0.4), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroLongBreakTintBlue, "pomodoroLongBreakTintBlue", "pomodoro.longBreakTintBlue", SettingKind::Double, QVariant(0.9), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::timerDefaultMinutes, "timerDefaultMinutes", "timer.defaultMinutes", SettingKind::Integer, QVariant(qint64(5)), SettingRange{1, 120}, SettingRange{1, 120}, ScreenBound::None, false),
        spec(Setting::timerSoundEnabled, "timerSoundEnabled", "timer.soundEnabled", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::musicShowAlbumArt, "musicShowAlbumArt", "music.showAlbumArt", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::musicShowTitle, "musicShowTitle", "music.showTitle", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::musicAutohide, "musicAutohide", "music.autohide", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::musicShowVisualizer, "musicShowVisualizer", "music.showVisualizer", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::musicVisualizerRed, "musicVisualizerRed", "music.visualizerRed", SettingKind::Double, QVariant(1.0), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::musicVisualizerGreen, "musicVisualizerGreen", "music.visualizerGreen", SettingKind::Double, QVariant(1.0), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::musicVisualizerBlue, "musicVisualizerBlue", "music.visualizerBlue", SettingKind::Double, QVariant(1.0), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::musicVisualizerAlpha, "musicVisualizerAlpha", "music.visualizerAlpha", SettingKind::Double, QVariant(0.4), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::videoShowThumbnail, "videoShowThumbnail", "video.showThumbnail", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::videoShowLivePreviewWhenAvailable, "videoShowLivePreviewWhenAvailable", "video.showLivePreviewWhenAvailable", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::videoAutohide, "videoAutohide", "video.autohide", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::videoShowTitle, "videoShowTitle", "video.showTitle", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::videoHideSeekStepButtons, "videoHideSeekStepButtons", "video.hideSeekStepButtons", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::videoHidePlayButton, "videoHidePlayButton", "video.hidePlayButton", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::videoHideSkipNextEpisodeButton, "videoHideSkipNextEpisodeButton", "video.hideSkipNextEpisodeButton", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::videoSeekSeconds, "videoSeekSeconds", "video.seekSeconds", SettingKind::Integer, QVariant(qint64(10)), SettingRange{5, 60}, SettingRange{5, 60}, ScreenBound::None, false),
        spec(Setting::videoMusicDuckingEnabled, "videoMusicDuckingEnabled", "video.musicDuckingEnabled", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::videoMusicDuckingVolume, "videoMusicDuckingVolume", "video.musicDuckingVolume", SettingKind::Integer, QVariant(qint64(25)), SettingRange{0, 100}, SettingRange{0, 100}, ScreenBound::None, false),
        spec(Setting::clipboardCollapsed, "clipboardCollapsed", "clipboard.collapsed", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::clipboardMagnifyOnHover, "clipboardMagnifyOnHover", "clipboard.magnifyOnHover", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::clipboardWidgetImageCount, "clipboardWidgetImageCount", "clipboard.widgetImageCount", SettingKind::Integer, QVariant(qint64(5)), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::clipboardWidgetColorCount, "clipboardWidgetColorCount", "clipboard.widgetColorCount", SettingKind::Integer, QVariant(qint64(5)), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::clipboardCountImages, "clipboardCountImages", "clipboard.count.images", SettingKind::Integer, QVariant(qint64(5)), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::clipboardCountFiles, "clipboardCountFiles", "clipboard.count.files", SettingKind::Integer, QVariant(qint64(5)), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::clipboardCountLinks, "clipboardCountLinks", "clipboard.count.links", SettingKind::Integer, QVariant(qint64(5)), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::clipboardCountCode, "clipboardCountCode", "clipboard.count.code", SettingKind::Integer, QVariant(qint64(5)), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::clipboardCountColors, "clipboardCountColors", "clipboard.count.colors", SettingKind::Integer, QVariant(qint64(5)), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::clipboardCountEmails, "clipboardCountEmails", "clipboard.count.emails", SettingKind::Integer, QVariant(qint64(5)), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::clipboardCountAddresses, "clipboardCountAddresses", "clipboard.count.addresses", SettingKind::Integer, QVariant(qint64(5)), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::clipboardCountTables, "clipboardCountTables", "clipboard.count.tables", SettingKind::Integer, QVariant(qint64(5)), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::clipboardCountTexts, "clipboardCountTexts", "clipboard.count.texts", SettingKind::Integer, QVariant(qint64(5)), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::quickNoteMaxCount, "quickNoteMaxCount", "quicknote.maxCount", SettingKind::Integer, QVariant(qint64(10)), SettingRange{3, 30}, std::nullopt, ScreenBound::None, false),
        spec(Setting::quickNoteShowPreview, "quickNoteShowPreview", "quicknote.showPreview", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::quickNoteMaxCharacters, "quickNoteMaxCharacters", "quicknote.maxCharacters", SettingKind::Integer, QVariant(qint64(14)), SettingRange{1, 2000}, SettingRange{1, 2000}, ScreenBound::None, false),
        spec(Setting::voiceMemoMaxCount, "voiceMemoMaxCount", "voicememo.maxCount", SettingKind::Integer, QVariant(qint64(20)), SettingRange{5, 50}, SettingRange{5, 50}, ScreenBound::None, false),
        spec(Setting::webSearchBrowser, "webSearchBrowser", "websearch.browser", SettingKind::Browser, QVariant(QStringLiteral("safari")), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::mapsBrowser, "mapsBrowser", "maps.browser", SettingKind::Browser, QVariant(QStringLiteral("safari")), std::nullopt, std::nullopt, ScreenBound::None, false),
        // Todos, habits, emoji, mirror, launcher, quick files, drives, git, Slack, Google Workspace, Jira, calendar
        spec(Setting::todosCount, "todosCount", "todos.count", SettingKind::Integer, QVariant(qint64(5)), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::todosUseReminders, "todosUseReminders", "todos.useReminders", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::habitsCollapsed, "habitsCollapsed", "habits.collapsed", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::habitsWidgetCount, "habitsWidgetCount", "habits.widgetCount", SettingKind::Integer, QVariant(qint64(3)), SettingRange{1, 10}, SettingRange{1, 10}, ScreenBound::None, false),
        spec(Setting::habitsHideOnComplete, "habitsHideOnComplete", "habits.hideOnComplete", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::emojiWidgetCount, "emojiWidgetCount", "emoji.widgetCount", SettingKind::Integer, QVariant(qint64(6)), SettingRange{1, 12}, SettingRange{1, 12}, ScreenBound::None, false),
        spec(Setting::emojiGalleryRecentCount, "emojiGalleryRecentCount", "emoji.galleryRecentCount", SettingKind::Integer, QVariant(qint64(20)), SettingRange{5, 50}, SettingRange{5, 50}, ScreenBound::None, false),
        spec(Setting::emojiHiddenFromWidget, "emojiHiddenFromWidget", "emoji.hiddenFromWidget", SettingKind::TextList, QVariant(QStringList()), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::emojiPreferredSkinTone, "emojiPreferredSkinTone", "emoji.preferredSkinTone", SettingKind::OptionalText, QVariant(), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::mirrorMirrorHorizontally, "mirrorMirrorHorizontally", "mirror.mirrorHorizontally", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::appLauncherAppsByFocusGroup, "appLauncherAppsByFocusGroup", "applauncher.appsByFocusGroup", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::appLauncherMagnifyOnHover, "appLauncherMagnifyOnHover", "applauncher.magnifyOnHover", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::quickFilesShowDocuments, "quickFilesShowDocuments", "quickfiles.showDocuments", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::quickFilesShowDownloads, "quickFilesShowDownloads", "quickfiles.showDownloads", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::quickFilesShowDesktop, "quickFilesShowDesktop", "quickfiles.showDesktop", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::quickFilesShowScreenshots, "quickFilesShowScreenshots", "quickfiles.showScreenshots", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::drivesItemCount, "drivesItemCount", "drives.itemCount", SettingKind::Integer, QVariant(qint64(20)), SettingRange{5, 50}, std::nullopt, ScreenBound::None, false),
        spec(Setting::gitWatchedFolderBookmarks, "gitWatchedFolderBookmarks", "git.watchedFolderBookmarks", SettingKind::DataList, QVariant::fromValue(QByteArrayList()), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::gitSelectedRepoPath, "gitSelectedRepoPath", "git.selectedRepoPath", SettingKind::OptionalText, QVariant(), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::gitSelectedRepoBookmark, "gitSelectedRepoBookmark", "git.selectedRepoBookmark", SettingKind::OptionalData, QVariant(), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::gitShowBranch, "gitShowBranch", "git.showBranch", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::gitShowAheadBehind, "gitShowAheadBehind", "git.showAheadBehind", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::gitShowChangedCount, "gitShowChangedCount", "git.showChangedCount", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::gitStage, "gitStage", "git.stage", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::gitCommit, "gitCommit", "git.commit", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::gitPushPull, "gitPushPull", "git.pushPull", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::gitUsesTool, "gitUsesTool", "git.usesTool", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::gitToolAppPath, "gitToolAppPath", "git.toolAppPath", SettingKind::OptionalText, QVariant(), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::gitUsername, "gitUsername", "git.username", SettingKind::Text, QVariant(QString()), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::gitToken, "gitToken", "git.token", SettingKind::Text, QVariant(QString()), std::nullopt, std::nullopt, ScreenBound::None, true),
        spec(Setting::slackUserToken, "slackUserToken", "slack.userToken", SettingKind::Text, QVariant(QString()), std::nullopt, std::nullopt, ScreenBound::None, true),
        spec(Setting::googleWorkspaceOAuthClientSecret, "googleWorkspaceOAuthClientSecret", "googleWorkspace.oauthClientSecret", SettingKind::Text, QVariant(QString()), std::nullopt, std::nullopt, ScreenBound::None, true),
        spec(Setting::jiraApiToken, "jiraApiToken", "jira.apiToken", SettingKind::Text, QVariant(QString()), std::nullopt, std::nullopt, ScreenBound::None, true),
        spec(Setting::calendarShowEventCount, "calendarShowEventCount", "calendar.showEventCount", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::calendarShowUpcomingEvent, "calendarShowUpcomingEvent", "calendar.showUpcomingEvent", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::calendarEventCount, "calendarEventCount", "calendar.eventCount", SettingKind::Integer, QVariant(qint64(1)), SettingRange{1, 10}, SettingRange{1, 10}, ScreenBound::None, false),
        spec(Setting::calendarShowStartTime, "calendarShowStartTime", "calendar.showStartTime", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::calendarShowEndTimes, "calendarShowEndTimes", "calendar.showEndTimes", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        // Strip
        spec(Setting::tessarineShowBackground, "tessarineShowBackground", "tessarine.showBackground", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineBackgroundPerWidget, "tessarineBackgroundPerWidget", "tessarine.backgroundPerWidget", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineBackgroundUseSystem, "tessarineBackgroundUseSystem", "tessarine.backgroundUseSystem", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineBackgroundRed, "tessarineBackgroundRed", "tessarine.backgroundRed", SettingKind::Double, QVariant(0.0), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineBackgroundGreen, "tessarineBackgroundGreen", "tessarine.backgroundGreen", SettingKind::Double, QVariant(0.0), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineBackgroundBlue, "tessarineBackgroundBlue", "tessarine.backgroundBlue", SettingKind::Double, QVariant(0.0), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineBackgroundAlpha, "tessarineBackgroundAlpha", "tessarine.backgroundAlpha", SettingKind::Double, QVariant(0.5), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineBackgroundCornerRadius, "tessarineBackgroundCornerRadius", "tessarine.backgroundCornerRadius", SettingKind::Double, QVariant(20.0), SettingRange{0, 20}, SettingRange{0, 20}, ScreenBound::None, false),
        spec(Setting::tessarineNotchBackground, "tessarineNotchBackground", "tessarine.notchBackground", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineStripAppearance, "tessarineStripAppearance", "tessarine.stripAppearance", SettingKind::StripAppearance, QVariant(QStringLiteral("minimal")), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineAutoHide, "tessarineAutoHide", "tessarine.autoHide", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineBarPosition, "tessarineBarPosition", "tessarine.barPosition", SettingKind::BarPosition, QVariant(QStringLiteral("top")), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineDockMode, "tessarineDockMode", "tessarine.dockMode", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineDockPadding, "tessarineDockPadding", "tessarine.dockPadding", SettingKind::Double, QVariant(3.0), SettingRange{0, 24}, SettingRange{0, 24}, ScreenBound::None, false),
        spec(Setting::tessarineOffsetX, "tessarineOffsetX", "tessarine.offsetX", SettingKind::Double, QVariant(0.0), std::nullopt, std::nullopt, ScreenBound::Width, false),
        spec(Setting::tessarineOffsetY, "tessarineOffsetY", "tessarine.offsetY", SettingKind::Double, QVariant(0.0), std::nullopt, std::nullopt, ScreenBound::Height, false),
        spec(Setting::tessarineWidgetMagnifyOnHover, "tessarineWidgetMagnifyOnHover", "tessarine.widgetMagnifyOnHover", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::tessarineMenuBarScale, "tessarineMenuBarScale", "tessarine.menuBarScale", SettingKind::Double, QVariant(1.0), SettingRange{1, 3}, SettingRange{1, 3}, ScreenBound::None, false),
        spec(Setting::useFocusGroups, "useFocusGroups", "focusGroups.useFocusGroups", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        // Focus timer: automatic switch of focus groups
        spec(Setting::pomodoroWorkFocusGroupId, "pomodoroWorkFocusGroupId", "pomodoro.workFocusGroupId", SettingKind::OptionalText, QVariant(), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroBreakFocusGroupId, "pomodoroBreakFocusGroupId", "pomodoro.breakFocusGroupId", SettingKind::OptionalText, QVariant(), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroAutoSwitchFocusGroups, "pomodoroAutoSwitchFocusGroups", "pomodoro.autoSwitchFocusGroups", SettingKind::Bool, QVariant(false), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroAutoSwitchToWork, "pomodoroAutoSwitchToWork", "pomodoro.autoSwitchToWork", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroAutoSwitchToBreak, "pomodoroAutoSwitchToBreak", "pomodoro.autoSwitchToBreak", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroAutoSwitchToLongBreak, "pomodoroAutoSwitchToLongBreak", "pomodoro.autoSwitchToLongBreak", SettingKind::Bool, QVariant(true), std::nullopt, std::nullopt, ScreenBound::None, false),
        spec(Setting::pomodoroAutoSwitchCountdownSeconds, "pomodoroAutoSwitchCountdownSeconds", "pomodoro.autoSwitchCountdownSeconds", SettingKind::Integer, QVariant(qint64(3)), SettingRange{1, 60}, SettingRange{1, 60}, ScreenBound::None, false),
    }};
    return specs;
}

std::optional<qint64> storedInteger(const QVariant& stored)
{
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return stored.toLongLong();
    default:
        return std::nullopt;
    }
}

std::optional<double> storedNumber(const QVariant& stored)
{
    if (stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::Float)
        return stored.toDouble();
    if (const std::optional<qint64> integer = storedInteger(stored))
        return static_cast<double>(*integer);
    return std::nullopt;
}

double clampToRange(double value, SettingRange range)
{
    if (std::isnan(value) || value < range.lower)
        return range.lower;
    return value > range.upper ? range.upper : value;
}

qint64 clampToRange(qint64 value, SettingRange range)
{
    const auto lower = static_cast<qint64>(range.lower);
    const auto upper = static_cast<qint64>(range.upper);
    if (value < lower)
        return lower;
    return value > upper ? upper : value;
}

} // namespace tessarine::settings
