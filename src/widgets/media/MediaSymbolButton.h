#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace tessarine::widgets::media {

// A borderless button that is only a symbol, drawn monochrome in its palette's text colour (or a fixed
// colour), so it follows the light or dark look around it.
class MediaSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    MediaSymbolButton(const QString& symbol, double pixelSize, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    double pixelSize() const { return m_pixelSize; }
    void setPixelSize(double size);
    // Invalid = the palette's text colour.
    void setColor(const QColor& color);
    QColor color() const { return m_color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_pixelSize;
    QColor m_color;
};

} // namespace tessarine::widgets::media
