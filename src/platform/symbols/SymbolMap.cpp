#include "platform/symbols/SymbolMap.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

#include <mutex>
#include <optional>

namespace tessarine::platform {

namespace {

// Only names that breeze (the theme we install) provides; other themes resolve most of them too.
const QHash<QString, QString>& symbolTable()
{
    static const QHash<QString, QString> table = {
        // widget icons
        {QStringLiteral("hourglass"), QStringLiteral("chronometer")},
        {QStringLiteral("timer"), QStringLiteral("player-time")},
        {QStringLiteral("music.note"), QStringLiteral("music-note-16th")},
        {QStringLiteral("play.rectangle.fill"), QStringLiteral("video-x-generic")},
        {QStringLiteral("cloud.sun.fill"), QStringLiteral("cloudstatus")},
        {QStringLiteral("magnifyingglass"), QStringLiteral("edit-find")},
        {QStringLiteral("map"), QStringLiteral("map-flat")},
        {QStringLiteral("chart.line.uptrend.xyaxis"), QStringLiteral("office-chart-line")},
        {QStringLiteral("doc.on.clipboard"), QStringLiteral("edit-paste")},
        {QStringLiteral("square.and.pencil"), QStringLiteral("document-edit")},
        {QStringLiteral("waveform"), QStringLiteral("audio-input-microphone")},
        {QStringLiteral("message.fill"), QStringLiteral("dialog-messages")},
        {QStringLiteral("video.fill"), QStringLiteral("camera-video")},
        {QStringLiteral("checklist"), QStringLiteral("view-task")},
        {QStringLiteral("heart"), QStringLiteral("love")},
        {QStringLiteral("arrow.down.to.line.circle.fill"), QStringLiteral("download")},
        {QStringLiteral("arrow.up.to.line.circle.fill"), QStringLiteral("document-share")},
        {QStringLiteral("square.grid.2x2.fill"), QStringLiteral("view-grid")},
        {QStringLiteral("square.grid.2x2"), QStringLiteral("view-grid")},
        {QStringLiteral("app.badge.questionmark"), QStringLiteral("dialog-question")},
        {QStringLiteral("rectangle.3.group"), QStringLiteral("view-list-icons")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder")},
        {QStringLiteral("doc.fill"), QStringLiteral("document-single")},
        {QStringLiteral("doc"), QStringLiteral("document-single")},
        {QStringLiteral("arrow.down.circle.fill"), QStringLiteral("download")},
        {QStringLiteral("menubar.dock.rectangle"), QStringLiteral("desktop")},
        {QStringLiteral("camera.viewfinder"), QStringLiteral("camera-photo")},
        {QStringLiteral("folder.badge.plus"), QStringLiteral("folder-new")},
        {QStringLiteral("externaldrive.fill"), QStringLiteral("drive-harddisk")},
        {QStringLiteral("gauge.with.dots.needle.67percent"), QStringLiteral("speedometer")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("adjustlevels")},
        {QStringLiteral("calendar.badge.clock"), QStringLiteral("view-calendar-upcoming-events")},
        {QStringLiteral("arrow.triangle.branch"), QStringLiteral("vcs-branch")},
        {QStringLiteral("bolt.fill"), QStringLiteral("run-build")},
        {QStringLiteral("terminal.fill"), QStringLiteral("akonadiconsole")},
        {QStringLiteral("face.smiling"), QStringLiteral("smiley")},
        {QStringLiteral("person.crop.square.badge.camera"), QStringLiteral("camera-web")},
        {QStringLiteral("bell.badge"), QStringLiteral("notifications")},
        // feed notice states
        {QStringLiteral("megaphone"), QStringLiteral("news-subscribe")},
        {QStringLiteral("arrow.down.circle"), QStringLiteral("download")},
        // common controls the widgets draw
        {QStringLiteral("play.fill"), QStringLiteral("media-playback-start")},
        {QStringLiteral("pause.fill"), QStringLiteral("media-playback-pause")},
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop")},
        {QStringLiteral("forward.fill"), QStringLiteral("media-skip-forward")},
        {QStringLiteral("backward.fill"), QStringLiteral("media-skip-backward")},
        {QStringLiteral("record.circle"), QStringLiteral("media-record")},
        {QStringLiteral("xmark"), QStringLiteral("window-close")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("dialog-cancel")},
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("minus"), QStringLiteral("list-remove")},
        {QStringLiteral("trash"), QStringLiteral("edit-delete")},
        {QStringLiteral("gearshape"), QStringLiteral("configure")},
        {QStringLiteral("gear"), QStringLiteral("configure")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous")},
        {QStringLiteral("link"), QStringLiteral("link")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy")},
        {QStringLiteral("mic.fill"), QStringLiteral("audio-input-microphone")},
        {QStringLiteral("mic.slash.fill"), QStringLiteral("microphone-sensitivity-muted")},
        {QStringLiteral("moon.fill"), QStringLiteral("weather-clear-night")},
        {QStringLiteral("eject.fill"), QStringLiteral("media-eject")},
        {QStringLiteral("eye"), QStringLiteral("view-visible")},
        {QStringLiteral("eye.slash"), QStringLiteral("view-hidden")},
        {QStringLiteral("info.circle"), QStringLiteral("help-about")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("emblem-warning")},
        {QStringLiteral("phone.fill"), QStringLiteral("call-start")},
        {QStringLiteral("camera.fill"), QStringLiteral("camera-photo")},
        {QStringLiteral("paperplane.fill"), QStringLiteral("mail-send")},
        {QStringLiteral("envelope"), QStringLiteral("mail-message-new")},
        {QStringLiteral("person.crop.circle"), QStringLiteral("im-user")},
        {QStringLiteral("thermometer"), QStringLiteral("temperature-normal")},
        {QStringLiteral("calendar"), QStringLiteral("view-calendar")},
        // the git widget
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("folder.badge.questionmark"), QStringLiteral("folder-important")},
        {QStringLiteral("vault"), QStringLiteral("folder-locked")},
    };
    return table;
}

// Without a desktop session (or on the offscreen platform) Qt knows neither a theme nor where themes
// live; breeze is the one we install, in the XDG data folders.
void ensureThemeFallback()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QStringList searchPaths = QIcon::themeSearchPaths();
        QStringList dataDirs = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
        if (!dataDirs.contains(QStringLiteral("/usr/share")))
            dataDirs.append(QStringLiteral("/usr/share"));
        for (const QString& dir : std::as_const(dataDirs)) {
            const QString icons = dir + QStringLiteral("/icons");
            if (!searchPaths.contains(icons))
                searchPaths.append(icons);
        }
        QIcon::setThemeSearchPaths(searchPaths);
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
            QIcon::setThemeName(QStringLiteral("breeze"));
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
            QIcon::setFallbackThemeName(QStringLiteral("breeze"));
    });
}

