#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::widgets::trackers {

class MinutesField;
class TimerManager;

// The countdown's full view: the time left in large digits, Start/Pause and Reset, the presets, a
// custom length, and a line saying what happens at the end.
class TimerWidgetView : public QWidget {
    Q_OBJECT
public:
    TimerWidgetView(TimerManager& manager, settings::WidgetSettingsStore& store, QWidget* parent = nullptr);

    QLabel* timeLabel() const { return m_time; }
    QPushButton* startPauseButton() const { return m_startPause; }
    QPushButton* resetButton() const { return m_reset; }
    QList<QPushButton*> presetButtons() const { return m_presets; }
    MinutesField* customField() const { return m_field; }
    QPushButton* setButton() const { return m_set; }
    QLabel* caption() const { return m_caption; }
    qint64 customMinutes() const;

    static QString captionText(bool soundEnabled);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void applyCustom();

    TimerManager& m_manager;
    settings::WidgetSettingsStore& m_store;
    QLabel* m_time = nullptr;
    QPushButton* m_startPause = nullptr;
    QPushButton* m_reset = nullptr;
    QList<QPushButton*> m_presets;
    MinutesField* m_field = nullptr;
    QPushButton* m_set = nullptr;
    QLabel* m_caption = nullptr;
};

} // namespace tessarine::widgets::trackers
