#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QString>

#include <functional>
#include <optional>

class QVariantAnimation;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::git {

// The icon of the Git app: its desktop entry's Icon= (a theme name or an image file), else the icon
// the desktop shows for the file. Null when nothing fits.
QIcon gitToolAppIcon(const QString& path);

// The Git app's round icon in the strip item. A click bounces it and runs `onLaunch`; hovering
// enlarges it when the app launcher's icons do. Without an app in use it keeps its place but is
// invisible and takes no clicks.
class GitToolMenuBarAppIconCell : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(double iconScale READ iconScale)
public:
    GitToolMenuBarAppIconCell(settings::WidgetSettingsStore& store, bool configureMenuBarPreview,
                              QWidget* parent = nullptr);

    // What the cell shows and runs; the strip item passes the Git app in use, its name and openRepo.
    void setApp(const std::optional<QString>& appPath, const std::optional<QString>& appName,
                std::function<void()> onLaunch);
    void setScale(double scale);

    bool hasIcon() const { return !m_icon.isNull(); }
    bool isHovered() const { return m_hovered; }
    bool isBouncing() const { return m_bouncing; }
    bool magnifiesOnHover() const;
    // The scale the icon is drawn at now (1, 1.15 hovered, 1.2 bouncing), animations included.
    double iconScale() const { return m_iconScale; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void launch();
    void animateTo(double target, int durationMs, bool spring);
    double targetScale() const;

    settings::WidgetSettingsStore& m_store;
    bool m_preview;
    double m_scale = 1;
    QIcon m_icon;
    std::function<void()> m_onLaunch;
    bool m_hovered = false;
    bool m_bouncing = false;
    int m_bounces = 0;
    double m_iconScale = 1;
    QVariantAnimation* m_animation = nullptr;
};

} // namespace tessarine::widgets::git
