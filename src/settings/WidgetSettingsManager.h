#pragma once

#include "settings/SeparatorStyle.h"

#include <QObject>

namespace tessarine::platform {
class UserDefaults;
class NotificationCenter;
} // namespace tessarine::platform

namespace tessarine::settings {

// The strip-wide separator and spacing settings. Every assignment writes its key and posts
// tessarineWidgetSettingsDidChange, also when the value is unchanged; observers hear only real changes.
class WidgetSettingsManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(tessarine::settings::SeparatorStyle separatorStyle READ separatorStyle WRITE setSeparatorStyle NOTIFY
                   separatorStyleChanged)
    Q_PROPERTY(bool separatorsEnabled READ separatorsEnabled WRITE setSeparatorsEnabled NOTIFY separatorsEnabledChanged)
    Q_PROPERTY(double widgetSpacing READ widgetSpacing WRITE setWidgetSpacing NOTIFY widgetSpacingChanged)
public:
    static inline const QString kSeparatorStyleKey = QStringLiteral("separatorStyle");
    static inline const QString kSeparatorsEnabledKey = QStringLiteral("separatorsEnabled");
    static inline const QString kWidgetSpacingKey = QStringLiteral("widgetSpacing");
    static constexpr double kDefaultWidgetSpacing = 16.0;
    static constexpr double kMinWidgetSpacing = 2.0;
    static constexpr double kMaxWidgetSpacing = 20.0;

    // Loads at once. A stored "space" style, which the strip no longer draws, is rewritten as "line".
    WidgetSettingsManager(platform::UserDefaults& defaults, platform::NotificationCenter& notifications,
                          QObject* parent = nullptr);

    // Creates the shared focus groups first, as the strip reads both together.
    static WidgetSettingsManager& shared();

    SeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(SeparatorStyle style);

    bool separatorsEnabled() const { return m_separatorsEnabled; }
    void setSeparatorsEnabled(bool enabled);

    // Reads the value as assigned; the preference holds it clamped to 2...20.
    double widgetSpacing() const { return m_widgetSpacing; }
    void setWidgetSpacing(double spacing);

    static double clampedSpacing(double spacing);

signals:
    void separatorStyleChanged();
    void separatorsEnabledChanged();
    void widgetSpacingChanged();

private:
    void announce();

    platform::UserDefaults& m_defaults;
    platform::NotificationCenter& m_notifications;
    SeparatorStyle m_separatorStyle = SeparatorStyle::line;
    bool m_separatorsEnabled = false;
    double m_widgetSpacing = kDefaultWidgetSpacing;
};

} // namespace tessarine::settings
