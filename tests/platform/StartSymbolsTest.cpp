// The symbols a start draws before its first paint, kept for the next start: a kept drawing is used
// only for its own theme, symbol and size and tints exactly as a fresh one; a bad file gives nothing;
// and what a start draws is written back from fresh drawings once its gate opens.
#include "platform/symbols/StartSymbols.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/work/StartGate.h"

#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QFile>
#include <QIcon>
#include <QPixmapCache>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tessarine::platform;

namespace {

// A mask with full coverage in each pixel tints to a plain filled square, which is easy to tell
// from a real symbol.
StartSymbolRendering solidRendering(const QString& symbol, int pixelSize)
{
    QImage mask(pixelSize, pixelSize, QImage::Format_Alpha8);
    mask.fill(255);
    return {symbol, pixelSize, mask};
}

// The promise is fulfilled before its future is handed over, so the set is ready at once and no
// thread is needed. A new offer takes the place of the earlier one, and an empty set leaves
// nothing prepared.
void offer(StartSymbolSet set)
{
    std::promise<StartSymbolSet> promise;
    promise.set_value(std::move(set));
    StartSymbols::offerPrepared(promise.get_future().share());
}

// Brings each drawing to one pixel format, so that images compare by their pixels and not by how
// the pixmap was stored.
QImage drawn(const QString& symbol, int size, const QColor& color, qreal dpr = 1.0)
{
    return symbolPixmap(symbol, size, color, dpr).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Under breeze, the theme the test environment installs, with nothing prepared and nothing cached;
// every test leaves the gate open and nothing offered or recorded.
class StartSymbolsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The map's own start-up settings first, so they cannot undo ours and are what comes back.
        hasSymbol(QStringLiteral("hourglass"));
        m_theme = QIcon::themeName();
        QIcon::setThemeName(QStringLiteral("breeze"));
        offer({});
        // The cache is shared by the process; a pixmap left by an earlier test would be returned
        // in place of a new drawing.
        QPixmapCache::clear();
        // Kept drawings serve a start only, while its gate is held.
        StartGate::hold();
    }
    void TearDown() override
    {
        // The gate, the recording, the offer, the cache and the icon theme all outlive the
        // fixture, so each is put back for the tests that follow.
        StartGate::open();
        StartSymbols::rememberInto({});
        offer({});
        QPixmapCache::clear();
        QIcon::setThemeName(m_theme);
    }

    // A fresh drawing, with nothing prepared.
    QImage fresh(const QString& symbol, int size, const QColor& color, qreal dpr = 1.0)
    {
        // This drops whatever was offered, so a test must make its expected images before it
        // offers the set it wants to check.
        offer({});
        QPixmapCache::clear();
        return drawn(symbol, size, color, dpr);
    }

    // Takes both names from the current settings, as a set is used only when its theme and its
    // fallback theme match them.
    StartSymbolSet setUnderCurrentTheme(QList<StartSymbolRendering> renderings)
    {
        return {QIcon::themeName(), QIcon::fallbackThemeName(), std::move(renderings)};
    }

    tessarine::testing::TempHome home;
    // Carries the theme name from SetUp() to TearDown().
    QString m_theme;
};

