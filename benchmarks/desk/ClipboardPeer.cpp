// The yardstick for the clipboard memory benchmark: a bare Qt program that reads every picture copied
// to the clipboard (its PNG data, decoded once) and keeps none of them. With --noise it writes the
// noisy pictures the benchmark copies instead: PNG that no compression makes smaller, like a
// screenshot of film grain or a photo of noise.
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QRandomGenerator>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc == 6 && QByteArray(argv[1]) == "--noise") {
        const int width = QByteArray(argv[2]).toInt();
        const int height = QByteArray(argv[3]).toInt();
        QRandomGenerator random(QByteArray(argv[4]).toUInt());
        QImage image(width, height, QImage::Format_RGB32);
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < width; ++x)
                line[x] = 0xff000000u | (random.generate() & 0xffffffu);
        }
        return image.save(QString::fromLocal8Bit(argv[5]), "PNG") ? 0 : 1;
    }
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("clipboard peer"));
    window.show();
    int seen = 0;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, &window, [&](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard)
            return;
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (!data || !data->hasFormat(QStringLiteral("image/png")))
            return;
        const QImage image = QImage::fromData(data->data(QStringLiteral("image/png")), "PNG");
        std::printf("read %d %dx%d\n", ++seen, image.width(), image.height());
        std::fflush(stdout);
    });
    return app.exec();
}
