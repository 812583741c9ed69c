/*
 * Draws symbols and pictures in the background and hands them out as pixmaps once they are ready.
 * A request first looks for a finished drawing; if there is none, it marks the key as running,
 * starts a worker and returns empty-handed. The finished image lands in m_drawings and queues one
 * announcement, which repaints the waiting widgets and retries the waiting requests. Widgets that
 * paint themselves come in through paintedSymbol, while labels, buttons and actions use
 * showSymbol, which shows a placeholder until the drawing arrives. SymbolInk sits on top and
 * repeats a request when a widget's palette changes.
 */
#include "platform/symbols/SymbolRenderings.h"

#include "platform/symbols/StartSymbols.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/work/WorkerPool.h"

#include <QAbstractButton>
#include <QAction>
#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmapCache>
#include <QWidget>

namespace tessarine::platform {

namespace {

// A drawing from the icon themes is kept per name, size and the themes it was drawn from: a switch of
// theme draws afresh.
QString themeDrawingKey(const QString& kind, const QString& name, int physical, const SymbolDrawingContext& context)
{
    // The colour is not part of the key, so one drawing serves every tint. The toolkit ratio is,
    // because the drawing depends on it: "hourglass" at 32 pixels, ratio 1, themes A and B gives
    // "symbol|hourglass|32|1|A|B".
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(kind, name)
        .arg(physical)
        .arg(context.toolkitRatio)
        .arg(context.themes.theme, context.themes.fallbackTheme);
}

} // namespace

SymbolRenderings& SymbolRenderings::shared()
{
    // Made on the first call with the application object as parent, so that object should exist by
    // then.
    static auto* renderings = new SymbolRenderings(QCoreApplication::instance());
    return *renderings;
}

SymbolRenderings::SymbolRenderings(QObject* parent) : QObject(parent)
{
}

// A null pixmap means either "still being drawn" or "finished, but nothing could be drawn"; the
// caller cannot tell the two apart.
QPixmap SymbolRenderings::symbol(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio)
{
    size = qMax(1, size);
    // Drawings are made in device pixels: size 16 at ratio 1.5 asks for 24. Both clamps keep a
    // zero or negative size at one pixel.
    const int physical = qMax(1, qRound(size * devicePixelRatio));
    // Drawn already (here or by symbolPixmap), drawn by the program itself, or kept from the last
    // start: symbolPixmap returns it at once.
    const QString tintedKey = symbolPixmapCacheKey(symbol, physical, color, devicePixelRatio);
    if (QPixmap cached; QPixmapCache::find(tintedKey, &cached))
        return cached;
    if (isProgramDrawnSymbol(symbol)
        || StartSymbols::preparedMask(QIcon::themeName(), QIcon::fallbackThemeName(), symbol, physical))
        return symbolPixmap(symbol, size, color, devicePixelRatio);

    // Read here and copied into the job, because the toolkit's settings may only be asked on the
    // GUI thread.
    const SymbolDrawingContext context = currentSymbolDrawingContext();
    const QString key = themeDrawingKey(QStringLiteral("symbol"), symbol, physical, context);
    const auto found = m_drawings.constFind(key);
    if (found == m_drawings.cend()) {
        // The empty entry marks the drawing as running, so a second request for the same key
        // before it finishes starts no second job.
        m_drawings.insert(key, {});
        ++m_running;
        runInBackground(
            this, [symbol, physical, context] { return symbolSourceFromFiles(symbol, physical, context); },
            [this, key](SymbolSource source) { finish(key, std::move(source.image), source.tinted); });
        return {};
    }
    // A failed drawing stays as a ready entry with a null image, so it is not tried again while
    // that entry is kept.
    if (!found->ready || found->image.isNull())
        return {};
    // A copy: a pixmap made of the drawing itself takes its cache key, and every tint of it would share
    // the one key, under which an icon keeps its scaled pixmaps (a white symbol shown as the black one).
    QPixmap result = QPixmap::fromImage(found->tinted ? found->image.copy() : found->image);
    if (found->tinted) {
        // The mask is noted before the tint goes on, and only its alpha is kept, so it can serve
        // any colour later.
        if (StartSymbols::isRecording())
            StartSymbols::noteRendering(symbol, physical, found->image.convertToFormat(QImage::Format_Alpha8),
                                        context.themes.theme, context.themes.fallbackTheme);
        QPainter painter(&result);
        // SourceIn keeps the drawing's alpha and replaces its colour: a half-transparent edge
        // pixel becomes the tint at half opacity. An invalid colour tints black.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(result.rect(), color.isValid() ? color : QColor(Qt::black));
        painter.end();
    }
    result.setDevicePixelRatio(devicePixelRatio);
    // Stored under the key symbolPixmap uses too, so the next request for this colour returns at
    // the top without tinting again.
    QPixmapCache::insert(tintedKey, result);
    return result;
}

// Unlike symbol(), this tells the outcomes apart: nullopt while the drawing is running, a null
// pixmap when the file does not draw, otherwise the picture in its own colours.
std::optional<QPixmap> SymbolRenderings::picture(const QString& path, int size, qreal devicePixelRatio)
{
    const int physical = qMax(1, qRound(qMax(1, size) * devicePixelRatio));
    const qreal toolkitRatio = qApp ? qApp->devicePixelRatio() : 1.0;
    const QString key = QStringLiteral("picture|%1|%2|%3").arg(path).arg(physical).arg(toolkitRatio);
    return drawnPicture(key, devicePixelRatio,
                        [path, physical, toolkitRatio] { return resourcePictureImage(path, physical, toolkitRatio); });
}

// The key must name everything that `draw` depends on: when an entry already exists, `draw` is
// dropped unused and the kept image is returned.
std::optional<QPixmap> SymbolRenderings::drawnPicture(const QString& key, qreal devicePixelRatio,
                                                      std::function<QImage()> draw)
{
    const auto found = m_drawings.constFind(key);
    if (found == m_drawings.cend()) {
        m_drawings.insert(key, {});
        ++m_running;
        runInBackground(this, std::move(draw), [this, key](QImage image) { finish(key, std::move(image), false); });
        return std::nullopt;
    }
    if (!found->ready)
        return std::nullopt;
    if (found->image.isNull())
        return QPixmap();
    QPixmap result = QPixmap::fromImage(found->image);
    result.setDevicePixelRatio(devicePixelRatio);
    return result;
}

void SymbolRenderings::updateWhenDrawn(QWidget* widget)
{
    // The raw pointer serves only as the key, so repeated paints register a widget once; the
    // QPointer value tells announce whether it still lives.
    if (widget)
        m_waiting.insert(widget, widget);
}

// Each pair of target and slot holds at most one open request, so a target showing several
// pictures needs a different slot for each.
void SymbolRenderings::showWhenDrawn(QObject* target, std::function<std::optional<QPixmap>()> draw,
                                     const QPixmap& placeholder, std::function<void(const QPixmap&)> show,
                                     quintptr slot)
{
    if (!target)
        return;
    const std::pair<QObject*, quintptr> key{target, slot};
    // An older request for the same place goes first, or its late drawing would replace the newer
    // picture.
    m_shown.remove(key);
    if (std::optional<QPixmap> drawn = draw()) {
        show(*drawn);
        return;
    }
    show(placeholder);
    m_shown.insert(key, {target, std::move(draw), std::move(show)});
}

void SymbolRenderings::finish(const QString& key, QImage image, bool tinted)
{
    // Past the bound the drawings go whole: what is still shown is drawn again on its next paint.
    if (m_drawings.size() > kKeptDrawings) {
        // Entries still running stay, since they are what keeps the same drawing from being
        // started twice.
        for (auto it = m_drawings.begin(); it != m_drawings.end();)
            it = it->ready ? m_drawings.erase(it) : std::next(it);
    }
    m_drawings.insert(key, {true, std::move(image), tinted});
    // A window of symbols finishes within a few milliseconds: every waiting view is repainted and every
    // waiting label tried again once for all of them, not once per drawing. Counted as running until
    // then, so whoever waits for the drawings sees them shown.
    scheduleAnnouncement();
    --m_running;
}

void SymbolRenderings::tryWaitingAgain()
{
    // With nobody waiting, nothing is queued and drawn() is not emitted.
    if (!m_waiting.isEmpty() || !m_shown.isEmpty())
        scheduleAnnouncement();
}

void SymbolRenderings::scheduleAnnouncement()
{
    if (m_announcing)
        return;
    m_announcing = true;
    // Queued, so it runs from the event loop after finish has returned, and drawings finishing
    // before then share it.
    QMetaObject::invokeMethod(this, &SymbolRenderings::announce, Qt::QueuedConnection);
}

void SymbolRenderings::announce()
{
    // Cleared before any callback runs, so a drawing that finishes from here on can queue the next
    // announcement.
    m_announcing = false;
    // The set is emptied by the swap; a widget whose symbol is still missing registers itself
    // again when it repaints.
    const QHash<QWidget*, QPointer<QWidget>> waiting = std::exchange(m_waiting, {});
    for (const QPointer<QWidget>& widget : waiting) {
        if (widget)
            widget->update();
    }
    // A show may ask again for its own or another target: what it asks lands in m_shown afresh and is
    // not overwritten by the older request still waiting here.
    QHash<std::pair<QObject*, quintptr>, Shown> shown = std::exchange(m_shown, {});
    for (auto it = shown.begin(); it != shown.end(); ++it) {
        // Skips targets destroyed meanwhile and places for which an earlier show in this loop has
        // already made a newer request.
        if (!it->target || m_shown.contains(it.key()))
            continue;
        if (std::optional<QPixmap> drawn = it->draw())
            it->show(*drawn);
        else
            m_shown.insert(it.key(), std::move(*it));
    }
    emit drawn();
}

QPixmap symbolPlaceholder(int size, qreal devicePixelRatio)
{
    // The same rounding as for the real symbol, so the layout does not shift when the drawing
    // replaces the placeholder.
    const int physical = qMax(1, qRound(qMax(1, size) * devicePixelRatio));
    const QString key = QStringLiteral("symbol-placeholder|%1|%2").arg(physical).arg(devicePixelRatio);
    QPixmap placeholder;
    if (QPixmapCache::find(key, &placeholder))
        return placeholder;
    placeholder = QPixmap(physical, physical);
    // A new pixmap's contents are undefined until filled.
    placeholder.fill(Qt::transparent);
    placeholder.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, placeholder);
    return placeholder;
}

