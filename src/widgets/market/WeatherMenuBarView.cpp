/*
 * Shows the weather as a row of small widgets and opens a weather application or forecast page on
 * a click. Any change in the provider's state or in a display setting leads to rebuild, which
 * throws the row away and makes it anew from the current values. On the strip, showing the view
 * refreshes the provider and starts a repeating timer, and hiding it stops that timer. A preview
 * draws the same row at scale 1, but runs no timer and ignores left clicks and context menus.
 */
#include "widgets/market/WeatherMenuBarView.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/words/PlainText.h"
#include "platform/workspace/Workspace.h"
#include "settings/WidgetSettingsStore.h"
#include "strip/EntryCache.h"
#include "widgets/market/LoadingIndicator.h"
#include "widgets/market/MarketFormat.h"
#include "widgets/market/MarketStyle.h"
#include "widgets/market/StyledTextView.h"
#include "widgets/market/SymbolView.h"
#include "widgets/market/WeatherProvider.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessarine::widgets::market {

QUrl weatherForecastPage(const platform::UserDefaults& defaults, double latitude, double longitude)
{
    QString page = defaults.string(weather::kForecastPageKey, weather::kDefaultForecastPage);
    // Both placeholders are required: a template with {lat} but no {lon} is dropped whole for the
    // default page, since it could not point at the place.
    if (!page.contains(QLatin1String("{lat}")) || !page.contains(QLatin1String("{lon}")))
        page = weather::kDefaultForecastPage;
    page.replace(QLatin1String("{lat}"), formatCoordinate(latitude));
    page.replace(QLatin1String("{lon}"), formatCoordinate(longitude));
    return QUrl(page);
}

// Cleans the configured ids, asks the entry cache which are installed, and acts in its callback.
// The ids keep their configured order, which is the order of preference.
void openWeatherApp(const WeatherViewServices& services, QObject* context)
{
    QStringList ids;
    for (QString id : services.defaults.stringArray(weather::kAppIdsKey).value_or(weather::defaultAppIds())) {
        id = id.trimmed();
        // Takes off the 8 characters of the suffix, so "foo.desktop" and "foo" both look up "foo".
        // An entry that is blank or nothing but the suffix is skipped below.
        if (id.endsWith(QLatin1String(".desktop")))
            id.chop(8);
        if (!id.isEmpty())
            ids << id;
    }
    // The services are captured by value because the caller's struct may be gone by the time of
    // the answer. Its members are mostly references, though, so the provider, defaults and
    // workspace themselves must still be alive.
    services.entries.whenInstalled(ids, context, [services](const strip::EntryCache::Entries& installed) {
        for (const platform::DesktopEntry& entry : installed) {
            if (services.workspace.launch(entry.filePath))
                return;
        }
        // Read only now, so the page is for the provider's coordinate at the time of the answer,
        // not of the click.
        const platform::Coordinate where = services.provider.coordinate();
        // Calling an empty std::function would throw, so services without an opener end here with
        // nothing opened.
        if (services.openUrl)
            services.openUrl(weatherForecastPage(services.defaults, where.latitude, where.longitude));
    });
}

WeatherMenuBarView::WeatherMenuBarView(WeatherViewServices services, bool configureMenuBarPreview, QWidget* parent)
    : QWidget(parent), m_services(services), m_preview(configureMenuBarPreview)
{
    setObjectName(QStringLiteral("weatherMenuBarView"));
    setCursor(Qt::PointingHandCursor);
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(4);
    m_intervalMinutes = weatherUpdateIntervalMinutes(m_services.defaults);
    connect(&m_services.provider, &WeatherProvider::weatherChanged, this, &WeatherMenuBarView::rebuild);
    connect(&m_services.provider, &WeatherProvider::isLoadingChanged, this, &WeatherMenuBarView::rebuild);
    connect(&m_services.provider, &WeatherProvider::errorChanged, this, &WeatherMenuBarView::rebuild);
    // Sorts the changes by key: the interval touches only the timer, the three display flags
    // redraw the row, and other keys are ignored.
    connect(&m_services.defaults, &platform::UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == weather::kUpdateIntervalKey) {
            const qint64 minutes = weatherUpdateIntervalMinutes(m_services.defaults);
            // Compares the minutes as the helper returns them, so a stored change that leads to
            // the same interval does not start the wait over.
            if (minutes != m_intervalMinutes) {
                m_intervalMinutes = minutes;
                // Without a running timer the new value is just kept, and the next show uses it. A
                // running one is restarted without a refresh, so the next load comes a full new
                // interval from now.
                if (!m_preview && m_refreshTimer)
                    restartRefreshTimer();
            }
        } else if (key == weather::kShowIconKey || key == weather::kShowTemperatureKey
                   || key == weather::kShowForecastKey) {
            rebuild();
        }
    });
    // A preview has a fixed scale, so a change of the strip's scale means nothing to it.
    if (!m_preview)
        connect(&m_services.store, &settings::WidgetSettingsStore::tessarineMenuBarScaleChanged, this,
                &WeatherMenuBarView::rebuild);
    rebuild();
}

