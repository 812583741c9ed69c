#include "settings/WidgetIconView.h"

#include "platform/symbols/EmojiText.h"
#include "platform/symbols/SymbolMap.h"
#include "platform/symbols/SymbolRenderings.h"
#include "settings/WidgetCatalogue.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

using namespace tessarine::settings;
using tessarine::platform::hasSymbol;
using tessarine::platform::isSingleEmoji;
using tessarine::platform::SymbolRenderings;
using Kind = WidgetIconView::Kind;

namespace {

QImage render(const QString& icon, qreal size, const QColor& color, const QString& pngName)
{
    WidgetIconView view(icon, size, color);
    view.resize(view.sizeHint());
    // Symbols and assets are drawn on a worker first.
    view.prepare();
    EXPECT_TRUE(tessarine::testing::waitUntil([] { return !SymbolRenderings::shared().isBusy(); }));
    const QImage image = view.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QDir().mkpath(QStringLiteral(TESSARINE_BUILD_DIR "/test-output/registry"));
    image.save(QStringLiteral(TESSARINE_BUILD_DIR "/test-output/registry/") + pngName + QStringLiteral(".png"));
    return image;
}

int opaquePixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    return count;
}

// How many clearly visible pixels are close to the colour (ignoring alpha edges).
int pixelsNear(const QImage& image, const QColor& color)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qAlpha(p) < 200)
                continue;
            if (qAbs(qRed(p) - color.red()) < 40 && qAbs(qGreen(p) - color.green()) < 40
                && qAbs(qBlue(p) - color.blue()) < 40)
                ++count;
        }
    }
    return count;
}

// Clear pixels that no clear path joins to the picture's edge: what is cut out of a figure. A
// plain tinted silhouette has none.
int enclosedClearPixels(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    auto clear = [&](int x, int y) { return qAlpha(image.pixel(x, y)) < 128; };
    QList<bool> reached(w * h, false);
    QList<QPoint> pending;
    for (int x = 0; x < w; ++x)
        pending << QPoint(x, 0) << QPoint(x, h - 1);
    for (int y = 0; y < h; ++y)
        pending << QPoint(0, y) << QPoint(w - 1, y);
    while (!pending.isEmpty()) {
        const QPoint p = pending.takeLast();
        if (p.x() < 0 || p.y() < 0 || p.x() >= w || p.y() >= h || reached[p.y() * w + p.x()] || !clear(p.x(), p.y()))
            continue;
        reached[p.y() * w + p.x()] = true;
        pending << p + QPoint(1, 0) << p - QPoint(1, 0) << p + QPoint(0, 1) << p - QPoint(0, 1);
    }
    int enclosed = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            enclosed += clear(x, y) && !reached[y * w + x] ? 1 : 0;
    return enclosed;
}

} // namespace

TEST(WidgetIconView, ChoosesTheDrawingRuleFromTheIconText)
{
    struct Case {
        QString icon;
        Kind kind;
    };
    const Case cases[] = {
        {QString::fromUcs4(U"\U0001F600"), Kind::Emoji},            // grinning face
        {QString::fromUcs4(U"\U0001F44D\U0001F3FD"), Kind::Emoji},  // thumbs up with a skin tone: one character
        {QString::fromUcs4(U"\U0001F600\U0001F600"), Kind::Symbol}, // two characters
        {QStringLiteral("7"), Kind::Emoji},                         // digits carry the Emoji property
        {QStringLiteral("a"), Kind::Symbol},
        {QString(), Kind::Symbol},
        {QStringLiteral("asset:SlackWidgetIcon"), Kind::Asset},
        {QStringLiteral("asset:  SlackWidgetIcon \n"), Kind::Asset},
        {QStringLiteral("asset:"), Kind::Symbol},
        {QStringLiteral("asset:   "), Kind::Symbol},
        {QStringLiteral("Asset:SlackWidgetIcon"), Kind::Symbol},
        {QStringLiteral("face.smiling"), Kind::Symbol},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon.toStdString());
        EXPECT_EQ(WidgetIconView::kindOf(c.icon), c.kind);
    }
    EXPECT_EQ(WidgetIconView::assetName(QStringLiteral("asset:  SlackWidgetIcon \n")), "SlackWidgetIcon");
    EXPECT_TRUE(isSingleEmoji(QString::fromUcs4(U"\u2764\uFE0F"))); // heart with variation selector
}

TEST(WidgetIconView, EveryCatalogueIconResolves)
{
    for (const AnyTessarineWidget& entry : widgetCatalogue()) {
        SCOPED_TRACE(entry.id().toStdString());
        switch (WidgetIconView::kindOf(entry.icon())) {
        case Kind::Emoji:
            break;
        case Kind::Asset:
            EXPECT_FALSE(WidgetIconView::assetPixmap(WidgetIconView::assetName(entry.icon()), 16).isNull());
            break;
        case Kind::Symbol:
            EXPECT_TRUE(hasSymbol(entry.icon())) << "no theme icon for " << entry.icon().toStdString();
            break;
        }
    }
    for (const char* feedSymbol : {"bell.badge", "megaphone", "arrow.down.circle"})
        EXPECT_TRUE(hasSymbol(feedSymbol)) << feedSymbol;
}

