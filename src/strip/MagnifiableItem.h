#pragma once

#include "strip/MagnifyEffect.h"

#include <QPointer>
#include <QSizePolicy>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

class QPainter;

#include <optional>

namespace tessarine::settings {
class WidgetIconView;
}

namespace tessarine::strip {

// Passes widths on only when they moved by more than a quarter point; the first positive width always
// passes, zero never does.
class WidthReportFilter {
public:
    bool accept(double width);
    double lastReported() const { return m_lastReported; }

private:
    double m_lastReported = -1.0;
};

// Longest a strip item may be along the strip at scale s: room for several quotes or a long title,
// while a runaway text (a 309-digit number, a page of error) still leaves the rest of the strip on screen.
double maxStripItemLength(double scale);

// One strip item: the decorated widget view inside the magnifier that enlarges it under the pointer
// by at most the item spacing and at most 15 %. A view wider than the item's maximum is cut short and
// ends in an ellipsis.
class MagnifiableItem : public QWidget {
    Q_OBJECT
public:
    MagnifiableItem(QWidget* content, bool magnifyOnHover, double widgetSpacing, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    // Holds `content` in place of the present one, which is left to the caller (its parent unchanged).
    void setContent(QWidget* content);
    void setMagnifyOnHover(bool value, double widgetSpacing);
    // The cut-off length (maxStripItemLength of the strip's scale) and the ellipsis's size.
    void setMaximumLength(double length, double scale);
    bool isElided() const { return m_elided; }
    // Collapsed, the item takes `iconLength` and shows its widget's symbol there, on the view's own
    // background where it has one, in place of its view, of which only a cut fragment would fit; a click
    // on it still reaches the view. Without a symbol it shows the start of its view. 0 or less undoes it.
    void setCollapsed(int iconLength);
    bool isCollapsed() const { return m_collapsedLength > 0; }
    void setCollapsedSymbol(const QString& symbol);
    // Collapsed, and showing the symbol rather than the view.
    bool showsCollapsedSymbol() const { return m_symbolShown; }
    // Its length at rest, and collapsed to `iconLength`.
    int naturalLength() const;
    int collapsedLength(int iconLength) const { return std::min(naturalLength(), iconLength); }
    bool isHovered() const { return m_hovered; }
    double layoutWidth() const { return m_layoutWidth; }
    // The scale the item is heading to (the animation may still be running).
    double targetScale() const;
    double currentScale() const { return m_effect ? m_effect->scale() : 1.0; }
    void setHovered(bool hovered);
    // The keyboard is on this item: the strip has the keyboard and this is its item, or the item has
    // the focus where it is a control of its own (in the overflow popover). It then shows a ring, and
    // Return, Enter or Space press it.
    void setKeyboardCurrent(bool current);
    bool isKeyboardCurrent() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void animateToTarget();
    void paintCollapsedSymbol(QPainter& painter);
    void placeCollapsedSymbol();
    QFont ellipsisFont() const;
    int ellipsisWidth() const;

    // What the row lays the item out by, as its view gave it when the item last passed a layout
    // request on to the row.
    struct ContentMeasure {
        QSize hint;
        QSize minimum;
        QSizePolicy policy;
        bool operator==(const ContentMeasure&) const = default;
    };
    std::optional<ContentMeasure> contentMeasure() const;
    bool contentMeasureChanged();

    QPointer<QWidget> m_content;
    std::optional<ContentMeasure> m_measurePassedOn;
    bool m_magnifyOnHover;
    double m_widgetSpacing;
    double m_maxLength = maxStripItemLength(1.0);
    double m_scale = 1.0;
    bool m_elided = false;
    int m_collapsedLength = 0;
    QString m_collapsedSymbol;
    bool m_symbolShown = false;
    bool m_forwardingClick = false;
    QPointer<settings::WidgetIconView> m_symbol;
    bool m_masked = false;
    bool m_hovered = false;
    bool m_keyboardCurrent = false;
    // In the overflow shelf, the control of an item made of several that the arrows are on (-1: the
    // item as a whole), as the strip's keyboard mode moves between them on the strip.
    int m_shelfControl = -1;
    void moveShelfControl(int step);
    double m_layoutWidth = 0;
    WidthReportFilter m_widthFilter;
    MagnifyEffect* m_effect = nullptr;
    QVariantAnimation m_animation;
};

} // namespace tessarine::strip
