#include "platform/symbols/SymbolMap.h"

#include "platform/symbols/IconThemeFiles.h"
#include "platform/symbols/StartSymbols.h"
#include "platform/symbols/ThemeDesignIcon.h"

#include "platform/files/BoundedFile.h"
#include "platform/work/WorkerPool.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QStandardPaths>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <functional>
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
        {QStringLiteral("ellipsis.circle"), QStringLiteral("overflow-menu")},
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
        {QStringLiteral("arrow.up.circle.fill"), QStringLiteral("go-up")},
        {QStringLiteral("menubar.dock.rectangle"), QStringLiteral("desktop")},
        {QStringLiteral("camera.viewfinder"), QStringLiteral("camera-photo")},
        {QStringLiteral("folder.badge.plus"), QStringLiteral("folder-new")},
        {QStringLiteral("externaldrive.fill"), QStringLiteral("drive-harddisk")},
        {QStringLiteral("gauge.with.dots.needle.67percent"), QStringLiteral("speedometer")},
        {QStringLiteral("slider.horizontal.3"), QStringLiteral("adjustlevels")},
        {QStringLiteral("calendar.badge.clock"), QStringLiteral("view-calendar-upcoming-events")},
        {QStringLiteral("arrow.triangle.branch"), QStringLiteral("vcs-branch")},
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
        {QStringLiteral("play.circle"), QStringLiteral("media-playback-start")},
        {QStringLiteral("play.circle.fill"), QStringLiteral("media-playback-start")},
        {QStringLiteral("pause.circle"), QStringLiteral("media-playback-pause")},
        {QStringLiteral("arrow.counterclockwise"), QStringLiteral("edit-undo")},
        {QStringLiteral("stop.fill"), QStringLiteral("media-playback-stop")},
        {QStringLiteral("forward.fill"), QStringLiteral("media-skip-forward")},
        {QStringLiteral("backward.fill"), QStringLiteral("media-skip-backward")},
        {QStringLiteral("record.circle"), QStringLiteral("media-record")},
        {QStringLiteral("xmark"), QStringLiteral("window-close")},
        {QStringLiteral("xmark.circle.fill"), QStringLiteral("dialog-cancel")},
        {QStringLiteral("plus"), QStringLiteral("list-add")},
        {QStringLiteral("minus"), QStringLiteral("list-remove")},
        // the command palette's rows
        {QStringLiteral("power"), QStringLiteral("system-shutdown")},
        {QStringLiteral("cup.and.saucer.fill"), QStringLiteral("system-suspend")},
        {QStringLiteral("function"), QStringLiteral("accessories-calculator")},
        {QStringLiteral("dollarsign.arrow.circlepath"), QStringLiteral("view-currency-list")},
        {QStringLiteral("app"), QStringLiteral("application-x-executable")},
        {QStringLiteral("trash"), QStringLiteral("edit-delete")},
        {QStringLiteral("gearshape"), QStringLiteral("configure")},
        {QStringLiteral("gear"), QStringLiteral("configure")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("view-refresh")},
        {QStringLiteral("chevron.right"), QStringLiteral("go-next")},
        {QStringLiteral("chevron.left"), QStringLiteral("go-previous")},
        {QStringLiteral("link"), QStringLiteral("link")},
        {QStringLiteral("doc.on.doc"), QStringLiteral("edit-copy")},
        // quick action symbols
        {QStringLiteral("command"), QStringLiteral("input-keyboard")},
        {QStringLiteral("doc.fill"), QStringLiteral("text-x-generic")},
        {QStringLiteral("arrow.uturn.backward"), QStringLiteral("edit-undo")},
        {QStringLiteral("arrow.uturn.forward"), QStringLiteral("edit-redo")},
        {QStringLiteral("square.and.arrow.down"), QStringLiteral("document-save")},
        {QStringLiteral("square.and.arrow.up"), QStringLiteral("document-send")},
        {QStringLiteral("printer.fill"), QStringLiteral("document-print")},
        {QStringLiteral("scissors"), QStringLiteral("edit-cut")},
        {QStringLiteral("star.fill"), QStringLiteral("rating")},
        {QStringLiteral("heart.fill"), QStringLiteral("love")},
        // habit symbols
        {QStringLiteral("drop.fill"), QStringLiteral("raindrop")},
        {QStringLiteral("figure.stand"), QStringLiteral("im-user")},
        {QStringLiteral("figure.flexibility"), QStringLiteral("user-idle")},
        {QStringLiteral("figure.run"), QStringLiteral("im-user-online")},
        {QStringLiteral("flame.fill"), QStringLiteral("flameshot-tray")},
        {QStringLiteral("book.fill"), QStringLiteral("story-editor")},
        {QStringLiteral("leaf.fill"), QStringLiteral("games-config-theme")},
        {QStringLiteral("brain.head.profile"), QStringLiteral("im-user-away")},
        {QStringLiteral("moon.stars.fill"), QStringLiteral("weather-clear-night")},
        {QStringLiteral("bed.double.fill"), QStringLiteral("system-suspend")},
        {QStringLiteral("cup.and.saucer.fill"), QStringLiteral("kteatime")},
        {QStringLiteral("mic.fill"), QStringLiteral("audio-input-microphone")},
        {QStringLiteral("mic.slash.fill"), QStringLiteral("microphone-sensitivity-muted")},
        {QStringLiteral("moon.fill"), QStringLiteral("weather-clear-night")},
        {QStringLiteral("moon.zzz.fill"), QStringLiteral("weather-clear-night")},
        {QStringLiteral("briefcase.fill"), QStringLiteral("applications-office")},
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
        {QStringLiteral("person.crop.circle.badge.plus"), QStringLiteral("list-add-user")},
        {QStringLiteral("person.fill"), QStringLiteral("im-user")},
        {QStringLiteral("person.3.fill"), QStringLiteral("group")},
        {QStringLiteral("bubble.left.and.bubble.right.fill"), QStringLiteral("dialog-messages")},
        {QStringLiteral("arrow.uturn.backward.circle"), QStringLiteral("edit-undo")},
        {QStringLiteral("arrow.up.forward.app"), QStringLiteral("window-new")},
        {QStringLiteral("thermometer"), QStringLiteral("temperature-normal")},
        {QStringLiteral("thermometer.medium"), QStringLiteral("temperature-normal")},
        // system figures
        {QStringLiteral("memorychip"), QStringLiteral("media-flash-memory-stick")},
        {QStringLiteral("calendar"), QStringLiteral("view-calendar")},
        // the git widget
        {QStringLiteral("folder"), QStringLiteral("folder")},
        {QStringLiteral("folder.badge.questionmark"), QStringLiteral("folder-important")},
        {QStringLiteral("vault"), QStringLiteral("folder-locked")},
        // clipboard categories and the emoji settings
        {QStringLiteral("photo"), QStringLiteral("insert-image")},
        {QStringLiteral("chevron.left.forwardslash.chevron.right"), QStringLiteral("code-context")},
        {QStringLiteral("paintpalette"), QStringLiteral("color-management")},
        {QStringLiteral("mappin"), QStringLiteral("mark-location")},
        {QStringLiteral("tablecells"), QStringLiteral("table")},
        {QStringLiteral("doc.text"), QStringLiteral("view-list-text")},
        {QStringLiteral("plus.circle.fill"), QStringLiteral("list-add")},
        // search and quick controls
        {QStringLiteral("arrow.right.circle.fill"), QStringLiteral("go-next")},
        {QStringLiteral("clock.arrow.circlepath"), QStringLiteral("document-open-recent")},
        {QStringLiteral("sun.max.fill"), QStringLiteral("brightness-high")},
        {QStringLiteral("arrow.down.right.and.arrow.up.left"), QStringLiteral("window-minimize")},
        // browser video remote
        {QStringLiteral("gobackward.10"), QStringLiteral("media-seek-backward")},
        {QStringLiteral("goforward.10"), QStringLiteral("media-seek-forward")},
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

