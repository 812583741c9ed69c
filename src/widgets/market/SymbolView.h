#pragma once

#include "widgets/market/MarketStyle.h"

#include <QString>
#include <QWidget>

namespace tessarine::widgets::market {

// A symbol tinted with a tone of the view's palette, in a square of `size` pixels.
class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(QString symbol, double size, Tone tone = Tone::label, QWidget* parent = nullptr);
    void setSymbol(const QString& symbol);
    void setTone(Tone tone);
    QString symbol() const { return m_symbol; }
    double symbolSize() const { return m_size; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_size;
    Tone m_tone;
};

} // namespace tessarine::widgets::market
