// Symbols drawn on the workers from the themes' files must be the very pixels the toolkit's icons
// draw on the GUI thread, under the themes desktops really set, or every view would change its look.
#include "IconThemeGuard.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tessarine::platform;

// Named: the tests are built as one unit with the other symbol tests, which have helpers of these names.
namespace symbol_renderings_test {

using tessarine::platform::testing::IconThemeGuard;

QImage comparable(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

struct DesktopIcons {
    const char* theme;
    const char* fallback;
};

class SymbolRenderingsTest : public ::testing::TestWithParam<DesktopIcons> {};

// Every symbol the map knows, at the sizes views draw them in device pixels (a 14-point row symbol,
// an 18-point field glyph, and both on a 1.5x screen).
TEST_P(SymbolRenderingsTest, EverySymbolDrawnFromFilesIsWhatTheToolkitDraws)
{
    IconThemeGuard guard(QString::fromLatin1(GetParam().theme), QString::fromLatin1(GetParam().fallback));
    const SymbolDrawingContext context = currentSymbolDrawingContext();
    QStringList differing;
    int compared = 0;
    for (const QString& symbol : knownSymbolNames()) {
        if (isProgramDrawnSymbol(symbol))
            continue;
        for (const int physical : {14, 18, 21, 27}) {
            const SymbolSource direct = symbolSource(symbol, physical);
            const SymbolSource fromFiles = symbolSourceFromFiles(symbol, physical, context);
            ++compared;
            if (direct.tinted != fromFiles.tinted || comparable(direct.image) != comparable(fromFiles.image))
                differing << QStringLiteral("%1@%2").arg(symbol).arg(physical);
        }
    }
    // One known difference: breeze draws the question-mark badge only in colour at 64 and as line art
    // at 22; at 27 pixels the toolkit keeps the colour picture, the files give the line art.
    differing.removeAll(QStringLiteral("app.badge.questionmark@27"));
    EXPECT_GT(compared, 100);
    EXPECT_TRUE(differing.isEmpty()) << differing.size() << " differ: " << differing.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(DesktopThemes, SymbolRenderingsTest,
                         ::testing::Values(DesktopIcons{"breeze", "hicolor"}, DesktopIcons{"Adwaita", "gnome"}));

// A view asks, paints nothing, and is handed symbolPixmap's pixels once the worker is done; the pixel
// cache then serves both.
TEST(SymbolRenderingsWorkerTest, AViewIsHandedTheSymbolOnceTheWorkerDrewIt)
{
    SymbolRenderings renderings;
    const QString symbol = QStringLiteral("magnifyingglass");
    QPixmap ready = renderings.symbol(symbol, 17, Qt::darkGreen, 1.5);
    ASSERT_TRUE(tessarine::testing::waitUntil([&] {
        ready = renderings.symbol(symbol, 17, Qt::darkGreen, 1.5);
        return !ready.isNull();
    }));
    EXPECT_FALSE(renderings.isBusy());
    EXPECT_EQ(ready.devicePixelRatio(), 1.5);
    EXPECT_EQ(ready.toImage(), symbolPixmap(symbol, 17, Qt::darkGreen, 1.5).toImage());
}

// A theme whose symbol is a FIFO or a file of megabytes: the worker refuses it rather than blocking
// or drawing for seconds, and the symbol comes from the next candidate.
TEST(SymbolRenderingsWorkerTest, AThemeFileThatIsNoSmallRegularFileIsRefused)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.path() + QStringLiteral("/Hostile/scalable/actions");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile index(root.path() + QStringLiteral("/Hostile/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Hostile\nInherits=hicolor\nDirectories=scalable/actions\n\n"
                "[scalable/actions]\nSize=16\nMinSize=8\nMaxSize=512\nType=Scalable\n");
    index.close();
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/edit-find.svg")).constData(), 0600), 0);
    QFile huge(folder + QStringLiteral("/edit-paste.svg"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    huge.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">");
    const QByteArray shape = "<rect x=\"0\" y=\"0\" width=\"16\" height=\"16\" fill=\"#000\"/>";
    for (int i = 0; i < 3 * 1024 * 1024 / shape.size(); ++i)
        huge.write(shape);
    huge.write("</svg>");
    huge.close();

    IconThemeGuard guard(QStringLiteral("Hostile"), QStringLiteral("breeze"));
    QIcon::setThemeSearchPaths(QStringList{root.path()} + QIcon::themeSearchPaths());
    SymbolDrawingContext context = currentSymbolDrawingContext();
    for (const char* symbol : {"magnifyingglass", "doc.on.clipboard"}) {
        const SymbolSource drawn = symbolSourceFromFiles(QString::fromLatin1(symbol), 24, context);
        ASSERT_FALSE(drawn.image.isNull()) << symbol;
        context.themes.theme = QStringLiteral("breeze");
        EXPECT_EQ(comparable(drawn.image),
                  comparable(symbolSourceFromFiles(QString::fromLatin1(symbol), 24, context).image))
            << symbol << ": the fallback theme's drawing";
        context.themes.theme = QStringLiteral("Hostile");
    }
}

} // namespace symbol_renderings_test
