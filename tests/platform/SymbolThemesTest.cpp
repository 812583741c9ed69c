// Every symbol the program draws, under the icon themes desktops really set: none may come out as an
// empty square because the desktop's theme lacks its name.
#include "IconThemeGuard.h"
#include "platform/symbols/SymbolMap.h"
#include "support/Screenshots.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace tessarine::platform;

namespace {

using tessarine::platform::testing::IconThemeGuard;

QImage symbolImage(const QString& symbol)
{
    return symbolPixmap(symbol, 24, Qt::black).toImage().convertToFormat(QImage::Format_ARGB32);
}

int visiblePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 64 ? 1 : 0;
    return count;
}

QImage neutralImage()
{
    return symbolImage(QStringLiteral("no.such.symbol"));
}

struct DesktopIcons {
    const char* theme;
    // What the desktop's session names as the fallback: a GNOME session names "gnome", which Debian
    // does not install; elsewhere hicolor.
    const char* fallback;
};

class SymbolThemesTest : public ::testing::TestWithParam<DesktopIcons> {};

TEST_P(SymbolThemesTest, EverySymbolDrawsItsOwnPicture)
{
    const QString theme = QString::fromLatin1(GetParam().theme);
    ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/share/icons/%1/index.theme").arg(theme)).isFile())
        << "theme not installed";
    IconThemeGuard guard(theme, QString::fromLatin1(GetParam().fallback));
    const QImage neutral = neutralImage();
    const QStringList symbols = knownSymbolNames();
    ASSERT_GT(symbols.size(), 100);
    QStringList blank;
    for (const QString& symbol : symbols) {
        const QImage image = symbolImage(symbol);
        if (!hasSymbol(symbol) || visiblePixels(image) < 8 || image == neutral)
            blank << symbol;
    }
    EXPECT_TRUE(blank.isEmpty()) << "blank under " << theme.toStdString() << ": " << blank.join(u' ').toStdString();

    // The ones seen blank on a GNOME desktop: the clipboard's text, the microphone, the eye.
    for (const char* symbol : {"doc.text", "mic.fill", "mic.slash.fill", "eye", "eye.slash"})
        EXPECT_NE(symbolImage(QString::fromLatin1(symbol)), neutral) << symbol;
    // Where the desktop's theme has a symbol, under its own name or its symbolic form, that is the one
    // drawn: the fallback is per symbol, not a switch away from the user's theme.
    if (theme == QLatin1String("Adwaita")) {
        EXPECT_EQ(symbolIcon(QStringLiteral("mic.fill")).name(), QStringLiteral("audio-input-microphone-symbolic"));
        EXPECT_EQ(symbolIcon(QStringLiteral("eye")).name(), QStringLiteral("view-reveal-symbolic"));
    }
}

// Detail a tint to one colour would erase: neighbouring opaque pixels of clearly different brightness
// (a camera's lens, the "?" on a disc), per hundred opaque pixels.
double innerDetailPercent(const QImage& rendering)
{
    const QImage image = rendering.convertToFormat(QImage::Format_ARGB32);
    int opaque = 0;
    int detail = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb here = image.pixel(x, y);
            if (qAlpha(here) < 200)
                continue;
            ++opaque;
            for (const QPoint next : {QPoint(x + 1, y), QPoint(x, y + 1)}) {
                if (!image.valid(next))
                    continue;
                const QRgb there = image.pixel(next);
                if (qAlpha(there) >= 200 && std::abs(qGray(here) - qGray(there)) > 60)
                    ++detail;
            }
        }
    }
    return opaque == 0 ? 0 : 100.0 * detail / opaque;
}

