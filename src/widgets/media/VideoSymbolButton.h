#pragma once

#include <QAbstractButton>
#include <QWidget>

namespace tessarine::widgets::media {

// A plain button showing one of the remote's symbols in the palette's text colour (or its secondary
// colour when muted).
class VideoSymbolButton : public QAbstractButton {
public:
    VideoSymbolButton(const QString& symbol, double symbolSize, QWidget* parent = nullptr);
    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    void setMuted(bool muted);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_size;
    bool m_muted = false;
};

} // namespace tessarine::widgets::media
