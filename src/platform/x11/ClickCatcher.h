#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QList>
#include <QRect>

#include <cstdint>

class QWindow;

namespace tessarine::platform {

class X11Connection;

// An invisible input-only X11 window over a screen that reports a click anywhere on it, so a panel can
// close when the user clicks outside it. It draws nothing, so it needs no compositor. It is kept just
// below the lowest of the windows it must not cover (the panel and the strip), so they keep their
// own clicks.
class ClickCatcher : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit ClickCatcher(X11Connection* connection = nullptr, QObject* parent = nullptr);
    ~ClickCatcher() override;

    // `rect` in Qt's global coordinates (device-independent); false without X11.
    bool show(const QRect& rect, double devicePixelRatio);
    // Restacks it under the lowest of these windows' frames, now and again whenever one of them is
    // mapped or framed by the window manager.
    void keepBelow(const QList<QWindow*>& windows);
    void hide();
    bool isShown() const { return m_window != 0; }
    uint32_t windowId() const { return m_window; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    void clicked();

private:
    void restack();

    X11Connection* m_connection;
    uint32_t m_window = 0;
    QList<uint32_t> m_kept;
    bool m_restackQueued = false;
    bool m_filterInstalled = false;
};

} // namespace tessarine::platform