// On a GNOME desktop (Adwaita: its plain names are mostly full-colour pictures, its symbols the
// "-symbolic" ones) no symbol may come out as the silhouette of a colour picture: whatever a tint is
// laid on must be a glyph, at every size the strip and its popovers draw. A picture with no glyph form
// is drawn in its own colours instead. The camera, call and e-mail symbols were black slabs.
TEST(SymbolThemesTest, UnderAdwaitaNoSymbolIsTheSilhouetteOfAColourPicture)
{
    ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/share/icons/Adwaita/index.theme")).isFile()) << "adwaita-icon-theme";
    IconThemeGuard guard(QStringLiteral("Adwaita"), QStringLiteral("gnome"));
    QStringList silhouettes;
    const QStringList symbols = knownSymbolNames();
    // Every symbol as the strip draws it, for a person to look at.
    const int columns = 16;
    QImage sheet(columns * 40, int((symbols.size() + columns - 1) / columns) * 40, QImage::Format_ARGB32);
    sheet.fill(QColor(236, 236, 236));
    QPainter sheetPainter(&sheet);
    for (qsizetype i = 0; i < symbols.size(); ++i)
        sheetPainter.drawPixmap(int(i % columns) * 40 + 8, int(i / columns) * 40 + 8,
                                symbolPixmap(symbols[i], 24, QColor(30, 30, 30)));
    sheetPainter.end();
    sheet.save(tessarine::testing::screenshotPath(QStringLiteral("symbols/adwaita")));
    for (const QString& symbol : symbols) {
        for (const int size : {16, 22, 34, 48}) {
            const SymbolSource source = symbolSource(symbol, size);
            if (source.tinted && innerDetailPercent(source.image) > 6)
                silhouettes << QStringLiteral("%1@%2").arg(symbol).arg(size);
            if (!source.tinted) {
                // In its own colours: the colour asked for changes nothing.
                EXPECT_EQ(symbolPixmap(symbol, size, Qt::black).toImage(),
                          symbolPixmap(symbol, size, Qt::white).toImage())
                    << symbol.toStdString();
            }
        }
    }
    EXPECT_TRUE(silhouettes.isEmpty()) << "tinted colour pictures: " << silhouettes.join(u' ').toStdString();

    // The ones seen as slabs and discs take the theme's symbolic icons.
    for (const char* symbol : {"phone.fill", "envelope", "paperplane.fill", "video.fill", "camera.fill",
                               "person.crop.square.badge.camera", "doc.text"})
        EXPECT_TRUE(symbolIcon(QString::fromLatin1(symbol)).name().endsWith(QLatin1String("-symbolic"))) << symbol;
    // A full-colour rendering such as Adwaita's camera is told from a glyph by the same pixels.
    EXPECT_GT(innerDetailPercent(QIcon::fromTheme(QStringLiteral("camera-photo")).pixmap(48).toImage()), 6);
}

INSTANTIATE_TEST_SUITE_P(Desktops, SymbolThemesTest,
                         ::testing::Values(DesktopIcons{"Adwaita", "gnome"}, DesktopIcons{"breeze", "hicolor"},
                                           DesktopIcons{"hicolor", "hicolor"}),
                         [](const ::testing::TestParamInfo<DesktopIcons>& info) {
                             return std::string(info.param.theme);
                         });

