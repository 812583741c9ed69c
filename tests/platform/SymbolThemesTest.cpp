// Every symbol the program draws, under the icon themes desktops really set: none may come out as an
// empty square because the desktop's theme lacks its name.
#include "platform/symbols/SymbolMap.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tessarine::platform;

namespace {

// Sets the desktop's icon theme and the fallback theme its session names, as the desktop's platform
// integration does, for one test, and puts the previous ones back.
class IconThemeGuard {
public:
    explicit IconThemeGuard(const QString& theme, const QString& fallback = QStringLiteral("hicolor"))
    {
        // The map's own start-up settings first, so they cannot undo ours and are what comes back.
        hasSymbol(QStringLiteral("hourglass"));
        m_theme = QIcon::themeName();
        m_fallback = QIcon::fallbackThemeName();
        m_paths = QIcon::themeSearchPaths();
        QIcon::setThemeName(theme);
        QIcon::setFallbackThemeName(fallback);
    }
    ~IconThemeGuard()
    {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setFallbackThemeName(m_fallback);
        QIcon::setThemeName(m_theme);
    }

private:
    QString m_theme;
    QString m_fallback;
    QStringList m_paths;
};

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
    ASSERT_TRUE(QFileInfo(QStringLiteral("/usr/share/icons/%1/index.theme").arg(theme)).isFile()) << "theme not installed";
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

INSTANTIATE_TEST_SUITE_P(Desktops, SymbolThemesTest,
                         ::testing::Values(DesktopIcons{"Adwaita", "gnome"}, DesktopIcons{"breeze", "hicolor"},
                                           DesktopIcons{"hicolor", "hicolor"}),
                         [](const ::testing::TestParamInfo<DesktopIcons>& info) { return std::string(info.param.theme); });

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
}

} // namespace
