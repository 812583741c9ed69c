#pragma once

#include "widgets/desk/ClipboardItem.h"

#include <QImage>
#include <QWidget>

#include <functional>

namespace tessarine::widgets::desk {

// One clipboard entry as a row: its picture (or swatch, or category symbol), the preview on at most
// two lines and a copy mark, on a rounded background. The whole row takes the click.
class ClipboardEntryRow : public QWidget {
    Q_OBJECT
public:
    struct Style {
        int picture;     // the picture's side
        int symbolSize;  // the category symbol drawn when there is no picture
        bool showSwatch; // a colour entry shows its colour (else its symbol)
        int copyMarkSize;
        bool tertiaryCopyMark; // the copy mark's strength: tertiary, else secondary
    };
    static const Style kPopoverStyle;
    static const Style kWidgetStyle;

    ClipboardEntryRow(const ClipboardItem& item, Style style, std::function<void()> onClick, QWidget* parent = nullptr);

    const ClipboardItem& item() const { return m_item; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ClipboardItem m_item;
    Style m_style;
    std::function<void()> m_onClick;
    QImage m_image;
    std::optional<QColor> m_swatch;
};

} // namespace tessarine::widgets::desk