QPixmap paintedSymbol(QWidget* view, const QString& symbol, int size, const QColor& color, qreal devicePixelRatio)
{
    SymbolRenderings& renderings = SymbolRenderings::shared();
    QPixmap drawn = renderings.symbol(symbol, size, color, devicePixelRatio);
    if (!drawn.isNull())
        return drawn;
    renderings.updateWhenDrawn(view);
    return symbolPlaceholder(size, devicePixelRatio);
}

QPixmap paintedSymbol(QPainter& painter, const QString& symbol, int size, const QColor& color)
{
    QPaintDevice* device = painter.device();
    const qreal ratio = device ? device->devicePixelRatioF() : 1.0;
    // The device type is checked before the cast. A painter on something other than a widget has
    // no view to repaint, so it gets the placeholder and no later update.
    QWidget* view = device && device->devType() == QInternal::Widget ? static_cast<QWidget*>(device) : nullptr;
    return paintedSymbol(view, symbol, size, color, ratio);
}

void showSymbol(QObject* target, const QString& symbol, int size, const QColor& color, qreal devicePixelRatio,
                std::function<void(const QPixmap&)> show, quintptr slot)
{
    SymbolRenderings& renderings = SymbolRenderings::shared();
    // A null pixmap becomes nullopt, so a symbol that cannot be drawn keeps its placeholder and
    // its request is retried at each announcement.
    renderings.showWhenDrawn(
        target,
        [&renderings, symbol, size, color, devicePixelRatio]() -> std::optional<QPixmap> {
            QPixmap drawn = renderings.symbol(symbol, size, color, devicePixelRatio);
            if (drawn.isNull())
                return std::nullopt;
            return drawn;
        },
        symbolPlaceholder(size, devicePixelRatio), std::move(show), slot);
}

