#pragma once

#include "widgets/market/WeatherMenuBarView.h"

#include <QStringList>
#include <QWidget>

class QComboBox;
class QVBoxLayout;

namespace tessarine::widgets::market {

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