TEST(WidgetIconView, AssetsKeepTheirColoursAndSpacesAroundTheNameDrawTheSameImage)
{
    const QImage red = render("asset:JiraWidgetIcon", 32, Qt::red, "asset-red");
    const QImage blue = render("asset:JiraWidgetIcon", 32, Qt::blue, "asset-blue");
    const QImage spaced = render("asset:  JiraWidgetIcon  ", 32, Qt::red, "asset-spaced");
    EXPECT_EQ(red.size(), QSize(32, 32));
    EXPECT_GT(opaquePixels(red), 100);
    EXPECT_EQ(red, blue);
    EXPECT_EQ(red, spaced);
}

// The first paint of a symbol shows nothing while a worker draws it; the view is then painted again
// without anyone asking, with the symbol symbolPixmap draws.
TEST(WidgetIconView, AShownViewPaintsItsSymbolOnceItIsDrawn)
{
    const QColor ink(200, 40, 90);
    WidgetIconView view(QStringLiteral("square.and.arrow.up"), 23, ink);
    view.resize(view.sizeHint());
    int paints = 0;
    struct PaintCounter : QObject {
        int* count;
        explicit PaintCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++*count;
            return false;
        }
    } counter(&paints);
    view.installEventFilter(&counter);
    view.show();
    // Nothing drew this symbol at this size before: the first paint starts its drawing.
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return paints >= 2; }));
    const QImage painted = view.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage expected = tessarine::platform::symbolPixmap(QStringLiteral("square.and.arrow.up"), 23, ink)
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(painted, expected);
}

TEST(WidgetIconView, SymbolsAreTintedWithTheForegroundStyle)
{
    const QImage green = render("hourglass", 32, QColor(0, 160, 0), "symbol-green");
    EXPECT_EQ(green.size(), QSize(32, 32));
    EXPECT_GT(pixelsNear(green, QColor(0, 160, 0)), 20);
    EXPECT_EQ(pixelsNear(green, Qt::black), 0);

    // An unknown name still draws something: the neutral glyph, tinted the same way.
    const QImage unknown = render("no.such.symbol", 32, QColor(0, 160, 0), "symbol-unknown");
    EXPECT_GT(pixelsNear(unknown, QColor(0, 160, 0)), 20);
    EXPECT_NE(green, unknown);
}

TEST(WidgetIconView, SelectionMarksResolveAndTellTheirStatesApart)
{
    // Views draw these next to widget cards and lists; the neutral glyph would make a checked and an
    // unchecked card look the same.
    for (const char* name : {"circle", "checkmark.circle.fill", "plus.circle", "plus.circle.fill", "rectangle.3.group",
                             "square.grid.2x2", "checkmark"})
        EXPECT_TRUE(hasSymbol(name)) << name;
    const QColor accent(0, 120, 220);
    const QImage unchecked = render("circle", 32, accent, "mark-unchecked");
    const QImage checked = render("checkmark.circle.fill", 32, accent, "mark-checked");
    const QImage unknown = render("no.such.symbol", 32, accent, "mark-unknown");
    EXPECT_NE(unchecked, checked);
    EXPECT_NE(unchecked, unknown);
    EXPECT_NE(checked, unknown);
    // The filled mark covers much more than the ring, and the check is cut out of it.
    EXPECT_GT(pixelsNear(checked, accent), pixelsNear(unchecked, accent));
    EXPECT_LT(checked.pixelColor(14, 20).alpha(), 128) << "a point on the check";
}

TEST(WidgetIconView, EmojiIsDrawnAsText)
{
    const QImage image = render(QString::fromUcs4(U"\U0001F600"), 24, Qt::black, "emoji");
    EXPECT_GE(image.width(), 24);
    EXPECT_GE(image.height(), 24);
    EXPECT_GT(opaquePixels(image), 0);
}

// The theme draws these in colour; tinted to one colour they became plain blobs. Their figures keep
// the play mark, the folder's flap and the drive's slot as holes at the sidebar's size and larger.
TEST(WidgetIconView, TintedFiguresKeepWhatTellsThemApart)
{
    for (const char* symbol : {"play.rectangle.fill", "folder.fill", "externaldrive.fill"}) {
        for (const qreal size : {20.0, 32.0}) {
            SCOPED_TRACE(std::string(symbol) + " at " + std::to_string(int(size)));
            const QImage image =
                render(symbol, size, QColor(235, 235, 235), QStringLiteral("figure-%1-%2").arg(symbol).arg(size));
            EXPECT_GT(opaquePixels(image), size * size / 4);
            EXPECT_GE(enclosedClearPixels(image), 4);
        }
    }
}