// Weather, the processor, the transfer arrows, the video frame, the folder, the drive and the warning
// sign: the theme's pictures of them are in colour and lose their shape when tinted to one colour at
// strip size, so they are drawn as silhouettes, with what tells them apart cut out of them. The trend triangles are solid:
// the theme's arrows are outlines, which read as another glyph when small.
const QStringList& drawnFigureNames()
{
    static const QStringList figures = {QStringLiteral("sun.max.fill"),
                                        QStringLiteral("cloud.fill"),
                                        QStringLiteral("cloud.sun.fill"),
                                        QStringLiteral("cloud.fog.fill"),
                                        QStringLiteral("cloud.drizzle.fill"),
                                        QStringLiteral("cloud.sleet.fill"),
                                        QStringLiteral("cloud.rain.fill"),
                                        QStringLiteral("cloud.snow.fill"),
                                        QStringLiteral("cloud.bolt.rain.fill"),
                                        QStringLiteral("cpu"),
                                        QStringLiteral("arrow.up.circle"),
                                        QStringLiteral("arrowtriangle.up.fill"),
                                        QStringLiteral("arrowtriangle.down.fill"),
                                        QStringLiteral("play.rectangle.fill"),
                                        QStringLiteral("folder.fill"),
                                        QStringLiteral("externaldrive.fill"),
                                        QStringLiteral("bolt.fill"),
                                        QStringLiteral("exclamationmark.triangle.fill")};
    return figures;
}