// State marks (a selection ring and its checked or add forms, a bare check mark, a pair of arrows)
// have no faithful theme icon that survives tinting to one colour (breeze's check mark is an emblem on
// a filled square), so they are drawn; their shape alone must tell the states apart.
std::optional<QIcon> drawnSymbolIcon(const QString& symbol)
{
    enum class Mark { None, Check, Plus, Minus, Refresh, Arrows, Forward, UpRight };
    bool filled = false;
    bool ring = true;
    // A rounded square instead of a circle around the mark.
    bool square = false;
    Mark mark = Mark::None;
    if (symbol == QLatin1String("checkmark")) {
        ring = false;
        mark = Mark::Check;
    } else if (symbol == QLatin1String("arrow.left.arrow.right")) {
        ring = false;
        mark = Mark::Arrows;
    } else if (symbol == QLatin1String("circle")) {
    } else if (symbol == QLatin1String("circle.fill")) {
        filled = true;
    } else if (symbol == QLatin1String("checkmark.circle.fill") || symbol == QLatin1String("checkmark.circle")) {
        filled = symbol.endsWith(QLatin1String(".fill"));
        mark = Mark::Check;
    } else if (symbol == QLatin1String("plus.circle.fill") || symbol == QLatin1String("plus.circle")) {
        filled = symbol.endsWith(QLatin1String(".fill"));
        mark = Mark::Plus;
    } else if (symbol == QLatin1String("arrow.forward.circle.fill") || symbol == QLatin1String("arrow.forward.circle")) {
        filled = symbol.endsWith(QLatin1String(".fill"));
        mark = Mark::Forward;
    } else if (symbol == QLatin1String("arrow.up.right.square")) {
        // An arrow leaving a square towards the top right: "open elsewhere".
        square = true;
        mark = Mark::UpRight;
    } else if (symbol == QLatin1String("minus.circle.fill")) {
        filled = true;
        mark = Mark::Minus;
    } else if (symbol == QLatin1String("arrow.clockwise.circle.fill")) {
        filled = true;
        mark = Mark::Refresh;
    } else {
        return std::nullopt;
    }
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(6, 6, 52, 52);
    auto drawOutline = [&] {
        if (square)
            painter.drawRoundedRect(QRectF(8, 8, 48, 48), 10, 10);
        else
            painter.drawEllipse(disc);
    };
    if (filled) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        drawOutline();
        // The mark is cut out of the disc, so it shows whatever colour the disc is tinted with.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
    } else if (ring) {
        painter.setPen(QPen(Qt::black, 5));
        painter.setBrush(Qt::NoBrush);
        drawOutline();
    }
    QPen markPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(markPen);
    painter.setBrush(Qt::NoBrush);
    if (mark == Mark::Check && !ring) {
        markPen.setWidthF(7);
        painter.setPen(markPen);
        QPainterPath check;
        check.moveTo(10, 34);
        check.lineTo(25, 49);
        check.lineTo(54, 17);
        painter.drawPath(check);
    } else if (mark == Mark::Check) {
        QPainterPath check;
        check.moveTo(20, 33);
        check.lineTo(28, 41);
        check.lineTo(44, 24);
        painter.drawPath(check);
    } else if (mark == Mark::Arrows) {
        // One arrow to the right above one to the left.
        painter.drawLine(QPointF(10, 22), QPointF(52, 22));
        painter.drawPolyline(QPolygonF{QPointF(42, 12), QPointF(53, 22), QPointF(42, 32)});
        painter.drawLine(QPointF(12, 42), QPointF(54, 42));
        painter.drawPolyline(QPolygonF{QPointF(22, 32), QPointF(11, 42), QPointF(22, 52)});
    } else if (mark == Mark::Plus) {
        painter.drawLine(QPointF(32, 20), QPointF(32, 44));
        painter.drawLine(QPointF(20, 32), QPointF(44, 32));
    } else if (mark == Mark::Forward) {
        painter.drawLine(QPointF(19, 32), QPointF(44, 32));
        painter.drawPolyline(QPolygonF{QPointF(34, 21), QPointF(45, 32), QPointF(34, 43)});
    } else if (mark == Mark::UpRight) {
        painter.drawLine(QPointF(23, 41), QPointF(41, 23));
        painter.drawPolyline(QPolygonF{QPointF(27, 23), QPointF(41, 23), QPointF(41, 37)});
    } else if (mark == Mark::Minus) {
        painter.drawLine(QPointF(20, 32), QPointF(44, 32));
    } else if (mark == Mark::Refresh) {
        // Most of a circle, running clockwise to the top, where its head points on to the right.
        const QRectF arc(20, 20, 24, 24);
        painter.drawArc(arc, 30 * 16, -300 * 16);
        painter.setBrush(Qt::black);
        painter.setPen(Qt::NoPen);
        QPolygonF head;
        head << QPointF(30, 13) << QPointF(39, 20) << QPointF(30, 27);
        painter.drawPolygon(head);
    }
    painter.end();
    return QIcon(pixmap);
}

} // namespace

