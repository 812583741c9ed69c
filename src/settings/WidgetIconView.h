#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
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
    // `font` and `dpi` are those of the widget painted on. A symbol or asset is drawn on a worker the
    // first time: false while it is, with nothing painted; `painted` is then redrawn when it arrives.
    static bool paintIcon(QWidget* painted, QPainter& painter, const QRect& box, const QString& icon, qreal size,
                          const QColor& color, const QFont& font, qreal dpi);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Starts drawing the symbol or asset it will paint (kept once drawn), so a window that shows many of
    // them has them before it shows.
    void prepare() const;

signals:
    void iconChanged();
    void pointSizeChanged();
    void foregroundStyleChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor ink() const;
    // The picture a symbol or asset paints as, at `side` pixels, once it is drawn.
    static std::optional<QPixmap> picture(const QString& icon, int side, const QColor& color, qreal devicePixelRatio);

    QString m_icon;
    qreal m_size = 16;
    QColor m_foregroundStyle;
};

// A theme symbol on a label or a button, as symbolPixmap draws it but never drawn on the GUI thread: one
// drawn already is shown at once, else a clear picture of its size (so nothing around it moves) until
// a worker has drawn it. Asked again before then, only the latest request is shown.
void showSymbol(QLabel* label, const QString& symbol, int size, const QColor& color);
void showSymbol(QAbstractButton* button, const QString& symbol, int size, const QColor& color);

} // namespace tessarine::settings