std::optional<QIcon> drawnFigureIcon(const QString& symbol)
{
    if (!drawnFigureNames().contains(symbol))
        return std::nullopt;
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    auto sun = [&](QPointF centre, double radius, bool rays) {
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(centre, radius, radius);
        if (!rays)
            return;
        painter.setPen(QPen(Qt::black, 4.5, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 8; ++i) {
            const double angle = i * M_PI / 4;
            const QPointF direction(std::cos(angle), std::sin(angle));
            painter.drawLine(centre + direction * (radius + 5), centre + direction * (radius + 11));
        }
        painter.setPen(Qt::NoPen);
    };
    // A cloud whose flat base sits at `base`, `top` the height of its highest puff.
    auto cloud = [&](double top, double base) {
        const double h = base - top;
        QPainterPath path;
        path.addRoundedRect(QRectF(6, base - h * 0.45, 52, h * 0.45), h * 0.22, h * 0.22);
        path.addEllipse(QRectF(14, top + h * 0.18, h * 0.62, h * 0.62));
        path.addEllipse(QRectF(24, top, h * 0.8, h * 0.8));
        path.setFillRule(Qt::WindingFill);
        painter.drawPath(path.simplified());
    };
    auto strokes = [&](const QList<QLineF>& lines) {
        painter.setPen(QPen(Qt::black, 4.5, Qt::SolidLine, Qt::RoundCap));
        for (const QLineF& line : lines)
            painter.drawLine(line);
        painter.setPen(Qt::NoPen);
    };
    auto dots = [&](const QList<QPointF>& points) {
        for (const QPointF& point : points)
            painter.drawEllipse(point, 3.2, 3.2);
    };
    // Whatever draw() paints becomes a hole in the figure.
    auto cutOut = [&](const std::function<void()>& draw) {
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        draw();
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    };
    if (symbol == QLatin1String("sun.max.fill")) {
        sun(QPointF(32, 32), 12, true);
    } else if (symbol == QLatin1String("cloud.fill")) {
        cloud(14, 50);
    } else if (symbol == QLatin1String("cloud.sun.fill")) {
        sun(QPointF(40, 20), 10, true);
        // A gap between the sun and the cloud keeps the two apart once tinted.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setPen(QPen(Qt::black, 6));
        painter.setBrush(Qt::NoBrush);
        QPainterPath outline;
        outline.addRoundedRect(QRectF(6, 52 - 16.2, 52, 16.2), 8, 8);
        outline.addEllipse(QRectF(14, 22 + 6.5, 22, 22));
        outline.addEllipse(QRectF(24, 22, 29, 29));
        painter.drawPath(outline.simplified());
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        cloud(22, 58);
    } else if (symbol == QLatin1String("cloud.fog.fill")) {
        cloud(6, 36);
        strokes({QLineF(10, 46, 54, 46), QLineF(16, 56, 48, 56)});
    } else if (symbol == QLatin1String("cloud.drizzle.fill")) {
        cloud(6, 38);
        dots({QPointF(18, 48), QPointF(32, 48), QPointF(46, 48), QPointF(25, 58), QPointF(39, 58)});
    } else if (symbol == QLatin1String("cloud.rain.fill")) {
        cloud(6, 38);
        strokes({QLineF(20, 45, 16, 58), QLineF(33, 45, 29, 58), QLineF(46, 45, 42, 58)});
    } else if (symbol == QLatin1String("cloud.sleet.fill")) {
        cloud(6, 38);
        strokes({QLineF(20, 45, 16, 58), QLineF(42, 45, 38, 58)});
        dots({QPointF(31, 51)});
    } else if (symbol == QLatin1String("cloud.snow.fill")) {
        cloud(6, 38);
        for (const QPointF centre : {QPointF(18, 51), QPointF(32, 55), QPointF(46, 51)}) {
            strokes({QLineF(centre - QPointF(0, 5), centre + QPointF(0, 5)),
                     QLineF(centre - QPointF(4.5, 2.5), centre + QPointF(4.5, 2.5)),
                     QLineF(centre - QPointF(4.5, -2.5), centre + QPointF(4.5, -2.5))});
        }
    } else if (symbol == QLatin1String("cloud.bolt.rain.fill")) {
        cloud(4, 36);
        QPolygonF bolt;
        bolt << QPointF(34, 38) << QPointF(24, 52) << QPointF(31, 52) << QPointF(27, 62) << QPointF(40, 47)
             << QPointF(33, 47) << QPointF(37, 38);
        painter.drawPolygon(bolt);
        strokes({QLineF(16, 44, 13, 54), QLineF(48, 44, 45, 54)});
    } else if (symbol == QLatin1String("cpu")) {
        painter.setPen(QPen(Qt::black, 4.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(14, 14, 36, 36), 5, 5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(QRectF(24, 24, 16, 16), 2, 2);
        QList<QLineF> pins;
        for (const double at : {22.0, 32.0, 42.0})
            pins << QLineF(at, 4, at, 12) << QLineF(at, 52, at, 60) << QLineF(4, at, 12, at) << QLineF(52, at, 60, at);
        strokes(pins);
    } else if (symbol == QLatin1String("arrowtriangle.up.fill")) {
        painter.drawPolygon(QPolygonF{QPointF(32, 10), QPointF(56, 52), QPointF(8, 52)});
    } else if (symbol == QLatin1String("arrowtriangle.down.fill")) {
        painter.drawPolygon(QPolygonF{QPointF(8, 12), QPointF(56, 12), QPointF(32, 54)});
    } else if (symbol == QLatin1String("play.rectangle.fill")) {
        painter.drawRoundedRect(QRectF(4, 12, 56, 40), 9, 9);
        cutOut([&] { painter.drawPolygon(QPolygonF{QPointF(26, 21), QPointF(44, 32), QPointF(26, 43)}); });
    } else if (symbol == QLatin1String("folder.fill")) {
        QPainterPath folder;
        folder.addRoundedRect(QRectF(4, 10, 24, 12), 4, 4);
        folder.addRoundedRect(QRectF(4, 16, 56, 38), 6, 6);
        folder.setFillRule(Qt::WindingFill);
        painter.drawPath(folder.simplified());
        // The front flap's edge.
        cutOut([&] { painter.drawRoundedRect(QRectF(10, 24, 44, 5), 2.5, 2.5); });
    } else if (symbol == QLatin1String("externaldrive.fill")) {
        painter.drawRoundedRect(QRectF(4, 18, 56, 30), 8, 8);
        // The slot and the light.
        cutOut([&] {
            painter.drawRoundedRect(QRectF(12, 31, 26, 4.5), 2.25, 2.25);
            painter.drawEllipse(QPointF(49, 33), 3.6, 3.6);
        });
    } else if (symbol == QLatin1String("bolt.fill")) {
        // The theme has no lightning bolt of its own (its nearest name draws a gear).
        QPolygonF bolt;
        bolt << QPointF(33, 3) << QPointF(12, 36) << QPointF(29, 36) << QPointF(24, 61) << QPointF(52, 26)
             << QPointF(35, 26) << QPointF(47, 3);
        painter.drawPolygon(bolt);
    } else if (symbol == QLatin1String("exclamationmark.triangle.fill")) {
        // The themes' warning signs are an orange triangle with a white mark, or a page: tinted, the
        // first loses its mark and the second is another sign.
        QPainterPath triangle;
        triangle.moveTo(32, 4);
        triangle.lineTo(62, 58);
        triangle.lineTo(2, 58);
        triangle.closeSubpath();
        painter.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(triangle);
        painter.setPen(Qt::NoPen);
        cutOut([&] {
            painter.drawRoundedRect(QRectF(29, 22, 6, 20), 3, 3);
            painter.drawEllipse(QPointF(32, 49.5), 3.5, 3.5);
        });
    } else if (symbol == QLatin1String("arrow.up.circle")) {
        painter.setPen(QPen(Qt::black, 5));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(6, 6, 52, 52));
        painter.setPen(QPen(Qt::black, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(QPointF(32, 46), QPointF(32, 20));
        painter.drawPolyline(QPolygonF{QPointF(21, 30), QPointF(32, 19), QPointF(43, 30)});
    }
    painter.end();
    return QIcon(pixmap);
}

// The state marks drawnSymbolIcon draws.
const QStringList& drawnMarkNames()
{
    static const QStringList marks = {QStringLiteral("checkmark"),
                                      QStringLiteral("arrow.left.arrow.right"),
                                      QStringLiteral("circle"),
                                      QStringLiteral("circle.fill"),
                                      QStringLiteral("checkmark.circle.fill"),
                                      QStringLiteral("checkmark.circle"),
                                      QStringLiteral("plus.circle.fill"),
                                      QStringLiteral("plus.circle"),
                                      QStringLiteral("arrow.forward.circle.fill"),
                                      QStringLiteral("arrow.forward.circle"),
                                      QStringLiteral("arrow.up.right.square"),
                                      QStringLiteral("minus.circle.fill"),
                                      QStringLiteral("minus.circle"),
                                      QStringLiteral("arrow.clockwise.circle.fill")};
    return marks;
}

// State marks (a selection ring and its checked or add forms, a bare check mark, a pair of arrows)
// have no faithful theme icon that survives tinting to one colour (breeze's check mark is an emblem on
// a filled square), so they are drawn; their shape alone must tell the states apart.
std::optional<QIcon> drawnSymbolIcon(const QString& symbol)
{
    if (std::optional<QIcon> figure = drawnFigureIcon(symbol))
        return figure;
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
    } else if (symbol == QLatin1String("arrow.forward.circle.fill")
               || symbol == QLatin1String("arrow.forward.circle")) {
        filled = symbol.endsWith(QLatin1String(".fill"));
        mark = Mark::Forward;
    } else if (symbol == QLatin1String("arrow.up.right.square")) {
        // An arrow leaving a square towards the top right: "open elsewhere".
        square = true;
        mark = Mark::UpRight;
    } else if (symbol == QLatin1String("minus.circle.fill") || symbol == QLatin1String("minus.circle")) {
        filled = symbol.endsWith(QLatin1String(".fill"));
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

// Names a desktop theme may use for a symbol where its own set lacks the name above (Adwaita ships
// most actions only in their symbolic form). The table above stays the name of our own set.
const QHash<QString, QStringList>& desktopThemeAlternates()
{
    static const QHash<QString, QStringList> table = {
        {QStringLiteral("eye"), {QStringLiteral("view-reveal")}},
        {QStringLiteral("eye.slash"), {QStringLiteral("view-conceal")}},
        {QStringLiteral("doc.text"), {QStringLiteral("text-x-generic")}},
        {QStringLiteral("doc"), {QStringLiteral("text-x-generic")}},
        {QStringLiteral("doc.fill"), {QStringLiteral("text-x-generic")}},
        {QStringLiteral("calendar"), {QStringLiteral("x-office-calendar")}},
        {QStringLiteral("gearshape"), {QStringLiteral("emblem-system")}},
        {QStringLiteral("gear"), {QStringLiteral("emblem-system")}},
        {QStringLiteral("link"), {QStringLiteral("insert-link")}},
        {QStringLiteral("heart"), {QStringLiteral("emblem-favorite")}},
        {QStringLiteral("heart.fill"), {QStringLiteral("emblem-favorite")}},
        {QStringLiteral("star.fill"), {QStringLiteral("starred")}},
        {QStringLiteral("exclamationmark.triangle.fill"), {QStringLiteral("dialog-warning")}},
        {QStringLiteral("person.crop.circle"), {QStringLiteral("avatar-default")}},
        {QStringLiteral("person.fill"), {QStringLiteral("avatar-default")}},
        {QStringLiteral("person.3.fill"), {QStringLiteral("system-users")}},
        {QStringLiteral("xmark.circle.fill"), {QStringLiteral("window-close")}},
        {QStringLiteral("arrow.down.circle"), {QStringLiteral("folder-download")}},
        {QStringLiteral("arrow.down.circle.fill"), {QStringLiteral("folder-download")}},
        {QStringLiteral("message.fill"), {QStringLiteral("mail-unread")}},
        {QStringLiteral("bubble.left.and.bubble.right.fill"), {QStringLiteral("mail-unread")}},
        {QStringLiteral("cup.and.saucer.fill"), {QStringLiteral("emoji-food")}},
        {QStringLiteral("figure.run"), {QStringLiteral("user-available")}},
        {QStringLiteral("memorychip"), {QStringLiteral("media-flash")}},
        {QStringLiteral("menubar.dock.rectangle"), {QStringLiteral("user-desktop")}},
        {QStringLiteral("tablecells"), {QStringLiteral("x-office-spreadsheet")}},
        {QStringLiteral("vault"), {QStringLiteral("system-lock-screen")}},
        {QStringLiteral("briefcase.fill"), {QStringLiteral("x-office-document")}},
    };
    return table;
}

// True when a rendering holds any visible pixel.
bool drawsSomething(const QImage& rendering)
{
    const QImage image = rendering.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) > 64)
                return true;
        }
    }
    return false;
}

// True when the icon draws anything at all: a theme can name an icon whose file does not render
// (a missing image plug-in, an empty or broken file).
bool symbolIconDrawsSomething(const QIcon& icon)
{
    return !icon.isNull() && drawsSomething(icon.pixmap(QSize(32, 32)).toImage());
}

// The folder of our own icon set (breeze) on the theme search paths, empty when it is not installed.
QString ownIconSetRoot(const QStringList& searchPaths)
{
    for (const QString& path : searchPaths) {
        const QString root = path + QStringLiteral("/breeze");
        if (QFileInfo(root + QStringLiteral("/index.theme")).isFile())
            return root;
    }
    return {};
}

struct OwnSetFolder {
    QString path;
    int size = 0;
};

// The icon folders our set's index names, with their nominal sizes; read once per set of search paths,
// on whichever thread asks first.
QList<OwnSetFolder> ownIconSetFolders(const QStringList& searchPaths)
{
    static QMutex mutex;
    static QHash<QString, QList<OwnSetFolder>> known;
    const QString key = searchPaths.join(u'\n');
    QMutexLocker lock(&mutex);
    if (const auto found = known.constFind(key); found != known.cend())
        return *found;
    const QList<OwnSetFolder> folders = [&searchPaths] {
        QList<OwnSetFolder> result;
        const QString root = ownIconSetRoot(searchPaths);
        if (root.isEmpty())
            return result;
        QFile index(root + QStringLiteral("/index.theme"));
        if (index.size() > 1024 * 1024 || !index.open(QIODevice::ReadOnly))
            return result;
        QHash<QString, int> sizes;
        QStringList listed;
        QString section;
        for (const QByteArray& raw : index.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(u'[') && line.endsWith(u']')) {
                section = line.mid(1, line.size() - 2);
                continue;
            }
            const qsizetype equals = line.indexOf(u'=');
            if (equals < 0)
                continue;
            const QString key = line.left(equals).trimmed();
            const QString value = line.mid(equals + 1).trimmed();
            if (section == QLatin1String("Icon Theme") && key == QLatin1String("Directories"))
                listed = value.split(u',', Qt::SkipEmptyParts);
            else if (key == QLatin1String("Size"))
                sizes.insert(section, value.toInt());
        }
        for (const QString& folder : std::as_const(listed))
            result.append({root + u'/' + folder.trimmed(), sizes.value(folder.trimmed())});
        return result;
    }();
    known.insert(key, folders);
    return folders;
}

