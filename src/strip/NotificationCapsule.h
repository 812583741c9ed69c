#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

namespace tessarine::strip {

// The pill that shows the transient strip message, whole: on one line when it fits, else wrapped at
// its words onto up to kMaxLines lines, shrunk down to 68 % before anything is cut. Only a message
// longer than those lines hold (several hundred characters) is cut, at the end of its last line.
class NotificationCapsule : public QWidget {
    Q_OBJECT
public:
    // `pillHeight` is the height of a one-line pill; each further line adds half of it.
    NotificationCapsule(const QString& text, bool compact, double pillHeight, QWidget* parent = nullptr);

    static constexpr int kMaxLines = 5;

    QString text() const { return m_text; }
    // Font size and horizontal padding as the capsule's height and form give them.
    double fontPixelSize() const;
    double horizontalPadding() const;
    // The text as drawn in a given width: its font size after shrinking, its lines, and the text
    // those lines show (the whole text when nothing was cut).
    struct Fitted {
        double pixelSize;
        QString text;
        QStringList lines;
    };
    Fitted fitText(double availableWidth) const;
    // The same for a message not shown yet, in `font` (the strip's), for a one-line pill height.
    static Fitted fit(const QString& text, const QFont& font, bool compact, double pillHeight, double availableWidth);

    // The capsule's size at most `maxWidth` wide: as wide as its longest line, as tall as its lines.
    QSize sizeFor(double maxWidth) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_text;
    bool m_compact;
    double m_pillHeight;
};

} // namespace tessarine::strip