void setSymbolPixmap(QLabel* label, const QString& symbol, int size, const QColor& color, qreal devicePixelRatio)
{
    // The lambda holds the label as a raw pointer; this works because the label is also the
    // target, and announce does not call show for a target that is gone.
    showSymbol(label, symbol, size, color, devicePixelRatio,
               [label](const QPixmap& pixmap) { label->setPixmap(pixmap); });
}

void setSymbolIcon(QAbstractButton* button, const QString& symbol, int size, const QColor& color,
                   qreal devicePixelRatio)
{
    showSymbol(button, symbol, size, color, devicePixelRatio,
               [button](const QPixmap& pixmap) { button->setIcon(QIcon(pixmap)); });
}

void setSymbolIcon(QAction* action, const QString& symbol, int size, const QColor& color, qreal devicePixelRatio)
{
    showSymbol(action, symbol, size, color, devicePixelRatio,
               [action](const QPixmap& pixmap) { action->setIcon(QIcon(pixmap)); });
}

namespace {

// Draws a widget's symbol in one colour of its palette, and again in the new colour when the palette
// changes. One per widget, a child of it, found by name: a newer symbol replaces the older.
class SymbolInk : public QObject {
public:
    using Show = void (*)(QWidget*, const QString&, int, const QColor&, qreal);

