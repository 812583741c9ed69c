#pragma once

#include "strip/StripEnvironment.h"

#include <QAbstractNativeEventFilter>

#include <memory>

namespace tessarine::strip {

// The desktop as the strip sees it on X11: screens and pointer from Qt, the active window and its
// full-screen state from EWMH, activation and desktop switches from the root window's property
// changes, the look from the application palette. On other platforms the full-screen test answers
// false and no activation events arrive.
class X11StripEnvironment : public StripEnvironment, private QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11StripEnvironment(QObject* parent = nullptr);
    ~X11StripEnvironment() override;

    QList<QRect> screens() const override;
    QPoint pointerPosition() const override;
    bool isFrontmostAppFullScreen() const override;
    std::optional<bool> darkAppearance() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    struct Atoms;
    std::unique_ptr<Atoms> m_atoms;
};

} // namespace tessarine::strip