// The file of that name in our own set, whatever theme the desktop uses: its largest drawing.
QString ownIconSetFile(const QString& name, const QStringList& searchPaths)
{
    QString best;
    int bestSize = -1;
    for (const OwnSetFolder& folder : ownIconSetFolders(searchPaths)) {
        for (const char* suffix : {".svg", ".png"}) {
            const QString file = folder.path + u'/' + name + QLatin1String(suffix);
            if (folder.size > bestSize && QFileInfo(file).isFile()) {
                best = file;
                bestSize = folder.size;
            }
        }
    }
    return best;
}

QIcon ownIconSetIcon(const QString& name)
{
    ensureThemeFallback();
    const QString file = ownIconSetFile(name, QIcon::themeSearchPaths());
    return file.isEmpty() ? QIcon() : QIcon(file);
}

// Whether a rendering can be tinted to one colour without losing its shape. A symbol keeps its
// shape in its outline alone (one colour, or line art in two); a full-colour picture draws its parts
// with shades inside a filled body (a camera's lens, a page's fold, the "?" on a disc), which a tint
// fills into one blob. Neighbouring opaque pixels of clearly different brightness are what a tint
// would erase: past a few per hundred opaque pixels the picture is no glyph.
bool isGlyph(const QImage& rendering)
{
    const QImage image = rendering.convertToFormat(QImage::Format_ARGB32);
    const auto luminance = [](QRgb p) { return (qRed(p) * 299 + qGreen(p) * 587 + qBlue(p) * 114) / 1000; };
    constexpr int kOpaque = 200;
    constexpr int kContrast = 40;
    qint64 opaque = 0;
    qint64 inner = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const auto* below =
            y + 1 < image.height() ? reinterpret_cast<const QRgb*>(image.constScanLine(y + 1)) : nullptr;
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) < kOpaque)
                continue;
            ++opaque;
            const int here = luminance(line[x]);
            if (x + 1 < image.width() && qAlpha(line[x + 1]) >= kOpaque
                && std::abs(here - luminance(line[x + 1])) > kContrast)
                ++inner;
            if (below && qAlpha(below[x]) >= kOpaque && std::abs(here - luminance(below[x])) > kContrast)
                ++inner;
        }
    }
    return opaque == 0 || inner * 100 <= opaque * 4;
}

