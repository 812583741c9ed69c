#pragma once

#include <QAbstractButton>
#include <QSize>
#include <QString>

namespace tessarine::widgets::git {

// A symbol in the label colour, centred in a frame; clickable unless made transparent for the mouse.
class StripGlyph : public QAbstractButton {
    Q_OBJECT
public:
    StripGlyph(const QString& symbol, QWidget* parent = nullptr);
    QString symbol() const { return m_symbol; }
    // The symbol's size and the frame it is centred in, in pixels.
    void setMetrics(double symbolSize, QSize frame);
    QSize sizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_symbolSize = 16;
    QSize m_frame{16, 16};
};

} // namespace tessarine::widgets::git
