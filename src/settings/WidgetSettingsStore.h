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

    // Widget settings read outside their folder: the focus timer's desktop tint (the desktop layer), music
    // and video (the strip hides them, the configure preview draws video's buttons)
    // One property a line, so the list reads down its columns.
    // clang-format off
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
    Q_PROPERTY(bool musicAutohide READ musicAutohide WRITE setMusicAutohide NOTIFY musicAutohideChanged)
    Q_PROPERTY(bool videoShowThumbnail READ videoShowThumbnail WRITE setVideoShowThumbnail NOTIFY videoShowThumbnailChanged)
    Q_PROPERTY(bool videoAutohide READ videoAutohide WRITE setVideoAutohide NOTIFY videoAutohideChanged)
    Q_PROPERTY(bool videoHideSeekStepButtons READ videoHideSeekStepButtons WRITE setVideoHideSeekStepButtons NOTIFY videoHideSeekStepButtonsChanged)
    Q_PROPERTY(bool videoHidePlayButton READ videoHidePlayButton WRITE setVideoHidePlayButton NOTIFY videoHidePlayButtonChanged)
    // The launcher's (the tray menu, the git tool) and the credentials (in the secret store)
    Q_PROPERTY(bool appLauncherAppsByFocusGroup READ appLauncherAppsByFocusGroup WRITE setAppLauncherAppsByFocusGroup NOTIFY appLauncherAppsByFocusGroupChanged)
    Q_PROPERTY(bool appLauncherMagnifyOnHover READ appLauncherMagnifyOnHover WRITE setAppLauncherMagnifyOnHover NOTIFY appLauncherMagnifyOnHoverChanged)
    Q_PROPERTY(QString gitToken READ gitToken WRITE setGitToken NOTIFY gitTokenChanged)
    Q_PROPERTY(QString slackUserToken READ slackUserToken WRITE setSlackUserToken NOTIFY slackUserTokenChanged)
    Q_PROPERTY(QString googleWorkspaceOAuthClientSecret READ googleWorkspaceOAuthClientSecret WRITE setGoogleWorkspaceOAuthClientSecret NOTIFY googleWorkspaceOAuthClientSecretChanged)
    Q_PROPERTY(QString jiraApiToken READ jiraApiToken WRITE setJiraApiToken NOTIFY jiraApiTokenChanged)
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

    // Derived colours: nothing of their own, built from the component settings above.
    Q_PROPERTY(QColor tessarineBackgroundColor READ tessarineBackgroundColor WRITE setTessarineBackgroundColor NOTIFY tessarineBackgroundColorChanged)
    Q_PROPERTY(QColor pomodoroWorkTintColor READ pomodoroWorkTintColor WRITE setPomodoroWorkTintColor NOTIFY pomodoroWorkTintColorChanged)
    Q_PROPERTY(QColor pomodoroBreakTintColor READ pomodoroBreakTintColor WRITE setPomodoroBreakTintColor NOTIFY pomodoroBreakTintColorChanged)
    Q_PROPERTY(QColor pomodoroLongBreakTintColor READ pomodoroLongBreakTintColor WRITE setPomodoroLongBreakTintColor NOTIFY pomodoroLongBreakTintColorChanged)

    // Clamped reads the widgets take their item counts from; they change with their property.

    // False while the secret service cannot be reached: credentials then last for this run only.
    Q_PROPERTY(bool secretStorageAvailable READ isSecretStorageAvailable NOTIFY secretStorageAvailableChanged)
    // clang-format on

