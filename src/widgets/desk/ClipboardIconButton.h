#pragma once

#include "widgets/desk/QuickCopyIconButton.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tessarine::widgets::desk {

// One icon of the clipboard strip: a category symbol, a colour swatch or an image thumbnail. A swatch or
// thumbnail that cannot be drawn shows its category's symbol.
class ClipboardIconButton : public QuickCopyIconButton {
    Q_OBJECT
public:
    enum class Kind { symbol, swatch, thumbnail };
    // The sides a swatch and a thumbnail are drawn at, whatever the strip's scale.
    static constexpr qreal kSwatchSide = 16;
    static constexpr qreal kThumbnailSide = 20;
    // The width an icon of that side takes in the strip.
    static int widthFor(qreal iconSide) { return std::max(kMinimumWidth, int(std::ceil(iconSide))); }

    ClipboardIconButton(QString symbol, qreal symbolSize, QWidget* parent = nullptr);

    // What the icon draws; a swatch or thumbnail falls back to the symbol when it has nothing to draw.
    void showSymbol(const QString& symbol, qreal size);
    void showSwatch(std::optional<QColor> color, const QString& fallbackSymbol, qreal symbolSize);
    void showThumbnail(const QImage& picture, const QString& fallbackSymbol, qreal symbolSize);

    Kind drawnKind() const;
    QString symbol() const { return m_symbol; }

protected:
    void paintIcon(QPainter& painter, const QRectF& iconRect) override;

private:
    Kind m_kind = Kind::symbol;
    QString m_symbol;
    std::optional<QColor> m_swatch;
    qint64 m_pictureKey = 0;
    QImage m_thumbnail;
};

} // namespace tessarine::widgets::desk
