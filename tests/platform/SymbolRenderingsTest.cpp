// Symbols drawn on the workers from the themes' files must be the very pixels the toolkit's icons
// draw on the GUI thread, under the themes desktops really set, or every view would change its look.
#include "IconThemeGuard.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/work/WorkerPool.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>
#include <vector>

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
    // Ready once drawn; idle once the drawing has been announced to whoever waits for it.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] {
        ready = renderings.symbol(symbol, 17, Qt::darkGreen, 1.5);
        return !ready.isNull() && !renderings.isBusy();
    }));
    EXPECT_EQ(ready.devicePixelRatio(), 1.5);
    EXPECT_EQ(ready.toImage(), symbolPixmap(symbol, 17, Qt::darkGreen, 1.5).toImage());
}

// A theme under `root` ("Hostile") whose magnifying glass is a FIFO no one writes to and whose paste
// symbol is an SVG of megabytes; the rest falls back to breeze.
void makeHostileTheme(const QString& root)
{
    const QString folder = root + QStringLiteral("/Hostile/scalable/actions");
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile index(root + QStringLiteral("/Hostile/index.theme"));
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
}

// A theme whose symbol is a FIFO or a file of megabytes: the worker refuses it rather than blocking
// or drawing for seconds, and the symbol comes from the next candidate.
TEST(SymbolRenderingsWorkerTest, AThemeFileThatIsNoSmallRegularFileIsRefused)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    makeHostileTheme(root.path());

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

bool isClear(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) != 0)
                return false;
    return true;
}

// A view that paints one symbol as the strip's views do, counting its paints.
class PaintingView : public QWidget {
public:
    PaintingView(QString symbol, QColor color) : m_symbol(std::move(symbol)), m_color(color) { resize(40, 40); }
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        ++paints;
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.drawPixmap(4, 4, paintedSymbol(painter, m_symbol, 21, m_color));
    }

private:
    QString m_symbol;
    QColor m_color;
};

// Each colour below is used by one case only, so no drawing is in the pixel cache before it asks.
// A label and a button are handed a clear picture of the symbol's size at once, then symbolPixmap's
// very pixels once a worker drew them; a request made again before then wins over the first, and a
// target gone meanwhile is left alone.
TEST(SymbolRenderingsWorkerTest, ALabelOrButtonIsHandedItsSymbolOnceDrawn)
{
    const QColor ink(11, 93, 7);
    const QString symbol = QStringLiteral("folder");
    QLabel label;
    setSymbolPixmap(&label, symbol, 23, ink, 1.5);
    const QPixmap shownFirst = label.pixmap();
    EXPECT_TRUE(isClear(shownFirst.toImage()));
    EXPECT_EQ(shownFirst.size(), QSize(35, 35)) << "the stand-in keeps the symbol's place";
    EXPECT_EQ(shownFirst.devicePixelRatio(), 1.5);
    const QImage expected = symbolPixmap(symbol, 23, ink, 1.5).toImage();
    EXPECT_FALSE(isClear(expected));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return label.pixmap().toImage() == expected; }));

    const QColor other(12, 94, 8);
    QToolButton button;
    setSymbolIcon(&button, QStringLiteral("trash"), 19, other, 1.0);
    setSymbolIcon(&button, QStringLiteral("gearshape"), 19, other, 1.0);
    auto gone = std::make_unique<QLabel>();
    setSymbolPixmap(gone.get(), QStringLiteral("bell"), 19, other, 1.0);
    gone.reset();
    ASSERT_TRUE(tessarine::testing::waitUntil([] { return !SymbolRenderings::shared().isBusy(); }));
    const QImage gear = symbolPixmap(QStringLiteral("gearshape"), 19, other, 1.0).toImage();
    const QList<QSize> sizes = button.icon().availableSizes();
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_EQ(button.icon().pixmap(sizes.first()).toImage(), gear) << "the later symbol is the one shown";
}

// Drawings that finish together are shown together: one pass retries every waiting label and repaints
// every waiting view for the lot, not one pass per drawing, and the renderings count as busy until that
// pass has run, so a wait for them sees every label showing its symbol.
TEST(SymbolRenderingsWorkerTest, DrawingsThatFinishTogetherAreShownInOnePass)
{
    SymbolRenderings renderings;
    const QColor ink(14, 96, 10);
    const QStringList symbols{QStringLiteral("folder"),   QStringLiteral("trash"),     QStringLiteral("hourglass"),
                              QStringLiteral("calendar"), QStringLiteral("gearshape"), QStringLiteral("timer"),
                              QStringLiteral("map"),      QStringLiteral("heart")};
    int announced = 0;
    QObject::connect(&renderings, &SymbolRenderings::drawn, [&announced] { ++announced; });
    std::vector<std::unique_ptr<QLabel>> labels;
    for (const QString& symbol : symbols) {
        QLabel* label = labels.emplace_back(std::make_unique<QLabel>()).get();
        renderings.showWhenDrawn(
            label,
            [&renderings, symbol, ink]() -> std::optional<QPixmap> {
                QPixmap drawn = renderings.symbol(symbol, 19, ink, 1.0);
                return drawn.isNull() ? std::nullopt : std::optional<QPixmap>(drawn);
            },
            symbolPlaceholder(19, 1.0), [label](const QPixmap& pixmap) { label->setPixmap(pixmap); });
    }
    // Every drawing done and handed back, none of it shown yet.
    ASSERT_TRUE(workerPool().waitForDone(tessarine::testing::kEventBoundMs));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(renderings.isBusy()) << "busy until the drawings are shown";
    EXPECT_EQ(announced, 0);
    for (const auto& label : labels)
        EXPECT_TRUE(isClear(label->pixmap().toImage()));

    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(renderings.isBusy());
    EXPECT_EQ(announced, 1) << "one pass for drawings finished together";
    for (qsizetype i = 0; i < symbols.size(); ++i)
        EXPECT_EQ(labels[i]->pixmap().toImage(), symbolPixmap(symbols[i], 19, ink, 1.0).toImage())
            << symbols[i].toStdString();
}

