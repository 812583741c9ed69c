#pragma once

#include <QObject>

namespace tessarine::strip {

// The focus timer's phase as the desktop tint follows it. The trackers module provides the real one
// when it loads; `program()` is always there and reads as "nothing runs" until then.
class FocusPhaseSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isRunning() const = 0;
    virtual bool isBreak() const = 0;
    virtual bool isLongBreak() const = 0;

    // The running program's source: it follows the one given to `provide`.
    static FocusPhaseSource& program();
    static void provide(FocusPhaseSource* source);

signals:
    void isRunningChanged();
    void isBreakChanged();
    void isLongBreakChanged();
};

} // namespace tessarine::strip