// The icons that may stand for the symbol, best first: the desktop theme's symbolic forms (drawn to be
// tinted), then its other names, then our own set's. Only icons that draw something are listed.
// Resolved once per theme and symbol.
QList<QIcon> symbolCandidates(const QString& symbol)
{
    const QString name = symbolTable().value(symbol);
    if (name.isEmpty())
        return {};
    ensureThemeFallback();
    static QMutex mutex;
    static QHash<QString, QList<QIcon>> cache;
    const QString key = QIcon::themeName() + u'\n' + symbol;
    QMutexLocker lock(&mutex);
    if (const auto found = cache.constFind(key); found != cache.cend())
        return *found;
    const QStringList names = QStringList{name} + desktopThemeAlternates().value(symbol);
    QStringList candidates;
    for (const QString& each : names)
        candidates << each + QStringLiteral("-symbolic");
    candidates << names;
    QList<QIcon> result;
    // The list ends at the first icon that is a glyph at a middle size: the ones after it are not
    // needed, and each costs an index look-up and a rendering.
    const auto take = [&result](const QIcon& icon) {
        if (!symbolIconDrawsSomething(icon))
            return false;
        result << icon;
        return isGlyph(icon.pixmap(QSize(32, 32)).toImage());
    };
    bool done = false;
    for (const QString& candidate : std::as_const(candidates)) {
        if (QIcon::hasThemeIcon(candidate) && take(QIcon::fromTheme(candidate))) {
            done = true;
            break;
        }
    }
    if (!done)
        take(ownIconSetIcon(name));
    cache.insert(key, result);
    return result;
}