// A button handed a symbol in its palette's colour shows it drawn in the new colour when its palette
// changes (the look turned dark), and follows the later symbol when asked again; a menu action is handed
// its symbol as a button is.
TEST(SymbolRenderingsWorkerTest, AButtonsSymbolFollowsItsPaletteAndAMenuActionIsHandedItsSymbol)
{
    const QColor light(15, 97, 11);
    const QColor dark(201, 202, 16);
    const auto shown = [](const QIcon& icon) {
        const QList<QSize> sizes = icon.availableSizes();
        return sizes.isEmpty() ? QImage() : icon.pixmap(sizes.first()).toImage();
    };
    QToolButton button;
    QPalette palette = button.palette();
    palette.setColor(QPalette::ButtonText, light);
    button.setPalette(palette);
    setSymbolIcon(&button, QStringLiteral("trash"), 19);
    setSymbolIcon(&button, QStringLiteral("folder"), 19);
    ASSERT_TRUE(tessarine::testing::waitUntil([] { return !SymbolRenderings::shared().isBusy(); }));
    EXPECT_EQ(shown(button.icon()), symbolPixmap(QStringLiteral("folder"), 19, light, 1.0).toImage());

    palette.setColor(QPalette::ButtonText, dark);
    button.setPalette(palette);
    ASSERT_TRUE(tessarine::testing::waitUntil([] { return !SymbolRenderings::shared().isBusy(); }));
    const QImage drawnDark = symbolPixmap(QStringLiteral("folder"), 19, dark, 1.0).toImage();
    EXPECT_FALSE(isClear(drawnDark));
    EXPECT_EQ(shown(button.icon()), drawnDark) << "the later symbol, in the new colour";

    QAction action;
    setSymbolIcon(&action, QStringLiteral("map"), 16, dark, 1.0);
    ASSERT_TRUE(tessarine::testing::waitUntil([] { return !SymbolRenderings::shared().isBusy(); }));
    EXPECT_EQ(shown(action.icon()), symbolPixmap(QStringLiteral("map"), 16, dark, 1.0).toImage());
}

// A view painting a symbol not drawn yet paints the clear stand-in, is repainted once the worker drew
// it and then shows symbolPixmap's pixels.
TEST(SymbolRenderingsWorkerTest, AViewPaintingASymbolIsRepaintedOnceDrawn)
{
    const QColor ink(13, 95, 9);
    PaintingView view(QStringLiteral("calendar"), ink);
    const auto symbolArea = [&view] {
        return view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied).copy(4, 4, 21, 21);
    };
    QImage blank(21, 21, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::white);
    EXPECT_EQ(symbolArea(), blank) << "nothing stands where the symbol is being drawn";
    view.show();
    ASSERT_TRUE(
        tessarine::testing::waitUntil([&] { return !SymbolRenderings::shared().isBusy() && view.paints >= 2; }));
    const QPixmap symbol = symbolPixmap(QStringLiteral("calendar"), 21, ink, 1.0);
    EXPECT_FALSE(isClear(symbol.toImage()));
    QImage expected = blank;
    QPainter painter(&expected);
    painter.drawPixmap(0, 0, symbol);
    painter.end();
    EXPECT_EQ(symbolArea(), expected);
}

// A theme whose symbols are a FIFO and a file of megabytes: asking for them returns at once (the GUI
// thread never opens the FIFO), and the label shows the fallback theme's drawing once drawn.
TEST(SymbolRenderingsWorkerTest, AHostileThemeFileNeverHoldsTheAskingThread)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    makeHostileTheme(root.path());
    IconThemeGuard guard(QStringLiteral("Hostile"), QStringLiteral("breeze"));
    QIcon::setThemeSearchPaths(QStringList{root.path()} + QIcon::themeSearchPaths());

    const QColor ink(14, 96, 10);
    QLabel find;
    QLabel paste;
    setSymbolPixmap(&find, QStringLiteral("magnifyingglass"), 22, ink, 1.0);
    setSymbolPixmap(&paste, QStringLiteral("doc.on.clipboard"), 22, ink, 1.0);
    EXPECT_TRUE(isClear(find.pixmap().toImage()));
    ASSERT_TRUE(tessarine::testing::waitUntil(
        [&] { return !isClear(find.pixmap().toImage()) && !isClear(paste.pixmap().toImage()); }));
}

} // namespace symbol_renderings_test
