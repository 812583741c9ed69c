#pragma once

#include <QColor>
#include <QPalette>
#include <QString>
#include <QWidget>

namespace tessarine::settings {
class WidgetIconView;
}

namespace tessarine::strip {

// The palette's text colour at 60 %, for secondary text.
QColor secondaryColor(const QPalette& palette);

// A symbol drawn in the text colour of the palette it is given, so it follows the strip's light or
// dark look.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& symbol, double pixelSize, QWidget* parent = nullptr);
    void setSymbol(const QString& symbol);
    void setPixelSize(double size);
    // A fixed colour instead of the palette's (green ticks); invalid = follow the palette.
    void setColor(const QColor& color);
    // Follows the palette's secondary text colour instead of its text colour.
    void setSecondary(bool secondary);
    QString symbol() const;
    double pixelSize() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColor();

    settings::WidgetIconView* m_icon;
    QColor m_color;
    bool m_secondary = false;
};

} // namespace tessarine::strip
