#pragma once

#include <QString>
#include <QWidget>

namespace tessarine::strip {

// The pill that shows the transient strip message: one line, shrunk down to 68 % before it is cut at
// the end.
class NotificationCapsule : public QWidget {
    Q_OBJECT
public:
    NotificationCapsule(const QString& text, bool compact, double pillHeight, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    // Font size and horizontal padding as the capsule's height and form give them.
    double fontPixelSize() const;
    double horizontalPadding() const;
    // The text as drawn in a given width: its font size after shrinking, and the (possibly cut) text.
    struct Fitted {
        double pixelSize;
        QString text;
    };
    Fitted fitText(double availableWidth) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont fontOfSize(double pixelSize) const;

    QString m_text;
    bool m_compact;
    double m_pillHeight;
};

} // namespace tessarine::strip
