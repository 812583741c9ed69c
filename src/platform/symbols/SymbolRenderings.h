#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QAbstractButton;
class QAction;
class QLabel;
class QPainter;
class QWidget;

namespace tessarine::platform {

// Symbols and compiled-in pictures drawn on the program's workers for views that paint them. The first
// drawing of a theme symbol reads the theme's index and parses its SVG, tens of milliseconds for a
// window of them; here the GUI thread only looks up what is drawn. A view paints nothing where a
// picture is still being drawn and asks to be redrawn when it arrives.
//
// A drawing is kept untinted per symbol, pixel size and toolkit settings; each colour of it is tinted
// on demand and shared with symbolPixmap through the pixmap cache, so both draw the same pixels.
class SymbolRenderings : public QObject {
    Q_OBJECT
public:
    // Untinted drawings kept before the oldest are dropped (a few kilobytes each).
    static constexpr qsizetype kKeptDrawings = 2048;

    static SymbolRenderings& shared();
    explicit SymbolRenderings(QObject* parent = nullptr);

    // What symbolPixmap returns for these arguments when it is ready (a symbol the program draws
    // itself always is); else a null pixmap, and the drawing is started on a worker. GUI thread.
    QPixmap symbol(const QString& symbol, int size, const QColor& color, qreal devicePixelRatio);
    // The compiled-in picture at `path` (":/assets/x.svg"), as an icon made of it draws at `size`
    // (never tinted), when ready (a null pixmap when it does not draw); else nothing, and the drawing
    // is started on a worker.
    std::optional<QPixmap> picture(const QString& path, int size, qreal devicePixelRatio);
    // `widget` is updated once when the next drawing arrives; asked again, it is still updated once.
    void updateWhenDrawn(QWidget* widget);

    // For views handed a picture rather than painting one (a label's pixmap, a button's icon): `show`
    // gets what `draw` gives at once when it gives one, else `placeholder` now and the drawing once a
    // worker has made it. A later request for the same `target` replaces one still waiting, so an older
    // symbol never lands over a newer one; nothing is shown to a target that is gone.
    // `slot` tells apart several pictures of one target (the items of a list box).
    void showWhenDrawn(QObject* target, std::function<std::optional<QPixmap>()> draw, const QPixmap& placeholder,
                       std::function<void(const QPixmap&)> show, quintptr slot = 0);
    // A picture drawn elsewhere on the workers arrived (the picture kit's theme pictures): the waiting
    // views and targets are tried again, as after a drawing of this one.
    void tryWaitingAgain();
    // A drawing is running or waiting, or a finished one has not been shown yet.
    bool isBusy() const { return m_running > 0 || m_announcing; }

signals:
    // A drawing asked for is ready.
    void drawn();

private:
    struct Drawing {
        bool ready = false;
        QImage image;
        bool tinted = true;
    };
    std::optional<QPixmap> drawnPicture(const QString& key, qreal devicePixelRatio, std::function<QImage()> draw);
    void finish(const QString& key, QImage image, bool tinted);
    void scheduleAnnouncement();
    void announce();

    QHash<QString, Drawing> m_drawings;
    QHash<QWidget*, QPointer<QWidget>> m_waiting;
    struct Shown {
        QPointer<QObject> target;
        std::function<std::optional<QPixmap>()> draw;
        std::function<void(const QPixmap&)> show;
    };
    QHash<std::pair<QObject*, quintptr>, Shown> m_shown;
    int m_running = 0;
    bool m_announcing = false;
};

// A clear picture of the symbol's size, standing in while it is drawn so nothing around it moves.
QPixmap symbolPlaceholder(int size, qreal devicePixelRatio);

// symbolPixmap's pixels for a view painting now: the symbol when drawn, else symbolPlaceholder and
// `view` repainted once the worker has drawn it. GUI thread.
QPixmap paintedSymbol(QWidget* view, const QString& symbol, int size, const QColor& color, qreal devicePixelRatio);
// The same for whatever `painter` paints on: the widget it paints is repainted (an item view's delegate
// paints its viewport).
QPixmap paintedSymbol(QPainter& painter, const QString& symbol, int size, const QColor& color);

// `show` gets symbolPixmap's pixels for `target`: at once when drawn, else the placeholder first and the
// symbol once drawn (SymbolRenderings::showWhenDrawn).
void showSymbol(QObject* target, const QString& symbol, int size, const QColor& color, qreal devicePixelRatio,
                std::function<void(const QPixmap&)> show, quintptr slot = 0);
// The common targets: a label's pixmap, a button's icon.
void setSymbolPixmap(QLabel* label, const QString& symbol, int size, const QColor& color, qreal devicePixelRatio);
void setSymbolIcon(QAbstractButton* button, const QString& symbol, int size, const QColor& color,
                   qreal devicePixelRatio);
// A menu action's icon; the menu shows it when it next paints.
void setSymbolIcon(QAction* action, const QString& symbol, int size, const QColor& color, qreal devicePixelRatio);
// A button's icon or a label's pixmap in the widget's own `role` colour, drawn again whenever its palette
// changes (the look turns light or dark). Asked again, the widget follows the newer symbol only.
void setSymbolIcon(QAbstractButton* button, const QString& symbol, int size,
                   QPalette::ColorRole role = QPalette::ButtonText);
void setSymbolPixmap(QLabel* label, const QString& symbol, int size, QPalette::ColorRole role = QPalette::WindowText);

} // namespace tessarine::platform
