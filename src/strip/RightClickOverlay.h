#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace tessarine::strip {

// Gives a view a right-click action: a right press anywhere on the view (its children included) runs
// `rightClick`; a left press runs `leftClick` when there is one, and otherwise reaches the view as if
// nothing were there. Owned by the view.
class RightClickOverlay : public QObject {
    Q_OBJECT
public:
    RightClickOverlay(QWidget* view, std::function<void()> rightClick, std::function<void()> leftClick = {});
    void setActions(std::function<void()> rightClick, std::function<void()> leftClick = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QObject* object);

    QPointer<QWidget> m_view;
    std::function<void()> m_rightClick;
    std::function<void()> m_leftClick;
};

// Attaches a RightClickOverlay to the view and returns the view.
QWidget* overlayRightClickHandler(QWidget* view, std::function<void()> rightClick,
                                  std::function<void()> leftClick = {});

// Never takes a click itself: while it is in a window it watches the application's right presses and
// runs its action, one event-loop turn later, for those inside its bounds, which nothing else then
// sees. Left presses and right presses elsewhere pass untouched.
class MenuBarRightClickOverlay : public QWidget {
    Q_OBJECT
public:
    explicit MenuBarRightClickOverlay(QWidget* parent = nullptr);
    ~MenuBarRightClickOverlay() override;

    void setOnRightClick(std::function<void()> action) { m_onRightClick = std::move(action); }
    // How many overlays watch the application now (the monitors installed).
    static int installedMonitorCount();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateMonitor();

    std::function<void()> m_onRightClick;
    bool m_monitoring = false;
};

} // namespace tessarine::strip
