#pragma once

#include <QAbstractButton>
#include <QString>

namespace tessarine::widgets::desk {

// A borderless button that is only a symbol at its natural size, drawn monochrome in the text colour
// of its palette, so it follows the strip's light or dark look.
class StripSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    StripSymbolButton(const QString& symbol, double pointSize, QWidget* parent = nullptr);
    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    double pointSize() const { return m_pointSize; }
    void setPointSize(double pointSize);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    double m_pointSize;
};

} // namespace tessarine::widgets::desk
