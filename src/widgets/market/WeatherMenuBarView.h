#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QMenu;
class QTimer;

namespace tessarine::platform {
class UserDefaults;
class Workspace;
} // namespace tessarine::platform

namespace tessarine::settings {
class WidgetSettingsStore;
}

namespace tessarine::strip {
class EntryCache;
}

namespace tessarine::widgets::market {

class WeatherProvider;

// The instances the weather views read; tests build them on isolated ones.
struct WeatherViewServices {
    WeatherProvider& provider;
    platform::UserDefaults& defaults;
    settings::WidgetSettingsStore& store;
    platform::Workspace& workspace;
    // Where the weather applications are looked up, on its workers.
    strip::EntryCache& entries;
    // Hands a web page to the desktop.
    std::function<void(const QUrl&)> openUrl;
};

// Opens the first installed weather application of the configured desktop ids, once they are looked
// up; without one, the configured forecast page for the weather's place. An application that fails to
// start passes the turn to the next one; whether the page opens is not examined. Nothing opens when
// `context` (the view clicked) is gone before the answer.
void openWeatherApp(const WeatherViewServices& services, QObject* context);
// The forecast page for a coordinate from the stored template (or the default one).
QUrl weatherForecastPage(const platform::UserDefaults& defaults, double latitude, double longitude);

// The weather widget's strip item: symbol, temperature and the short-term note, as the user chose.
// A click opens a weather application. On the strip it drives the provider with its own timer.
class WeatherMenuBarView : public QWidget {
    Q_OBJECT
public:
    WeatherMenuBarView(WeatherViewServices services, bool configureMenuBarPreview, QWidget* parent = nullptr);

    double scale() const;
    QTimer* refreshTimer() const { return m_refreshTimer; }
    // The row's pieces in order: "symbol:<name>", "text:<text>", "note:<text>" or "loading".
    QStringList pieceIds() const;
    // The context menu, built afresh (the caller owns it).
    QMenu* makeContextMenu(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void rebuild();
    void startRefreshTimer();
    void restartRefreshTimer();
    void stopRefreshTimer();

    WeatherViewServices m_services;
    bool m_preview;
    qint64 m_intervalMinutes = 0;
    QHBoxLayout* m_row = nullptr;
    QList<QWidget*> m_pieces;
    QTimer* m_refreshTimer = nullptr;
};

} // namespace tessarine::widgets::market