// The candidate's drawing at `physical` pixels when it is a glyph there; else its drawing at a smaller
// size it has that is a glyph (themes draw small sizes as line art and large ones in colour), scaled
// up. Null when no size of it is a glyph.
QPixmap glyphPixmap(const QIcon& icon, int physical)
{
    const QPixmap exact = icon.pixmap(QSize(physical, physical));
    if (!exact.isNull() && isGlyph(exact.toImage()))
        return exact;
    QList<QSize> sizes = icon.availableSizes();
    std::sort(sizes.begin(), sizes.end(), [](QSize a, QSize b) { return a.width() > b.width(); });
    for (const QSize size : std::as_const(sizes)) {
        if (size.width() >= exact.width() || size.width() < 8)
            continue;
        const QPixmap smaller = icon.pixmap(size);
        if (!smaller.isNull() && isGlyph(smaller.toImage()))
            return smaller;
    }
    return {};
}

bool isDrawnSymbol(const QString& symbol)
{
    return drawnFigureNames().contains(symbol) || drawnMarkNames().contains(symbol);
}

// `source` fitted into a transparent square of `physical` device pixels.
QPixmap fittedPixmap(const QPixmap& source, int physical)
{
    QPixmap result(physical, physical);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize fitted = source.size().scaled(physical, physical, Qt::KeepAspectRatio);
    const QRect target(QPoint((physical - fitted.width()) / 2, (physical - fitted.height()) / 2), fitted);
    painter.drawPixmap(target, source);
    painter.end();
    return result;
}

struct UntintedSymbol {
    QPixmap pixmap;
    // False for a full-colour picture that stands in where no glyph exists: drawn as it is, never
    // tinted into a silhouette.
    bool tintable = true;
};

// The symbol in a square of `physical` device pixels, before any tint: the first candidate that is a
// glyph at that size, else the first candidate in its own colours, else the neutral glyph.
UntintedSymbol untintedSymbol(const QString& symbol, int physical)
{
    if (std::optional<QIcon> drawn = drawnSymbolIcon(symbol))
        return {fittedPixmap(drawn->pixmap(QSize(physical, physical)), physical), true};
    const QList<QIcon> candidates = symbolCandidates(symbol);
    for (const QIcon& candidate : candidates) {
        if (const QPixmap glyph = glyphPixmap(candidate, physical); !glyph.isNull())
            return {fittedPixmap(glyph, physical), true};
    }
    if (!candidates.isEmpty())
        return {fittedPixmap(candidates.first().pixmap(QSize(physical, physical)), physical), false};
    return {fittedPixmap(neutralSymbolIcon().pixmap(QSize(physical, physical)), physical), true};
}

// The neutral glyph's drawing, made on any thread.
QImage neutralSymbolImage()
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 6));
    painter.drawRoundedRect(QRectF(10, 10, 44, 44), 10, 10);
    painter.end();
    return image;
}

// The largest file a symbol is drawn from. The theme's symbols are a few kilobytes; a file of
// megabytes where one is expected is no symbol, and drawing it would hold a worker for seconds.
constexpr qint64 kMaxSymbolFileBytes = 1024 * 1024;

bool isScalableFile(const QString& file)
{
    return file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)
           || file.endsWith(QLatin1String(".svgz"), Qt::CaseInsensitive);
}