double WeatherMenuBarView::scale() const
{
    return m_preview ? 1.0 : m_services.store.tessarineMenuBarScale();
}

QStringList WeatherMenuBarView::pieceIds() const
{
    QStringList ids;
    for (QWidget* piece : m_pieces) {
        // The pieces carry no kind of their own, so it is told from the widget's class, and a note
        // from other text by the object name given in rebuild.
        if (auto* symbol = qobject_cast<SymbolView*>(piece))
            ids.append(QStringLiteral("symbol:") + symbol->symbol());
        else if (auto* text = qobject_cast<StyledTextView*>(piece))
            ids.append(
                (piece->objectName() == QLatin1String("note") ? QStringLiteral("note:") : QStringLiteral("text:"))
                + text->text());
        else if (qobject_cast<LoadingIndicator*>(piece))
            ids.append(QStringLiteral("loading"));
    }
    return ids;
}

// Deletes the old pieces, picks new ones from the provider's state, then adds them to the row.
// Weather already loaded is preferred over the loading indicator, so a refresh does not blank the
// item; the indicator and the bare cloud appear only while there is no weather.
void WeatherMenuBarView::rebuild()
{
    // Deleting a widget also takes it out of its layout, so m_row needs no clearing; m_pieces
    // would be left with dangling pointers and is emptied next.
    for (QWidget* piece : std::as_const(m_pieces))
        delete piece;
    m_pieces.clear();
    const double s = scale();
    const std::optional<WeatherData>& weather = m_services.provider.weather();
    const bool showIcon = loadWeatherFlag(m_services.defaults, weather::kShowIconKey, weather::kDefaultShowIcon);
    const bool showTemperature =
        loadWeatherFlag(m_services.defaults, weather::kShowTemperatureKey, weather::kDefaultShowTemperature);
    const bool showForecast =
        loadWeatherFlag(m_services.defaults, weather::kShowForecastKey, weather::kDefaultShowForecast);
    auto symbol = [&](const QString& name, Tone tone = Tone::label) {
        m_pieces.append(new SymbolView(name, 17 * s, tone, this));
    };
    // A failed load is said with a warning, never with a bare cloud that reads as cloudy weather; weather
    // shown from an earlier load is greyed beside it.
    const std::optional<QString>& error = m_services.provider.error();
    // An error still held while a new load runs does not count as failed, so the warning goes away
    // during the retry.
    const bool failed = error && !m_services.provider.isLoading();
    const Tone tone = failed ? Tone::greyed : Tone::label;
    const QString said = !failed   ? QString()
                         : weather ? QStringLiteral("Weather not updated: ") + *error
                                   : QStringLiteral("Weather could not be loaded: ") + *error;
    setToolTip(platform::plainToolTip(said));
    // The words themselves: the tool tip may be them framed as markup.
    setAccessibleName(said);
    if (weather) {
        if (showIcon)
            symbol(weatherSymbolName(weather->weatherCode), tone);
        if (showTemperature) {
            auto* temperature = new StyledTextView(this);
            temperature->setObjectName(QStringLiteral("temperature"));
            StyledText text;
            text.append(formatDegrees(weather->temperature), systemFont(13 * s), tone);
            temperature->setStyledText(text);
            m_pieces.append(temperature);
        }
        if (showForecast && weather->shortTermForecast) {
            auto* note = new StyledTextView(this);
            note->setObjectName(QStringLiteral("note"));
            StyledText text;
            text.append(*weather->shortTermForecast, systemFont(13 * s), Tone::secondary);
            note->setStyledText(text);
            m_pieces.append(note);
        }
        // Keeps the item from vanishing when icon and temperature are both off, since there would
        // be nothing left to click. It also appears beside a forecast note.
        if (!showIcon && !showTemperature)
            symbol(QStringLiteral("cloud.sun.fill"), tone);
    } else if (m_services.provider.isLoading()) {
        m_pieces.append(new LoadingIndicator(15 * s, this));
    } else {
        symbol(QStringLiteral("cloud.fill"), Tone::tertiary);
    }
    if (failed) {
        auto* warning = new SymbolView(QStringLiteral("exclamationmark.triangle.fill"), 13 * s, Tone::orange, this);
        warning->setObjectName(QStringLiteral("weatherFailed"));
        m_pieces.append(warning);
    }
    // Added in one place at the end, so the order in m_pieces is the order on screen, with the
    // warning last.
    for (QWidget* piece : std::as_const(m_pieces)) {
        m_row->addWidget(piece, 0, Qt::AlignVCenter);
        // A child created after its parent is already visible stays hidden until it is shown
        // explicitly.
        piece->show();
    }
    // The new pieces may be wider or narrower than the old, so the parent's layout is told and the
    // view takes its new size.
    updateGeometry();
    adjustSize();
}

