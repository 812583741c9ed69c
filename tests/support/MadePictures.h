#pragma once

#include "support/OutsidePrograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <unistd.h>

// Pictures made by ImageMagick, as cameras, screenshots and players' covers come: a camera-size
// photo takes ImageMagick tens of seconds on a busy machine, so each is made once per build folder,
// under <build>/made-pictures, and reused by every test that asks for it by the same name.
namespace tessarine::testing {

// The picture `convert <arguments> <file>` makes; empty when ImageMagick failed. Test programs that run
// at once may both make it; the first to finish puts it in place whole.
inline QString imageMagickPicture(const QString& name, const QStringList& arguments)
{
    const QString folder = QStringLiteral(TESSARINE_BUILD_DIR "/made-pictures");
    const QString path = folder + u'/' + name;
    if (QFileInfo(path).isFile())
        return path;
    QDir().mkpath(folder);
    const QString part = folder + QStringLiteral("/.%1.%2.part.").arg(name).arg(::getpid()) + QFileInfo(name).suffix();
    QProcess convert;
    convert.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    convert.start(QStringLiteral("convert"), arguments + QStringList{part});
    if (!convert.waitForFinished(300000) || convert.exitStatus() != QProcess::NormalExit || convert.exitCode() != 0) {
        endProgram(convert);
        QFile::remove(part);
        return {};
    }
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(part);
        return QFileInfo(path).isFile() ? path : QString();
    }
    return path;
}

// A camera-size photo: 6000 x 4000, a red-to-blue sky with a sensor's grain, as a JPEG of camera
// quality (about 6 MB, as a camera's is: the grain is what makes it as costly to encode as a photo).
// At quality 95, a camera's finest setting, the same photo is about 28 MB.
inline QString cameraPhoto(int quality = 82)
{
    const QString name = quality == 82 ? QStringLiteral("camera-photo-6000x4000-grain.jpg")
                                       : QStringLiteral("camera-photo-6000x4000-grain-q%1.jpg").arg(quality);
    return imageMagickPicture(name, {QStringLiteral("-size"), QStringLiteral("6000x4000"),
                                     QStringLiteral("gradient:#c83232-#3264c8"), QStringLiteral("-attenuate"),
                                     QStringLiteral("0.8"), QStringLiteral("+noise"), QStringLiteral("Gaussian"),
                                     QStringLiteral("-quality"), QString::number(quality)});
}

// A screenshot of a long web page, 1920 x 20000, as a browser's full-page capture saves it.
inline QString pageScreenshot()
{
    const QString path = QStringLiteral(TESSARINE_BUILD_DIR "/made-pictures/page-screenshot-1920x20000.png");
    if (QFileInfo(path).isFile())
        return path;
    QDir().mkpath(QFileInfo(path).path());
    QImage page(1920, 20000, QImage::Format_RGB32);
    page.fill(QColor(250, 250, 250));
    for (int y = 0; y < page.height(); y += 40)
        page.setPixelColor(100, y, Qt::black);
    const QString part = path + QStringLiteral(".%1.part.png").arg(::getpid());
    if (!page.save(part, "PNG")) {
        QFile::remove(part);
        return {};
    }
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0)
        QFile::remove(part);
    return QFileInfo(path).isFile() ? path : QString();
}

// A PNG of one colour, width x height, written row by row (19000 x 19000 is 1.4 GB as pixels, about
// 1 MB as PNG), as a drawing program saves a huge empty canvas.
inline QString hugeOneColourPng(int width, int height)
{
    const QString name = QStringLiteral("one-colour-%1x%2.png").arg(width).arg(height);
    const QString path = QStringLiteral(TESSARINE_BUILD_DIR "/made-pictures/") + name;
    if (QFileInfo(path).isFile())
        return path;
    QDir().mkpath(QFileInfo(path).path());
    const QString part = path + QStringLiteral(".%1.part").arg(::getpid());
    static const char* const kWriter = R"(
import struct, sys, zlib
path, width, height = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xffffffff)
row = b"\0" + bytes((42, 127, 98)) * width
packer = zlib.compressobj(9)
idat = bytearray()
for _ in range(height):
    idat += packer.compress(row)
idat += packer.flush()
with open(path, "wb") as out:
    out.write(b"\x89PNG\r\n\x1a\n")
    out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
    out.write(chunk(b"IDAT", bytes(idat)))
    out.write(chunk(b"IEND", b""))
)";
    QProcess python;
    python.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(kWriter), part,
                                             QString::number(width), QString::number(height)});
    if (!python.waitForFinished(300000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        endProgram(python);
        QFile::remove(part);
        return {};
    }
    if (::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0)
        QFile::remove(part);
    return QFileInfo(path).isFile() ? path : QString();
}

// An SVG drawing of about `bytes` bytes at `path`: tens of thousands of small coloured shapes, as a
// drawing program exports a detailed illustration; parsing and drawing it takes the toolkit seconds
// at any size. Its first shape fills the canvas with `colour`. Empty when it could not be written.
inline QString heavySvg(const QString& path, qint64 bytes, const QString& colour = QStringLiteral("#d02020"))
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    QByteArray text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
                      "viewBox=\"0 0 256 256\">\n<rect width=\"256\" height=\"256\" fill=\""
                      + colour.toLatin1() + "\"/>\n";
    for (int i = 0; text.size() < bytes; ++i) {
        const int x = (i * 37) % 250, y = (i * 91) % 250;
        // Nearly the background's colour: the drawing reads as one colour at a glance.
        text += QStringLiteral("<path d=\"M%1 %2 l3 1 l-1 3 l-2 -1 z\" fill=\"%3\" fill-opacity=\"0.0%4\"/>\n")
                    .arg(x)
                    .arg(y)
                    .arg(colour)
                    .arg(i % 9 + 1)
                    .toLatin1();
    }
    text += "</svg>\n";
    return out.write(text) == text.size() ? path : QString();
}

} // namespace tessarine::testing