TEST_F(StartSymbolsTest, APreparedDrawingServesOnlyItsOwnThemeNamesSymbolAndSize)
{
    // The prepared mask tinted in this colour must equal the solid square below; a real drawing
    // must not.
    const QColor red(200, 30, 30);
    QImage solid(24, 24, QImage::Format_ARGB32_Premultiplied);
    solid.fill(red);
    // What the prepared (solid) drawing is told apart from: the real ones.
    const QImage hourglass24 = fresh(QStringLiteral("hourglass"), 24, red);
    const QImage hourglass32 = fresh(QStringLiteral("hourglass"), 32, red);
    // 12 logical pixels at scale 2 make 24 device pixels, the size of the prepared drawing.
    const QImage hourglassHiDpi = fresh(QStringLiteral("hourglass"), 12, red, 2.0);
    const QImage timer24 = fresh(QStringLiteral("timer"), 24, red);
    const QImage check24 = fresh(QStringLiteral("checkmark"), 24, red);
    // If the real symbol were a filled square too, the cases below could not tell which drawing
    // was used.
    ASSERT_NE(hourglass24, solid);

    // Each case offers one set and asks for one symbol: the solid image is expected where the set
    // applies, the real drawing where it does not.
    struct Case {
        const char* what;
        StartSymbolSet set;
        QString symbol;
        int size;
        qreal dpr;
        QImage expected;
    } cases[] = {
        {"its own names, symbol and size", setUnderCurrentTheme({solidRendering("hourglass", 24)}), "hourglass", 24,
         1.0, solid},
        {"the same device pixels at twice the scale", setUnderCurrentTheme({solidRendering("hourglass", 24)}),
         "hourglass", 12, 2.0, solid},
        {"another size", setUnderCurrentTheme({solidRendering("hourglass", 24)}), "hourglass", 32, 1.0, hourglass32},
        {"another symbol", setUnderCurrentTheme({solidRendering("hourglass", 24)}), "timer", 24, 1.0, timer24},
        {"another theme",
         {"Adwaita", QIcon::fallbackThemeName(), {solidRendering("hourglass", 24)}},
         "hourglass",
         24,
         1.0,
         hourglass24},
        {"another fallback theme",
         {QIcon::themeName(), "gnome", {solidRendering("hourglass", 24)}},
         "hourglass",
         24,
         1.0,
         hourglass24},
        {"a symbol we draw ourselves", setUnderCurrentTheme({solidRendering("checkmark", 24)}), "checkmark", 24, 1.0,
         check24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        offer(c.set);
        // Without this, a pixmap cached by an earlier case could answer and the new offer would
        // not be looked at.
        QPixmapCache::clear();
        QImage image = drawn(c.symbol, c.size, red, c.dpr);
        QImage expected = c.expected;
        // The scale is set to 1 on copies of both images, so only their device pixels are
        // compared.
        image.setDevicePixelRatio(1.0);
        expected.setDevicePixelRatio(1.0);
        EXPECT_EQ(image, expected);
    }
    // Confirms that the size is counted in device pixels, which is why a drawing kept at 24 serves
    // a request for 12 at scale 2.
    EXPECT_EQ(hourglassHiDpi.size(), QSize(24, 24));
}

TEST_F(StartSymbolsTest, KeptDrawingsTintPixelForPixelAsFreshOnesAfterTheRoundTrip)
{
    const QStringList symbols{"hourglass", "timer",      "doc.on.clipboard", "arrow.triangle.branch",
                              "calendar",  "memorychip", "gearshape"};
    // Opaque, partly transparent and coloured tints, since one kept mask has to serve them all.
    const QList<QColor> colors{Qt::black, QColor(255, 255, 255, 140), QColor(30, 140, 255)};
    // Includes a fractional scale: 13 at 1.5 is 19.5, which rounds to 20 device pixels.
    const QList<std::pair<int, qreal>> sizes{{16, 1.0}, {22, 1.0}, {13, 1.5}, {16, 2.0}};
    QList<StartSymbolRendering> renderings;
    QList<QImage> expected;
    for (const QString& symbol : symbols) {
        for (const auto& [size, dpr] : sizes) {
            const int physical = qRound(size * dpr);
            // One mask per symbol and device size, without a colour: 7 symbols in 4 sizes give 28
            // masks, and 3 colours make 84 expected images.
            renderings.append({symbol, physical, symbolMask(symbol, physical)});
            for (const QColor& color : colors)
                expected.append(fresh(symbol, size, color, dpr));
        }
    }
    const QString file = home.file(QStringLiteral("cache/start-symbols"));
    ASSERT_TRUE(StartSymbols::write(file, setUnderCurrentTheme(renderings)));
    // Offered only now, because each call to fresh() above cleared the offer.
    offer(StartSymbols::read(file));
    QPixmapCache::clear();
    // Walks the expected images in the order they were appended, so these loops must stay nested
    // as the ones above.
    qsizetype at = 0;
    for (const QString& symbol : symbols) {
        for (const auto& [size, dpr] : sizes) {
            for (const QColor& color : colors) {
                SCOPED_TRACE(QStringLiteral("%1 at %2x%3 in %4")
                                 .arg(symbol)
                                 .arg(size)
                                 .arg(dpr)
                                 .arg(color.name(QColor::HexArgb))
                                 .toStdString());
                EXPECT_EQ(drawn(symbol, size, color, dpr), expected.at(at++));
            }
        }
    }
}

TEST_F(StartSymbolsTest, AWrittenSetReadsBackInItsPrivateFolder)
{
    // The values change along both axes, so swapped or shifted rows would show. At x = 19, y = 19
    // the value is (247 + 133) % 256 = 124.
    QImage ramp(20, 20, QImage::Format_Alpha8);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ramp.scanLine(y)[x] = uchar((x * 13 + y * 7) % 256);
    // These names need not match the current theme: reading returns what was stored, and the match
    // matters only when drawing. The width of 7 also covers rows that QImage pads to 8 bytes.
    const StartSymbolSet set{QStringLiteral("Papirus-Dark"),
                             QStringLiteral("breeze"),
                             {{QStringLiteral("hourglass"), 20, ramp},
                              solidRendering(QStringLiteral("timer"), 7),
                              // Not what a drawing is: left out, the rest kept.
                              {QStringLiteral("calendar"), 16, QImage(16, 16, QImage::Format_ARGB32)}}};
    const QString file = home.file(QStringLiteral("cache/vantorel.Tessarine/start-symbols"));
    ASSERT_TRUE(StartSymbols::write(file, set));
    const StartSymbolSet back = StartSymbols::read(file);
    EXPECT_EQ(back.theme, set.theme);
    EXPECT_EQ(back.fallbackTheme, set.fallbackTheme);
    ASSERT_EQ(back.renderings.size(), 2);
    EXPECT_EQ(back.renderings[0].symbol, QStringLiteral("hourglass"));
    EXPECT_EQ(back.renderings[0].pixelSize, 20);
    EXPECT_EQ(back.renderings[0].mask, ramp);
    EXPECT_EQ(back.renderings[1].symbol, QStringLiteral("timer"));
    EXPECT_EQ(back.renderings[1].mask, set.renderings[1].mask);
    // Neither the group nor others may read the folder that holds the file.
    EXPECT_EQ(QFileInfo(QFileInfo(file).absolutePath()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
}

TEST_F(StartSymbolsTest, ABadFileGivesNoPreparedDrawingsAndTheNormalPath)
{
    const QString good = home.file(QStringLiteral("good"));
    ASSERT_TRUE(StartSymbols::write(
        good, setUnderCurrentTheme({solidRendering("hourglass", 24), solidRendering("timer", 16)})));
    QFile goodFile(good);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray content = goodFile.readAll();
    // The intact file reads in full, so the failures below come from the damage done to its
    // copies.
    ASSERT_EQ(StartSymbols::read(good).renderings.size(), 2);

    // Returns the path; the local QFile closes on return, so the bytes are on disk before anything
    // reads them.
    auto write = [&](const char* name, const QByteArray& bytes) {
        const QString file = home.file(QString::fromLatin1(name));
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return file;
    };
    QByteArray otherVersion = content;
    // Byte 7 is the last byte of the version, which follows the four bytes of the magic.
    otherVersion[7] = 9;
    QByteArray hugeCount = content;
    // The count follows the magic, the version and the two theme names.
    const qsizetype countAt = 8 + 4 + 2 * QIcon::themeName().size() + 4 + 2 * QIcon::fallbackThemeName().size();
    // Numbers are stored with the highest byte first, so changing this one byte makes the count
    // enormous.
    hugeCount[countAt] = char(0x7f);
    QByteArray corruptSize = content;
    // Turns the stored size 24 (0x18) into 4096 (0x1000) while the drawing stays as it was.
    // QByteArrayLiteral keeps the zero bytes, where a plain C string would end.
    corruptSize.replace(QByteArrayLiteral("\x00\x00\x00\x18"), QByteArrayLiteral("\x00\x00\x10\x00"));

    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so
    // read() has to turn it down without waiting.
    const QString fifo = home.file(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Damaged contents come first, then paths that are no regular file: the FIFO, a missing file
    // and a folder. Ten bytes end inside the length of the first theme name.
    const QStringList bad{
        write("truncated in a drawing", content.left(content.size() - 100)),
        write("truncated in the header", content.left(10)),
        write("empty", {}),
        write("noise", QByteArray(4000, '\xa5')),
        write("another version", otherVersion),
        write("a count beyond any strip", hugeCount),
        write("a size that does not match its drawing", corruptSize),
        write("trailing bytes", content + "x"),
        write("huge", content + QByteArray(2 * 1024 * 1024, '\0')),
        fifo,
        home.file(QStringLiteral("missing")),
        home.path(),
    };
    const QImage expected = fresh(QStringLiteral("hourglass"), 24, Qt::black);
    for (const QString& file : bad) {
        SCOPED_TRACE(file.toStdString());
        const StartSymbolSet set = StartSymbols::read(file);
        // One fault empties the whole set; drawings that were intact before the damage are not
        // kept either.
        EXPECT_TRUE(set.renderings.isEmpty());
        EXPECT_TRUE(set.theme.isEmpty());
        offer(set);
        QPixmapCache::clear();
        EXPECT_EQ(drawn(QStringLiteral("hourglass"), 24, Qt::black), expected);
    }
}

TEST_F(StartSymbolsTest, WhatAStartDrewBeforeItsGateOpenedIsWrittenBackFromFreshDrawings)
{
    const QString file = home.file(QStringLiteral("cache/start-symbols"));
    // Last start's drawing of the hourglass is stale (the theme changed since): it serves this start
    // and is replaced by a fresh one in the file.
    offer(setUnderCurrentTheme({solidRendering("hourglass", 24)}));
    // From here on, what is drawn while the gate is held is noted for this file.
    StartSymbols::rememberInto(file);
    symbolPixmap(QStringLiteral("hourglass"), 24, Qt::white);
    // The same symbol and size in another colour adds no second entry, as the kept mask has no
    // colour.
    symbolPixmap(QStringLiteral("hourglass"), 24, Qt::black);
    // Recorded as 16, its size in device pixels.
    symbolPixmap(QStringLiteral("timer"), 8, Qt::white, 2.0);
    symbolPixmap(QStringLiteral("checkmark"), 24, Qt::white);
    symbolPixmap(QStringLiteral("no.such.symbol"), 12, Qt::white);
    EXPECT_FALSE(QFileInfo::exists(file));

    StartGate::open();
    // The writing happens some time after the opening, so the file is polled; until it exists it
    // reads as an empty set.
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !StartSymbols::read(file).renderings.isEmpty(); }));
    const StartSymbolSet written = StartSymbols::read(file);
    EXPECT_EQ(written.theme, QIcon::themeName());
    EXPECT_EQ(written.fallbackTheme, QIcon::fallbackThemeName());
    QStringList drawnThere;
    for (const StartSymbolRendering& rendering : written.renderings) {
        drawnThere << QStringLiteral("%1@%2").arg(rendering.symbol).arg(rendering.pixelSize);
        // Compared with a mask drawn now, so the solid hourglass that was offered must not have
        // been copied into the file.
        EXPECT_EQ(rendering.mask, symbolMask(rendering.symbol, rendering.pixelSize)) << rendering.symbol.toStdString();
    }
    // The drawn-by-us check mark costs nothing and is not kept.
    EXPECT_EQ(drawnThere, (QStringList{"hourglass@24", "timer@16", "no.such.symbol@12"}));

    // Once the gate is open, what was prepared is let go and symbols draw as ever.
    QImage solid(24, 24, QImage::Format_ARGB32_Premultiplied);
    // This is what the offered hourglass would look like in white, so a different result shows it
    // is no longer used.
    solid.fill(Qt::white);
    QPixmapCache::clear();
    EXPECT_NE(drawn(QStringLiteral("hourglass"), 24, Qt::white), solid);
}

} // namespace
