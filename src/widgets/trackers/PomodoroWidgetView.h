#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::trackers {

class PomodoroCycleRow;
class PomodoroManager;

// The focus timer's full view: the marks-and-bar row, the time left in large digits, Start/Pause and
// Reset, and the phase's name. A click outside the buttons starts or pauses unless the play button is
// shown; a length edit brings a stopped timer to the new length.
class PomodoroWidgetView : public QWidget {
    Q_OBJECT
public:
    PomodoroWidgetView(PomodoroManager& manager, settings::WidgetSettingsStore& store, QWidget* parent = nullptr);

    PomodoroCycleRow* cycleRow() const { return m_cycleRow; }
    QLabel* timeLabel() const { return m_time; }
    QPushButton* playButton() const { return m_play; }
    QPushButton* resetButton() const { return m_reset; }
    QLabel* phaseLabel() const { return m_phase; }

    // "Focus time", "Break time" or "Long break".
    static QString phaseName(bool isBreak, bool isLongBreak);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    PomodoroManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    PomodoroCycleRow* m_cycleRow = nullptr;
    QLabel* m_time = nullptr;
    QPushButton* m_play = nullptr;
    QPushButton* m_reset = nullptr;
    QLabel* m_phase = nullptr;
};

} // namespace tessarine::widgets::trackers