QString themeIconNameForSymbol(const QString& symbol)
{
    return symbolTable().value(symbol);
}

bool hasSymbol(const QString& symbol)
{
    if (drawnSymbolIcon(symbol))
        return true;
    const QString name = themeIconNameForSymbol(symbol);
    if (name.isEmpty())
        return false;
    ensureThemeFallback();
    return QIcon::hasThemeIcon(name);
}

QIcon themeIcon(const QString& name)
{
    ensureThemeFallback();
    return QIcon::fromTheme(name);
}

QIcon neutralSymbolIcon()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 6));
    painter.drawRoundedRect(QRectF(10, 10, 44, 44), 10, 10);
    return QIcon(pixmap);
}

QIcon symbolIcon(const QString& symbol)
{
    if (std::optional<QIcon> drawn = drawnSymbolIcon(symbol))
        return *drawn;
    if (!hasSymbol(symbol))
        return neutralSymbolIcon();
    return QIcon::fromTheme(themeIconNameForSymbol(symbol));
}

QPixmap symbolPixmap(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio)
{
    size = qMax(1, size);
    const int physical = qMax(1, qRound(size * devicePixelRatio));
    QPixmap result(physical, physical);
    result.fill(Qt::transparent);
    const QPixmap source = symbolIcon(symbol).pixmap(QSize(physical, physical));
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize fitted = source.size().scaled(physical, physical, Qt::KeepAspectRatio);
    const QRect target(QPoint((physical - fitted.width()) / 2, (physical - fitted.height()) / 2), fitted);
    painter.drawPixmap(target, source);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), color.isValid() ? color : QColor(Qt::black));
    painter.end();
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

} // namespace tessarine::platform
