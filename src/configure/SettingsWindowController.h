#pragma once

#include "configure/ConfigureAppearance.h"
#include "configure/ConfigureServices.h"

#include <QDBusVariant>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <memory>
#include <optional>

namespace tessarine::platform {
class ObserverToken;
struct Notification;
} // namespace tessarine::platform

namespace tessarine::configure {

class SettingsView;

// Owns the configure window. Nothing opens it directly: anyone posts tessarineOpenSettings (optionally
// naming a page), and the controller brings the one window up, remembers its size, keeps it in the
// desktop's light or dark style, and tells the content which page to select once it is on screen.
class SettingsWindowController : public QObject {
    Q_OBJECT
public:
    static inline const QString kWindowWidthKey = QStringLiteral("configure.windowWidth");
    static inline const QString kWindowHeightKey = QStringLiteral("configure.windowHeight");
    static constexpr double kDefaultWidth = 1064;
    static constexpr double kDefaultHeight = 980;
    static constexpr int kMinWidth = 780;
    static constexpr int kMinHeight = 520;

    // `visibleFrame` gives the main screen's area less panels and docks; none without a screen.
    SettingsWindowController(ConfigureServices& services, std::unique_ptr<AppearanceResolver> appearance,
                             std::function<std::optional<QRect>()> visibleFrame = {}, QObject* parent = nullptr);
    ~SettingsWindowController() override;

    // Created at launch by the application; observes tessarineOpenSettings for the life of the process.
    static SettingsWindowController& shared();

    // The content size for a stored (or default) size on a screen with this visible frame: never
    // below the minimum unless the screen itself is smaller, never larger than the screen.
    static QSize contentSize(double width, double height, std::optional<QRect> visibleFrame);
    // The window's minimum for that content size: kMinWidth x kMinHeight, or less on a smaller screen.
    static QSize minimumFor(const QSize& content);

    // Where a window whose frame (decoration included) is `frame` and whose client area is `geometry`
    // goes so that the whole frame lies inside `visible`: shrunk no further than `minimum`, moved as
    // little as it can be. The minimum gives way where the visible area is smaller still.
    static QRect fittedGeometry(const QRect& frame, const QRect& geometry, const QRect& visible, const QSize& minimum);
    // The program's icon: the installed theme's, else the built-in one.
    static QIcon applicationIcon();

    QWidget* window() const { return m_window; }
    // Made, not yet shown: its preview is still being filled in, a few items a turn.
    bool isOpening() const { return m_showPending; }
    SettingsView* settingsView() const { return m_view; }
    ConfigureColorSchemeBridge& colorSchemeBridge() { return m_bridge; }

    void handleOpenSettings(const platform::Notification& notification);
    void showWindow();
    // The desktop's look changed: probe afresh and apply.
    void configureWindowSyncAppearance();

signals:
    void windowCreated(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void createWindow();
    void prepareIconsThenShow();
    void showCreatedWindow();
    void bringForward(QWidget* window);
    void applyAppearance();
    void deliverPendingSelection();
    void announceAppearance();
    void saveSize();
    // The window manager adds its decoration after the size is chosen: once the frame is known, the
    // whole of it is brought inside the visible screen.
    void fitFrameToScreen();
    void registerAppearanceObservers();
    void removeAppearanceObservers();

    ConfigureServices& m_services;
    std::unique_ptr<AppearanceResolver> m_appearance;
    std::function<std::optional<QRect>()> m_visibleFrame;
    QPointer<QWidget> m_window;
    QPointer<SettingsView> m_view;
    bool m_didRegisterAppearanceObservers = false;
    bool m_fitting = false;
    // Built, not yet shown: its preview's views are still being made, a few a turn.
    bool m_showPending = false;
    ConfigureColorSchemeBridge m_bridge;
    std::optional<QString> m_pendingConfigureWidgetId;
    std::unique_ptr<platform::ObserverToken> m_openToken;
};

} // namespace tessarine::configure
