#pragma once

#include <QWidget>

class QScreen;

namespace tessarine::app {

// The strip window before any widget is on it: a dock-type window 30 px high along the top edge of
// the primary screen, as wide as the screen, filled with a dark, slightly see-through-looking colour.
// It follows the primary screen when screens change.
class EmptyStripWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kThickness = 30;

    explicit EmptyStripWindow(QWidget* parent = nullptr);

    // Where the strip sits on a screen with the given geometry (Qt coordinates, origin top left).
    static QRect frameForScreen(const QRect& screenGeometry);

public slots:
    void placeOnPrimaryScreen();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void watchScreen(QScreen* screen);

    QScreen* m_watchedScreen = nullptr;
};

} // namespace tessarine::app