// A theme that names an icon whose file draws nothing (a broken download, an image format without its
// plug-in) gives way to our own set for that symbol only; its good icons are still used.
TEST(SymbolThemesTest, ABrokenThemeIconFallsBackToOurSet)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.path() + QStringLiteral("/Sparse/scalable/actions");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile index(root.path() + QStringLiteral("/Sparse/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Sparse\nInherits=hicolor\nDirectories=scalable/actions\n\n"
                "[scalable/actions]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    index.close();
    QFile broken(folder + QStringLiteral("/edit-paste.svg"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<svg");
    broken.close();
    // A full-colour picture: a blue disc with a white square drawn on it.
    QFile colour(folder + QStringLiteral("/edit-cut.svg"));
    ASSERT_TRUE(colour.open(QIODevice::WriteOnly));
    colour.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                 "<circle cx=\"8\" cy=\"8\" r=\"8\" fill=\"#2060c0\"/>"
                 "<rect x=\"4\" y=\"4\" width=\"8\" height=\"8\" fill=\"#ffffff\"/></svg>");
    colour.close();
    QFile good(folder + QStringLiteral("/edit-find.svg"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
               "<rect x=\"0\" y=\"0\" width=\"16\" height=\"16\" fill=\"#000\"/></svg>");
    good.close();

    IconThemeGuard guard(QStringLiteral("Sparse"));
    QIcon::setThemeSearchPaths(QStringList{root.path()} + QIcon::themeSearchPaths());
    QIcon::setThemeName(QStringLiteral("Sparse"));

    EXPECT_TRUE(hasSymbol(QStringLiteral("doc.on.clipboard")));
    EXPECT_NE(symbolImage(QStringLiteral("doc.on.clipboard")), neutralImage());
    // The theme's own square, filling the whole picture, is what the search symbol draws.
    const QImage find = symbolImage(QStringLiteral("magnifyingglass"));
    EXPECT_EQ(visiblePixels(find), 24 * 24);
    // The theme's colour picture would tint into a plain disc: our set's glyph stands in for it.
    const SymbolSource scissors = symbolSource(QStringLiteral("scissors"), 24);
    EXPECT_TRUE(scissors.tinted);
    EXPECT_LT(visiblePixels(scissors.image), 24 * 24 / 2) << "not the disc";
    // Where no theme has a glyph of it (our set's office picture is in colour at every size), the
    // picture keeps its own colours rather than turning into a silhouette.
    const SymbolSource office = symbolSource(QStringLiteral("briefcase.fill"), 24);
    EXPECT_FALSE(office.tinted);
    EXPECT_EQ(symbolPixmap(QStringLiteral("briefcase.fill"), 24, Qt::black).toImage(),
              symbolPixmap(QStringLiteral("briefcase.fill"), 24, Qt::white).toImage());
    EXPECT_TRUE(symbolMask(QStringLiteral("briefcase.fill"), 24).isNull());
}

// File and application icons drawn larger than the theme's line art (a launcher's 48-point tile, a
// palette row on a 1.5x screen) come out as the theme's coloured page, whatever size and ratio they
// are drawn at: Qt's own lookup hands over the 16-pixel line art of an @3x folder at 48 device pixels,
// a few grey lines that all but vanish in the dark look.
TEST(SymbolThemesTest, FileAndApplicationIconsKeepTheirWholeDesignAtEverySizeAndRatio)
{
    IconThemeGuard guard(QStringLiteral("breeze"));
    if (QIcon::fromTheme(QStringLiteral("text-x-generic")).availableSizes().isEmpty())
        GTEST_SKIP() << "the breeze icon theme is not installed";
    // The share of the square the picture covers: a page fills most of it, line art a sixth at most.
    const auto covered = [](const QImage& image) {
        return double(visiblePixels(image.convertToFormat(QImage::Format_ARGB32))) / (image.width() * image.height());
    };
    const QStringList names{QStringLiteral("text-x-generic"), QStringLiteral("application-pdf"),
                            QStringLiteral("folder"), QStringLiteral("application-x-executable"),
                            QStringLiteral("utilities-terminal")};
    struct Drawn {
        int side;
        qreal ratio;
    };
    const QList<Drawn> sizes{{48, 1.0}, {40, 1.0}, {64, 1.0}, {32, 1.5}, {64, 1.5}, {24, 2.0}, {34, 2.0}};
    QImage sheet(70 * int(sizes.size()), 70 * int(names.size()), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(30, 30, 32));
    QPainter sheetPainter(&sheet);
    for (qsizetype row = 0; row < names.size(); ++row) {
        const QIcon icon = themeIcon(names[row]);
        ASSERT_FALSE(icon.isNull()) << names[row].toStdString();
        for (qsizetype column = 0; column < sizes.size(); ++column) {
            const auto [side, ratio] = sizes[column];
            const int pixels = int(std::lround(side * ratio));
            const std::string what =
                QStringLiteral("%1 at %2 points, ratio %3").arg(names[row]).arg(side).arg(ratio).toStdString();

            // Painted, as a view draws it.
            QImage painted(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
            painted.setDevicePixelRatio(ratio);
            painted.fill(Qt::transparent);
            QPainter painter(&painted);
            icon.paint(&painter, QRect(0, 0, side, side));
            painter.end();
            EXPECT_GT(covered(painted), 0.3) << what << ", painted";

            // Asked for a pixmap, as a button does.
            const QPixmap pixmap = icon.pixmap(QSize(side, side), ratio);
            EXPECT_EQ(pixmap.deviceIndependentSize().toSize(), QSize(side, side)) << what;
            EXPECT_GT(covered(pixmap.toImage()), 0.3) << what << ", as a pixmap";
            sheetPainter.drawImage(QPoint(int(column) * 70 + 3, int(row) * 70 + 3), pixmap.toImage());
        }
    }
    sheetPainter.end();
    sheet.save(tessarine::testing::screenshotPath(QStringLiteral("theme-file-and-app-icons-dark")));
}

} // namespace
