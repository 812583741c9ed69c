// The yardstick for the idle benchmark: the smallest Qt program that shows a window of the strip's
// size and does nothing else.
#include <QApplication>
#include <QLabel>
#include <QScreen>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("bare Qt window"));
    window.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    window.setGeometry(screen.x(), screen.y(), screen.width(), 32);
    window.show();
    return app.exec();
}