public:
    // Width and height of the main screen's frame, or none when no screen is attached.
    using ScreenSizeProvider = std::function<std::optional<QSizeF>()>;

    // A null provider falls back to the primary screen.
    WidgetSettingsStore(platform::UserDefaults& defaults, platform::NotificationCenter& center,
                        platform::SecretStore& secrets, ScreenSizeProvider screenSize = {}, QObject* parent = nullptr);
    ~WidgetSettingsStore() override;

    // The running program's store, created on first use and kept for the life of the process.
    static WidgetSettingsStore& shared();

    // Widget settings read outside their folder: the focus timer's desktop tint (the desktop layer), music
    // and video (the strip hides them, the configure preview draws video's buttons)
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
    bool musicAutohide() const { return boolAt(Setting::musicAutohide); }
    void setMusicAutohide(bool value) { assign(Setting::musicAutohide, toVariant(value)); }
    bool videoShowThumbnail() const { return boolAt(Setting::videoShowThumbnail); }
    void setVideoShowThumbnail(bool value) { assign(Setting::videoShowThumbnail, toVariant(value)); }
    bool videoAutohide() const { return boolAt(Setting::videoAutohide); }
    void setVideoAutohide(bool value) { assign(Setting::videoAutohide, toVariant(value)); }
    bool videoHideSeekStepButtons() const { return boolAt(Setting::videoHideSeekStepButtons); }
    void setVideoHideSeekStepButtons(bool value) { assign(Setting::videoHideSeekStepButtons, toVariant(value)); }
    bool videoHidePlayButton() const { return boolAt(Setting::videoHidePlayButton); }
    void setVideoHidePlayButton(bool value) { assign(Setting::videoHidePlayButton, toVariant(value)); }
    // The launcher's (the tray menu, the git tool) and the credentials (in the secret store)
    bool appLauncherAppsByFocusGroup() const { return boolAt(Setting::appLauncherAppsByFocusGroup); }
    void setAppLauncherAppsByFocusGroup(bool value) { assign(Setting::appLauncherAppsByFocusGroup, toVariant(value)); }
    bool appLauncherMagnifyOnHover() const { return boolAt(Setting::appLauncherMagnifyOnHover); }
    void setAppLauncherMagnifyOnHover(bool value) { assign(Setting::appLauncherMagnifyOnHover, toVariant(value)); }
    QString gitToken() const { return textAt(Setting::gitToken); }
    void setGitToken(const QString& value) { assign(Setting::gitToken, toVariant(value)); }
    QString slackUserToken() const { return textAt(Setting::slackUserToken); }
    void setSlackUserToken(const QString& value) { assign(Setting::slackUserToken, toVariant(value)); }
    QString googleWorkspaceOAuthClientSecret() const { return textAt(Setting::googleWorkspaceOAuthClientSecret); }
    void setGoogleWorkspaceOAuthClientSecret(const QString& value)
    {
        assign(Setting::googleWorkspaceOAuthClientSecret, toVariant(value));
    }
    QString jiraApiToken() const { return textAt(Setting::jiraApiToken); }
    void setJiraApiToken(const QString& value) { assign(Setting::jiraApiToken, toVariant(value)); }
    // Strip
    bool tessarineShowBackground() const { return boolAt(Setting::tessarineShowBackground); }
    void setTessarineShowBackground(bool value) { assign(Setting::tessarineShowBackground, toVariant(value)); }
    bool tessarineBackgroundPerWidget() const { return boolAt(Setting::tessarineBackgroundPerWidget); }
    void setTessarineBackgroundPerWidget(bool value)
    {
        assign(Setting::tessarineBackgroundPerWidget, toVariant(value));
    }
    bool tessarineBackgroundUseSystem() const { return boolAt(Setting::tessarineBackgroundUseSystem); }
    void setTessarineBackgroundUseSystem(bool value)
    {
        assign(Setting::tessarineBackgroundUseSystem, toVariant(value));
    }
    double tessarineBackgroundRed() const { return doubleAt(Setting::tessarineBackgroundRed); }
    void setTessarineBackgroundRed(double value) { assign(Setting::tessarineBackgroundRed, toVariant(value)); }
    double tessarineBackgroundGreen() const { return doubleAt(Setting::tessarineBackgroundGreen); }
    void setTessarineBackgroundGreen(double value) { assign(Setting::tessarineBackgroundGreen, toVariant(value)); }
    double tessarineBackgroundBlue() const { return doubleAt(Setting::tessarineBackgroundBlue); }
    void setTessarineBackgroundBlue(double value) { assign(Setting::tessarineBackgroundBlue, toVariant(value)); }
    double tessarineBackgroundAlpha() const { return doubleAt(Setting::tessarineBackgroundAlpha); }
    void setTessarineBackgroundAlpha(double value) { assign(Setting::tessarineBackgroundAlpha, toVariant(value)); }
    double tessarineBackgroundCornerRadius() const { return doubleAt(Setting::tessarineBackgroundCornerRadius); }
    void setTessarineBackgroundCornerRadius(double value)
    {
        assign(Setting::tessarineBackgroundCornerRadius, toVariant(value));
    }
    bool tessarineNotchBackground() const { return boolAt(Setting::tessarineNotchBackground); }
    void setTessarineNotchBackground(bool value) { assign(Setting::tessarineNotchBackground, toVariant(value)); }
    TessarineStripAppearance tessarineStripAppearance() const
    {
        return stripAppearanceAt(Setting::tessarineStripAppearance);
    }
    void setTessarineStripAppearance(TessarineStripAppearance value)
    {
        assign(Setting::tessarineStripAppearance, toVariant(value));
    }
    bool tessarineAutoHide() const { return boolAt(Setting::tessarineAutoHide); }
    void setTessarineAutoHide(bool value) { assign(Setting::tessarineAutoHide, toVariant(value)); }
    TessarineBarPosition tessarineBarPosition() const { return barPositionAt(Setting::tessarineBarPosition); }
    void setTessarineBarPosition(TessarineBarPosition value)
    {
        assign(Setting::tessarineBarPosition, toVariant(value));
    }
    bool tessarineDockMode() const { return boolAt(Setting::tessarineDockMode); }
    void setTessarineDockMode(bool value) { assign(Setting::tessarineDockMode, toVariant(value)); }
    double tessarineDockPadding() const { return doubleAt(Setting::tessarineDockPadding); }
    void setTessarineDockPadding(double value) { assign(Setting::tessarineDockPadding, toVariant(value)); }
    double tessarineOffsetX() const { return doubleAt(Setting::tessarineOffsetX); }
    void setTessarineOffsetX(double value) { assign(Setting::tessarineOffsetX, toVariant(value)); }
    double tessarineOffsetY() const { return doubleAt(Setting::tessarineOffsetY); }
    void setTessarineOffsetY(double value) { assign(Setting::tessarineOffsetY, toVariant(value)); }
    bool tessarineWidgetMagnifyOnHover() const { return boolAt(Setting::tessarineWidgetMagnifyOnHover); }
    void setTessarineWidgetMagnifyOnHover(bool value)
    {
        assign(Setting::tessarineWidgetMagnifyOnHover, toVariant(value));
    }
    double tessarineMenuBarScale() const { return doubleAt(Setting::tessarineMenuBarScale); }
    void setTessarineMenuBarScale(double value) { assign(Setting::tessarineMenuBarScale, toVariant(value)); }
    bool useFocusGroups() const { return boolAt(Setting::useFocusGroups); }
    void setUseFocusGroups(bool value) { assign(Setting::useFocusGroups, toVariant(value)); }

    QColor tessarineBackgroundColor() const;
    void setTessarineBackgroundColor(const QColor& color);
    QColor pomodoroWorkTintColor() const;
    void setPomodoroWorkTintColor(const QColor& color);
    QColor pomodoroBreakTintColor() const;
    void setPomodoroBreakTintColor(const QColor& color);
    QColor pomodoroLongBreakTintColor() const;
    void setPomodoroLongBreakTintColor(const QColor& color);

    // One path per watched-folder bookmark, in order; "Unknown" where a bookmark no longer resolves.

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
    // Widget settings read outside their folder: the focus timer's desktop tint (the desktop layer), music
    // and video (the strip hides them, the configure preview draws video's buttons)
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
    void musicAutohideChanged();
    void videoShowThumbnailChanged();
    void videoAutohideChanged();
    void videoHideSeekStepButtonsChanged();
    void videoHidePlayButtonChanged();
    // The launcher's (the tray menu, the git tool) and the credentials (in the secret store)
    void appLauncherAppsByFocusGroupChanged();
    void appLauncherMagnifyOnHoverChanged();
    void gitTokenChanged();
    void slackUserTokenChanged();
    void googleWorkspaceOAuthClientSecretChanged();
    void jiraApiTokenChanged();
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

    void tessarineBackgroundColorChanged();
    void pomodoroWorkTintColorChanged();
    void pomodoroBreakTintColorChanged();
    void pomodoroLongBreakTintColorChanged();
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
    QVariant loadBrowser(const SettingSpec& spec) const;
    QVariant loadList(const SettingSpec& spec, bool* decoded);
    // Credentials arrive from the secret store later; until then a setting reads as the plain copy an
    // earlier version left in the preferences, else empty.
    void loadSecretLater(const SettingSpec& spec);
    void secretArrived(Setting setting, const std::optional<QString>& value, platform::SecretStore::Status status);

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

    bool boolAt(Setting s) const { return m_values[indexOf(s)].toBool(); }
    double doubleAt(Setting s) const { return m_values[indexOf(s)].toDouble(); }
    QString textAt(Setting s) const { return m_values[indexOf(s)].toString(); }
    TessarineBarPosition barPositionAt(Setting s) const;
    TessarineStripAppearance stripAppearanceAt(Setting s) const;

    static QVariant toVariant(bool value) { return QVariant(value); }
    static QVariant toVariant(double value) { return QVariant(value); }
    static QVariant toVariant(const QString& value) { return QVariant(value); }
    static QVariant toVariant(TessarineBarPosition value) { return QVariant(toString(value)); }
    static QVariant toVariant(TessarineStripAppearance value) { return QVariant(toString(value)); }

    platform::UserDefaults& m_defaults;
    platform::NotificationCenter& m_center;
    platform::SecretStore& m_secrets;
    ScreenSizeProvider m_screenSize;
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
