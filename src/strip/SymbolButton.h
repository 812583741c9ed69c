#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace tessarine::strip {

// What a screen reader says for a button that shows only `symbol` and carries no name of its own:
// the action the symbol stands for ("Play", "Pause", "Delete"), never the symbol's id.
QString symbolAccessibleName(const QString& symbol);

// A borderless button that is only a symbol, drawn monochrome in its palette's text colour (or a fixed
// colour), so it follows the strip's light or dark look. Pressed or disabled, it shows at half strength.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(const QString& symbol, double pixelSize, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    // A name the caller set (setAccessibleName, or a tool tip) is kept; otherwise the name follows the
    // symbol.
    void setSymbol(const QString& symbol);
    double pixelSize() const { return m_pixelSize; }
    void setPixelSize(double size);
    // Invalid = the palette's text colour.
    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    // Room around the symbol on every side; it belongs to the button and takes clicks.
    void setMargin(int margin);
    int margin() const { return m_margin; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QString m_nameFromSymbol;
    double m_pixelSize;
    QColor m_color;
    int m_margin = 0;
};

} // namespace tessarine::strip
