#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace tessarine::strip {

// A borderless button that is only a symbol, drawn monochrome in its palette's text colour (or a fixed
// colour), so it follows the strip's light or dark look. Pressed or disabled, it shows at half strength.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(const QString& symbol, double pixelSize, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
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
    double m_pixelSize;
    QColor m_color;
    int m_margin = 0;
};

} // namespace tessarine::strip
