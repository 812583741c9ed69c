#pragma once

#include "widgets/market/MarketStyle.h"

#include <QString>
#include <QWidget>

namespace tessarine::widgets::market {

// The direction of a change: a coloured heavy glyph, or a plain symbol in the label colour.
class StocksTrendArrowView : public QWidget {
    Q_OBJECT
public:
    StocksTrendArrowView(double change, bool colored, bool large, QWidget* parent = nullptr);
    // The glyph drawn when coloured; empty otherwise.
    QString glyph() const;
    // The symbol drawn when not coloured; empty otherwise.
    QString symbolName() const;
    Tone tone() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_change;
    bool m_colored;
    bool m_large;
};

} // namespace tessarine::widgets::market
