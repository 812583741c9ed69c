#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QRect>

#include <cstdint>

class QWindow;

namespace tessarine::platform {

class X11Connection;

// An invisible input-only X11 window over a screen that reports a click anywhere on it, so a panel can
// close when the user clicks outside it. It draws nothing, so it needs no compositor. It sits just
// below the window given as `below` (the strip), so that window keeps its own clicks; windows mapped
// after it (the panel) lie above it.
class ClickCatcher : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit ClickCatcher(X11Connection* connection = nullptr, QObject* parent = nullptr);
    ~ClickCatcher() override;

    // `rect` in Qt's global coordinates (device-independent); false without X11.
    bool show(const QRect& rect, double devicePixelRatio, QWindow* below = nullptr);
    void hide();
    bool isShown() const { return m_window != 0; }
    uint32_t windowId() const { return m_window; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void clicked();

private:
    X11Connection* m_connection;
    uint32_t m_window = 0;
    bool m_filterInstalled = false;
};

} // namespace tessarine::platform
