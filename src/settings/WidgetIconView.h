#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QPainter;

namespace tessarine::settings {

// Draws a widget's icon text: a single emoji character as text, "asset:" and a name as the image of
// that name from the application's assets (never tinted), anything else as a tinted symbol.
class WidgetIconView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged)
    // The icon's size in points; not named "size", which QWidget's own geometry property holds.
    Q_PROPERTY(qreal pointSize READ pointSize WRITE setPointSize NOTIFY pointSizeChanged)
    Q_PROPERTY(QColor foregroundStyle READ foregroundStyle WRITE setForegroundStyle NOTIFY foregroundStyleChanged)
public:
    enum class Kind { Emoji, Asset, Symbol };

    // An invalid foreground style draws in the palette's text colour as it is at each paint, so the
    // icon follows a switch of look.
    explicit WidgetIconView(const QString& icon = {}, qreal size = 16, const QColor& foregroundStyle = Qt::black,
                            QWidget* parent = nullptr);

    QString icon() const { return m_icon; }
    void setIcon(const QString& icon);
    qreal pointSize() const { return m_size; }
    void setPointSize(qreal size);
    QColor foregroundStyle() const { return m_foregroundStyle; }
    void setForegroundStyle(const QColor& color);

    // Which drawing rule an icon text takes, and for assets the trimmed image name.
    static Kind kindOf(const QString& icon);
    static QString assetName(const QString& icon);
    // The asset image of that name, or a null pixmap when the assets hold none.
    static QPixmap assetPixmap(const QString& name, int size, qreal devicePixelRatio = 1.0);
    // Draws an icon text centred in `box` as the view does, for a list that paints its rows itself;
    // `font` and `dpi` are those of the widget painted on.
    static void paintIcon(QPainter& painter, const QRect& box, const QString& icon, qreal size, const QColor& color,
                          const QFont& font, qreal dpi);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Draws the symbol it will paint, which is kept once drawn, so a window that shows many of them at
    // once can draw them a few at a time before it shows (an asset is read at each paint: nothing to do).
    void prepare() const;

signals:
    void iconChanged();
    void pointSizeChanged();
    void foregroundStyleChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor ink() const;
    // The picture a symbol or asset paints as, at `side` pixels.
    static QPixmap picture(const QString& icon, int side, const QColor& color, qreal devicePixelRatio);

    QString m_icon;
    qreal m_size = 16;
    QColor m_foregroundStyle;
};

} // namespace tessarine::settings
