/*
 * Gives the tracker widgets their fonts, text shades, symbols and strip sizes. Text takes its
 * colour from a palette role and follows a change of look by itself, but a symbol is a pixmap in
 * the colour of the moment, so drawInEveryLook keeps the drawing function and repeats it from an
 * event filter. The strip helpers turn a scale into whole pixels, never fewer than one.
 */
#include "widgets/trackers/TrackerStyle.h"

#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace tessarine::widgets::trackers {

// The primary shade leaves the foreground role as it is, so it does not undo a shade set earlier.
void applyTextStyle(QWidget* widget, TextStyle style, QFont::Weight weight, Shade shade)
{
    widget->setFont(textStyleFont(style, weight));
    // The placeholder role is the palette's own grey, so the text follows a change of look; painted
    // views take shadeColor from the current palette instead.
    if (shade != Shade::primary)
        widget->setForegroundRole(QPalette::PlaceholderText);
}

// Font height and text colour are read at the time of the call, so set the button's font first and
// call again after a palette change.
void setButtonSymbol(QPushButton* button, const QString& symbol)
{
    const int side = button->fontMetrics().height();
    platform::setSymbolIcon(button, symbol, side, button->palette().color(QPalette::ButtonText),
                            button->devicePixelRatioF());
    // An icon cannot be asked which symbol it shows, so the name is kept beside it.
    button->setProperty("symbol", symbol);
}

namespace {

// Being the widget's child, the follower goes when the widget does and nobody has to remove the
// filter. The drawing must not give the widget a different palette, as that would send another
// PaletteChange and run it again from within itself.
class LookFollower final : public QObject {
public:
    LookFollower(QWidget* widget, std::function<void()> draw) : QObject(widget), m_draw(std::move(draw))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Qt sends this event once the new palette is in place, so the drawing already reads the
        // new colours.
        if (watched == parent() && event->type() == QEvent::PaletteChange)
            m_draw();
        // False lets the widget handle the event as well.
        return false;
    }

private:
    std::function<void()> m_draw;
};

} // namespace

// The first drawing has to come before the move, which may leave the function empty. A second call
// for the same widget adds a second follower, and both then draw.
void drawInEveryLook(QWidget* widget, std::function<void()> draw)
{
    draw();
    new LookFollower(widget, std::move(draw));
}

QHBoxLayout* makeStripItemRow(QWidget* item)
{
    item->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(item);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // Keeps the item at the layout's size hint as children change, so a size set on the item by
    // hand would not last.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return layout;
}

void setStripSymbol(QLabel* label, const QString& symbol, double scale, const QColor& labelColor)
{
    // Rounded to the nearest pixel: scale 1.25 gives 21.25 and so 21, and a scale of zero still
    // gives 1.
    const int side = std::max(1, int(std::lround(17 * scale)));
    platform::setSymbolPixmap(label, symbol, side, labelColor, label->devicePixelRatioF());
    label->setFixedSize(side, side);
}

void setStripTextSize(QWidget* text, double scale)
{
    QFont font = text->font();
    // Qt refuses a pixel size of zero or less, hence the floor of 1; scale 1.5 gives 19.5, rounded
    // up to 20.
    font.setPixelSize(std::max(1, int(std::lround(13 * scale))));
    text->setFont(font);
}

QLabel* addViewHeading(QVBoxLayout* layout, QWidget* owner, const QString& heading, const QString& emptyText,
                       const QString& emptyObjectName)
{
    auto* title = new QLabel(heading, owner);
    // Without this QLabel would guess the format and could read angle brackets in the text as
    // markup.
    title->setTextFormat(Qt::PlainText);
    applyTextStyle(title, TextStyle::headline, QFont::DemiBold);
    layout->addWidget(title);
    auto* empty = new QLabel(emptyText, owner);
    empty->setObjectName(emptyObjectName);
    empty->setTextFormat(Qt::PlainText);
    empty->setWordWrap(true);
    empty->setAlignment(Qt::AlignCenter);
    empty->setContentsMargins(0, 12, 0, 12);
    applyTextStyle(empty, TextStyle::subheadline, QFont::Normal, Shade::secondary);
    layout->addWidget(empty);
    return empty;
}

} // namespace tessarine::widgets::trackers