    static void attach(QWidget* widget, const QString& symbol, int size, QPalette::ColorRole role, Show show)
    {
        // SymbolInk has no Q_OBJECT, so it is looked up as a plain QObject by name. The cast
        // relies on no other direct child bearing that name.
        auto* ink = static_cast<SymbolInk*>(
            widget->findChild<QObject*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly));
        if (!ink)
            ink = new SymbolInk(widget);
        ink->m_symbol = symbol;
        ink->m_size = size;
        ink->m_role = role;
        ink->m_show = show;
        ink->draw();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning false lets the widget handle the event itself as well.
        if (watched == parent() && event->type() == QEvent::PaletteChange)
            draw();
        return false;
    }

private:
    static constexpr const char* kName = "tessarine.symbolInk";

    explicit SymbolInk(QWidget* widget) : QObject(widget)
    {
        setObjectName(QString::fromLatin1(kName));
        widget->installEventFilter(this);
    }

    void draw()
    {
        // The constructor accepts only a QWidget as parent, which makes this cast valid. Colour
        // and ratio are read afresh on each draw.
        auto* widget = static_cast<QWidget*>(parent());
        m_show(widget, m_symbol, m_size, widget->palette().color(m_role), widget->devicePixelRatioF());
    }

    QString m_symbol;
    int m_size = 0;
    QPalette::ColorRole m_role = QPalette::WindowText;
    Show m_show = nullptr;
};

} // namespace

void setSymbolIcon(QAbstractButton* button, const QString& symbol, int size, QPalette::ColorRole role)
{
    // Show is a plain function pointer, so the lambda captures nothing and gets the widget back as
    // an argument. Its cast undoes the conversion made by this call, and passing a QColor and a
    // ratio selects the overload that draws rather than this one.
    SymbolInk::attach(button, symbol, size, role,
                      [](QWidget* widget, const QString& s, int side, const QColor& color, qreal ratio) {
                          setSymbolIcon(static_cast<QAbstractButton*>(widget), s, side, color, ratio);
                      });
}

void setSymbolPixmap(QLabel* label, const QString& symbol, int size, QPalette::ColorRole role)
{
    SymbolInk::attach(label, symbol, size, role,
                      [](QWidget* widget, const QString& s, int side, const QColor& color, qreal ratio) {
                          setSymbolPixmap(static_cast<QLabel*>(widget), s, side, color, ratio);
                      });
}

} // namespace tessarine::platform

#include "moc_SymbolRenderings.cpp"
