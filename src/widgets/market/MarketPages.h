#pragma once

#include "widgets/market/SystemMonitorMenuBarView.h"
#include "widgets/market/WeatherMenuBarView.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QVBoxLayout;

namespace tessarine::widgets::market {

// The system monitor's page: which figures the strip and the popover show, and the separators.
class SystemMonitorWidgetView : public QWidget {
    Q_OBJECT
public:
    explicit SystemMonitorWidgetView(platform::UserDefaults& defaults, QWidget* parent = nullptr);
    // The "Separator style" row, shown while separators are on.
    QWidget* separatorStyleRow() const { return m_styleRow; }

private:
    QWidget* m_styleRow = nullptr;
};

// The five weather settings as controls bound to their keys, made once for both pages that edit them
// (the configure window's weather section and the widget's main view), which place them as they need.
// The look-ahead picker is greyed out while the note is off; hand-written values outside the options
// are kept as they are and select nothing.
struct WeatherSettingControls {
    QCheckBox* showIcon;
    QCheckBox* showTemperature;
    QCheckBox* showForecast;
    QComboBox* lookAhead;
    QComboBox* frequency;
};
WeatherSettingControls makeWeatherSettingControls(platform::UserDefaults& defaults, QWidget* parent);

// The weather widget's main view: its five settings, where the weather comes from, and the current
// weather in full.
class WeatherWidgetView : public QWidget {
    Q_OBJECT
public:
    explicit WeatherWidgetView(WeatherViewServices services, QWidget* parent = nullptr);
    QComboBox* lookAheadPicker() const { return m_lookAhead; }
    QComboBox* frequencyPicker() const { return m_frequency; }
    // What the weather area shows: "weather", "loading", "error" or "".
    QString weatherState() const { return m_state; }
    // The weather area's texts, in order.
    QStringList weatherTexts() const { return m_texts; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildWeather();

    WeatherViewServices m_services;
    QComboBox* m_lookAhead = nullptr;
    QComboBox* m_frequency = nullptr;
    QVBoxLayout* m_weatherArea = nullptr;
    QString m_state;
    QStringList m_texts;
};

} // namespace tessarine::widgets::market