// The pixels the toolkit's icon draws for a `side` asked of it: it knows no screen, so it draws at the
// toolkit's own ratio.
int toolkitPixels(int side, qreal toolkitRatio)
{
    return toolkitRatio > 1.0 ? qMax(1, qRound(side * toolkitRatio)) : side;
}

// What the toolkit's icon of the file at `path` draws when asked for `side` pixels, read here instead
// so any thread can: a drawing fitted into them, a bitmap only ever shrunk. Null for a file that is no
// regular file, is too large, or does not draw.
QImage fileIconImage(const QString& path, int side, qreal toolkitRatio)
{
    if (path.isEmpty() || (!path.startsWith(u':') && !checkRegularFile(path, kMaxSymbolFileBytes)))
        return {};
    const int asked = toolkitPixels(side, toolkitRatio);
    if (isScalableFile(path)) {
        // The renderer the toolkit's icon engine draws with, as it draws: fitted, on a clear picture.
        // (The toolkit's image reader would load an image plug-in the program otherwise never needs.)
        QSvgRenderer renderer(path);
        QSize fitted = renderer.isValid() ? renderer.defaultSize() : QSize();
        if (!fitted.isNull())
            fitted.scale(asked, asked, Qt::KeepAspectRatio);
        if (fitted.isEmpty())
            return {};
        QImage image(fitted, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        renderer.render(&painter);
        painter.end();
        return image;
    }
    QImageReader reader(path);
    const QSize natural = reader.size();
    if (natural.isValid() && qint64(natural.width()) * natural.height() > 4096LL * 4096)
        return {};
    QImage image = reader.read();
    if (image.width() > asked || image.height() > asked)
        image = image.scaled(asked, asked, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// `source` fitted into a transparent square of `physical` device pixels, as fittedPixmap does.
QImage fittedImage(const QImage& source, int physical)
{
    QImage result(physical, physical, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    if (source.isNull())
        return result;
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSize fitted = source.size().scaled(physical, physical, Qt::KeepAspectRatio);
    const QRect target(QPoint((physical - fitted.width()) / 2, (physical - fitted.height()) / 2), fitted);
    painter.drawImage(target, source);
    painter.end();
    return result;
}

// A candidate of symbolCandidates, found from files: a theme name looked up anew for each size (the
// theme draws each size apart), or one file of our own set.
struct CandidateFile {
    QString themeName;
    QString file;

    QImage image(int side, const SymbolDrawingContext& context) const
    {
        if (themeName.isEmpty())
            return fileIconImage(file, side, context.toolkitRatio);
        const int scale = context.toolkitRatio > 1.0 ? qCeil(context.toolkitRatio) : 1;
        const int asked = qMax(1, qRound(qreal(toolkitPixels(side, context.toolkitRatio)) / scale));
        return fileIconImage(toolkitThemeIconFile(themeName, context.themes, asked, scale), side, context.toolkitRatio);
    }
};

// glyphPixmap from files: the candidate at `physical` when it is a glyph there, else its largest
// smaller design at which it is one.
QImage glyphImage(const CandidateFile& candidate, int physical, const SymbolDrawingContext& context)
{
    const QImage exact = candidate.image(physical, context);
    if (!exact.isNull() && isGlyph(exact))
        return exact;
    if (candidate.themeName.isEmpty())
        return {};
    QList<int> sizes = themeIconDesignSizes(candidate.themeName, context.themes);
    std::sort(sizes.begin(), sizes.end(), std::greater<>());
    for (const int size : std::as_const(sizes)) {
        if (size >= exact.width() || size < 8)
            continue;
        const QImage smaller = candidate.image(size, context);
        if (!smaller.isNull() && isGlyph(smaller))
            return smaller;
    }
    return {};
}

} // namespace

SymbolDrawingContext currentSymbolDrawingContext()
{
    SymbolDrawingContext context;
    context.themes = currentIconThemes();
    context.toolkitRatio = qApp ? qApp->devicePixelRatio() : 1.0;
    return context;
}

bool isProgramDrawnSymbol(const QString& symbol)
{
    return isDrawnSymbol(symbol);
}

SymbolSource symbolSourceFromFiles(const QString& symbol, int pixelSize, const SymbolDrawingContext& context)
{
    const int physical = qMax(1, pixelSize);
    if (isDrawnSymbol(symbol))
        return {};
    QList<CandidateFile> candidates;
    if (const QString name = symbolTable().value(symbol); !name.isEmpty()) {
        const QStringList names = QStringList{name} + desktopThemeAlternates().value(symbol);
        QStringList themeNames;
        for (const QString& each : names)
            themeNames << each + QStringLiteral("-symbolic");
        themeNames << names;
        // As symbolCandidates: the list ends at the first that is a glyph at a middle size.
        const auto take = [&candidates, &context](const CandidateFile& candidate) {
            const QImage middle = candidate.image(32, context);
            if (middle.isNull() || !drawsSomething(middle))
                return false;
            candidates << candidate;
            return isGlyph(middle);
        };
        bool done = false;
        for (const QString& each : std::as_const(themeNames)) {
            if (workersStopping())
                return {};
            if (!themeIconFile({each}, context.themes, 32).isEmpty() && take({each, {}})) {
                done = true;
                break;
            }
        }
        if (!done) {
            if (const QString own = ownIconSetFile(name, context.themes.searchPaths); !own.isEmpty())
                take({{}, own});
        }
    }
    for (const CandidateFile& candidate : std::as_const(candidates)) {
        if (const QImage glyph = glyphImage(candidate, physical, context); !glyph.isNull())
            return {fittedImage(glyph, physical), true};
    }
    if (!candidates.isEmpty())
        return {fittedImage(candidates.first().image(physical, context), physical), false};
    QImage neutral = neutralSymbolImage();
    if (const int asked = toolkitPixels(physical, context.toolkitRatio); neutral.width() > asked)
        neutral = neutral.scaled(asked, asked, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return {fittedImage(neutral, physical), true};
}

QImage resourcePictureImage(const QString& path, int pixelSize, qreal toolkitRatio)
{
    return fileIconImage(path, qMax(1, pixelSize), toolkitRatio);
}

QStringList knownSymbolNames()
{
    QStringList names = symbolTable().keys() + drawnFigureNames() + drawnMarkNames();
    names.removeDuplicates();
    names.sort();
    return names;
}

QString themeIconNameForSymbol(const QString& symbol)
{
    return symbolTable().value(symbol);
}

bool hasSymbol(const QString& symbol)
{
    if (drawnSymbolIcon(symbol))
        return true;
    return !symbolCandidates(symbol).isEmpty();
}

IconThemes currentIconThemes()
{
    ensureThemeFallback();
    IconThemes themes;
    themes.theme = QIcon::themeName();
    themes.fallbackTheme = QIcon::fallbackThemeName();
    themes.searchPaths = QIcon::themeSearchPaths();
    themes.pictureFolders = QIcon::fallbackSearchPaths();
    for (const QString& data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        const QString pixmaps = data + QStringLiteral("/pixmaps");
        if (!themes.pictureFolders.contains(pixmaps))
            themes.pictureFolders.append(pixmaps);
    }
    return themes;
}

QIcon themeIcon(const QString& name)
{
    ensureThemeFallback();
    return wholeDesignIcon(QIcon::fromTheme(name));
}

QIcon neutralSymbolIcon()
{
    return QIcon(QPixmap::fromImage(neutralSymbolImage()));
}

QIcon symbolIcon(const QString& symbol)
{
    if (std::optional<QIcon> drawn = drawnSymbolIcon(symbol))
        return *drawn;
    const QList<QIcon> candidates = symbolCandidates(symbol);
    for (const QIcon& candidate : candidates) {
        if (!glyphPixmap(candidate, 32).isNull())
            return candidate;
    }
    return candidates.isEmpty() ? neutralSymbolIcon() : candidates.first();
}

QString symbolPixmapCacheKey(const QString& symbol, int physical, const QColor& color, qreal devicePixelRatio)
{
    return QStringLiteral("tessarine.symbol|%1|%2|%3|%4|%5|%6")
        .arg(symbol)
        .arg(physical)
        .arg(color.isValid() ? color.rgba() : 0xff000000u, 0, 16)
        .arg(devicePixelRatio)
        .arg(QIcon::themeName(), QIcon::fallbackThemeName());
}

QPixmap symbolPixmap(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio)
{
    size = qMax(1, size);
    const int physical = qMax(1, qRound(size * devicePixelRatio));
    // Items repaint their symbols at every tick of what they show; drawing or rasterising the icon
    // each time cost more than the rest of the paint.
    const QString key = symbolPixmapCacheKey(symbol, physical, color, devicePixelRatio);
    if (QPixmap cached; QPixmapCache::find(key, &cached))
        return cached;
    QPixmap result;
    // Symbols we draw ourselves cost next to nothing; the theme's cost an index read and an SVG parse,
    // which a start spares by taking what the last start drew.
    const bool fromTheme = !isDrawnSymbol(symbol);
    QString theme;
    QString fallbackTheme;
    if (fromTheme) {
        ensureThemeFallback();
        theme = QIcon::themeName();
        fallbackTheme = QIcon::fallbackThemeName();
        if (const std::optional<QImage> mask = StartSymbols::preparedMask(theme, fallbackTheme, symbol, physical)) {
            result = QPixmap::fromImage(mask->convertToFormat(QImage::Format_ARGB32_Premultiplied));
            StartSymbols::noteRendering(symbol, physical, {}, theme, fallbackTheme);
        }
    }
    bool tintable = true;
    if (result.isNull()) {
        UntintedSymbol untinted = untintedSymbol(symbol, physical);
        result = std::move(untinted.pixmap);
        tintable = untinted.tintable;
        // A picture in its own colours is no mask to keep.
        if (fromTheme && tintable && StartSymbols::isRecording())
            StartSymbols::noteRendering(symbol, physical, result.toImage().convertToFormat(QImage::Format_Alpha8),
                                        theme, fallbackTheme);
    }
    if (tintable) {
        QPainter painter(&result);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(result.rect(), color.isValid() ? color : QColor(Qt::black));
        painter.end();
    }
    result.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, result);
    return result;
}

QImage symbolMask(const QString& symbol, int pixelSize)
{
    const SymbolSource source = symbolSource(symbol, pixelSize);
    return source.tinted ? source.image.convertToFormat(QImage::Format_Alpha8) : QImage();
}

SymbolSource symbolSource(const QString& symbol, int pixelSize)
{
    const UntintedSymbol untinted = untintedSymbol(symbol, qMax(1, pixelSize));
    return {untinted.pixmap.toImage(), untinted.tintable};
}

} // namespace tessarine::platform