void WeatherMenuBarView::startRefreshTimer()
{
    // Loaded right away, because the timer fires for the first time only after a full interval.
    m_services.provider.refresh();
    restartRefreshTimer();
}

void WeatherMenuBarView::restartRefreshTimer()
{
    // Removes the running timer first; otherwise two would drive the provider and the older one
    // could no longer be reached to stop it.
    stopRefreshTimer();
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setObjectName(QStringLiteral("weatherRefreshTimer"));
    // Worked out in double so that a huge interval cannot overflow: 30 minutes give 1800000 ms,
    // and anything above about 35791 minutes is capped at the largest int.
    const double ms = static_cast<double>(m_intervalMinutes) * 60.0 * 1000.0;
    m_refreshTimer->setInterval(static_cast<int>(std::min(ms, static_cast<double>(std::numeric_limits<int>::max()))));
    // Goes straight to the provider; the view hears of the result through the signals connected in
    // the constructor.
    connect(m_refreshTimer, &QTimer::timeout, &m_services.provider, &WeatherProvider::refresh);
    m_refreshTimer->start();
}

void WeatherMenuBarView::stopRefreshTimer()
{
    delete m_refreshTimer;
    // showEvent and the settings handler take a non-null pointer to mean a running timer, so it
    // has to be cleared along with the delete.
    m_refreshTimer = nullptr;
}

void WeatherMenuBarView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The timer test keeps a second show event without a hide in between from loading again and
    // restarting the wait.
    if (!m_preview && !m_refreshTimer)
        startRefreshTimer();
}

void WeatherMenuBarView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!m_preview)
        stopRefreshTimer();
}

void WeatherMenuBarView::mousePressEvent(QMouseEvent* event)
{
    // In a preview, and for other buttons, the press goes on to QWidget's own handling.
    if (!m_preview && event->button() == Qt::LeftButton) {
        openWeatherApp(m_services, this);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

// Builds up to three parts: the failure, the forecast note and the open action. The first two each
// bring their own separator, so none is left hanging when they are absent.
QMenu* WeatherMenuBarView::makeContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const std::optional<WeatherData>& weather = m_services.provider.weather();
    // The same test as in rebuild, so the menu tells of a failure exactly when the row shows its
    // warning.
    if (const std::optional<QString>& error = m_services.provider.error(); error && !m_services.provider.isLoading()) {
        QAction* failure = menu->addAction(
            platform::plainMenuText(weather ? QStringLiteral("Weather not updated: ") + *error
                                            : QStringLiteral("Weather could not be loaded: ") + *error));
        failure->setObjectName(QStringLiteral("weatherFailure"));
        // There to be read, not chosen.
        failure->setEnabled(false);
        platform::showSymbol(failure, QStringLiteral("exclamationmark.triangle.fill"), 16, QColor(255, 149, 0), 1.0,
                             [failure](const QPixmap& pixmap) { failure->setIcon(QIcon(pixmap)); });
        menu->addSeparator();
    }
    const bool showForecast =
        loadWeatherFlag(m_services.defaults, weather::kShowForecastKey, weather::kDefaultShowForecast);
    if (showForecast && weather && weather->shortTermForecast) {
        QAction* note = menu->addAction(platform::plainMenuText(*weather->shortTermForecast));
        note->setObjectName(QStringLiteral("forecastNote"));
        platform::showSymbol(note, QStringLiteral("cloud.sun.fill"), 16, menu->palette().color(QPalette::WindowText),
                             1.0, [note](const QPixmap& pixmap) { note->setIcon(QIcon(pixmap)); });
        menu->addSeparator();
    }
    QAction* open = menu->addAction(QStringLiteral("Open Weather"));
    open->setObjectName(QStringLiteral("openWeather"));
    // Runs with this view as context, whatever the menu's parent is, so the connection ends with
    // the view.
    connect(open, &QAction::triggered, this, [this] { openWeatherApp(m_services, this); });
    return menu;
}

void WeatherMenuBarView::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_preview)
        return;
    QMenu* menu = makeContextMenu(this);
    // popup returns at once, so the menu has to delete itself when closed; otherwise each right
    // click would leave another one behind as a child of the view.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace tessarine::widgets::market

#include "moc_WeatherMenuBarView.cpp"
