#pragma once

#include "strip/FocusPhaseSource.h"

namespace tessarine::widgets::trackers {

class PomodoroManager;

// The focus timer's phase for the desktop tint.
class PomodoroPhaseSource final : public strip::FocusPhaseSource {
    Q_OBJECT
public:
    explicit PomodoroPhaseSource(PomodoroManager& manager, QObject* parent = nullptr);

    bool isRunning() const override;
    bool isBreak() const override;
    bool isLongBreak() const override;

private:
    PomodoroManager& m_manager;
};

} // namespace tessarine::widgets::trackers
