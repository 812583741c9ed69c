// A small program with a menu bar three levels deep, accessible over AT-SPI, and a text field:
// choosing File > Export > PDF writes "PDF" into the file named by its first argument.
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Menu fixture"));
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    QMenu* exportMenu = file->addMenu(QStringLiteral("Export"));
    const auto write = [out](const QByteArray& what) {
        QFile result(out);
        if (result.open(QIODevice::WriteOnly | QIODevice::Append))
            result.write(what + "\n");
    };
    exportMenu->addAction(QStringLiteral("PDF"), [write] { write("PDF"); });
    exportMenu->addAction(QStringLiteral("PNG"), [write] { write("PNG"); });
    file->addAction(QStringLiteral("Quit"), &app, &QApplication::quit);
    // Somewhere for posted keys to land, to look at by hand.
    window.setCentralWidget(new QLineEdit(&window));
    window.resize(320, 200);
    window.show();
    write("ready");
    return app.exec();
}
