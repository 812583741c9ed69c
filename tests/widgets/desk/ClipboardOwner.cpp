// A second program for the clipboard tests on a real X server. With "--own", it puts the given
// representations on the CLIPBOARD selection, prints "owning" and serves them until its input closes:
//   --own [--type MIME FILE]... [--text TEXT]
// With "--dump" it prints what the clipboard holds now: one "type" line per format, then the text,
// the URLs and the image size, and exits.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream out(stdout);
    QClipboard* clipboard = QGuiApplication::clipboard();

    if (args.value(0) == QLatin1String("--dump")) {
        const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
        if (!data)
            return 1;
        for (const QString& format : data->formats())
            out << "type " << format << '\n';
        if (data->hasText())
            out << "text " << data->text() << '\n';
        for (const QUrl& url : data->urls())
            out << "url " << url.toString() << '\n';
        if (data->hasImage()) {
            const QImage image = qvariant_cast<QImage>(data->imageData());
            out << "image " << image.width() << 'x' << image.height() << '\n';
        }
        return 0;
    }

    auto* data = new QMimeData;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--type") && i + 2 < args.size()) {
            QFile file(args[i + 2]);
            if (!file.open(QIODevice::ReadOnly))
                return 2;
            data->setData(args[i + 1], file.readAll());
            i += 2;
        } else if (args[i] == QLatin1String("--text") && i + 1 < args.size()) {
            data->setText(args[i + 1]);
            ++i;
        }
    }
    clipboard->setMimeData(data, QClipboard::Clipboard);
    out << "owning" << Qt::endl;

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            app.quit();
    });
    return app.exec();
}
