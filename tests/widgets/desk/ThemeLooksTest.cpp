#include "widgets/desk/ThemeLooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tessarine::widgets::desk {
namespace {

// A home with ~/.themes and two data folders, themes written into them as files.
class ThemeFoldersFixture : public ::testing::Test {
protected:
    ThemeFoldersFixture() : folders{{root.filePath("data-home"), root.filePath("data-system")}, root.filePath("home")}
    {
    }

    void write(const QString& path, const QByteArray& text)
    {
        const QString full = root.filePath(path);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(full).absolutePath()));
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir root;
    ThemeFolders folders;
};

// A GTK theme is told light or dark by the window background its style sheets define, whatever its
// name says; the sheets are followed through the imports inside the theme's own folder, definitions
// referring to others are looked up, and a theme with only a gtk-2.0 colour scheme is read from it.
TEST_F(ThemeFoldersFixture, AGtkThemeIsToldByItsBackground)
{
    write("data-home/themes/Nokto/gtk-3.0/gtk.css", "/* main */\n@import url(\"gtk-main.css\");\n");
    write("data-home/themes/Nokto/gtk-3.0/gtk-main.css",
          "@define-color theme_fg_color #eeeeee;\n@define-color theme_bg_color #263238;\n");
    write("data-system/themes/Dracula/gtk-3.0/gtk.css",
          "/* @define-color theme_bg_color #ffffff; */\n@define-color theme_bg_color rgb(40, 42, 54);\n");
    write("data-system/themes/Paper/gtk-3.0/gtk.css",
          "@define-color bg_color #f5f5f5;\n@define-color theme_bg_color @bg_color;\n");
    write("data-system/themes/Shaded/gtk-3.0/gtk.css",
          "@define-color base #fafafa;\n@define-color theme_bg_color shade(@base, 0.2);\n");
    // A name that says dark on a light theme.
    write("data-system/themes/Darkroom/gtk-3.0/gtk.css", "@define-color theme_bg_color #eeeeec;\n");
    write("data-system/themes/Oldie/gtk-2.0/gtkrc",
          "gtk-color-scheme = \"fg_color:#eeeeee\\nbg_color:#303030\\nbase_color:#202020\"\n");
    // Sheets that import each other, and an import leaving the theme's folder, are not followed for ever
    // nor outside it.
    write("data-system/themes/Loop/gtk-3.0/gtk.css",
          "@import url(\"b.css\");\n@define-color theme_bg_color #fdfdfd;\n");
    write("data-system/themes/Loop/gtk-3.0/b.css", "@import url(\"gtk.css\");\n");
    write("data-system/themes/Outside/gtk-3.0/gtk.css",
          "@import url(\"../../../../data-home/themes/Nokto/gtk-3.0/gtk-main.css\");\n");
    // The same name in ~/.themes and a data folder: ~/.themes first, as GTK looks.
    write("home/.themes/Twin/gtk-3.0/gtk.css", "@define-color theme_bg_color #101010;\n");
    write("data-home/themes/Twin/gtk-3.0/gtk.css", "@define-color theme_bg_color #f0f0f0;\n");
    // Compiled into a resource: nothing to read, so the name is the only hint.
    write("data-system/themes/Compiled/gtk-3.0/gtk.css", "@import url(\"resource:///org/compiled/gtk.css\");\n");

    const struct {
        const char* theme;
        bool dark;
        bool colourRead;
    } cases[] = {
        {"Nokto", true, true},        {"Dracula", true, true},       {"Paper", false, true},
        {"Shaded", true, true},       {"Darkroom", false, true},     {"Oldie", true, true},
        {"Loop", false, true},        {"Outside", false, false},     {"Twin", true, true},
        {"Compiled", false, false},   {"Adwaita-dark", true, false}, {"Adwaita", false, false},
        {"Absent-Dark", true, false}, {"Absent", false, false},      {"../data-home/themes/Nokto", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.theme);
        EXPECT_EQ(gtkThemeLooksDark(QString::fromUtf8(c.theme), folders), c.dark);
        EXPECT_EQ(gtkThemeBackground(QString::fromUtf8(c.theme), folders).has_value(), c.colourRead);
    }
}

// A KDE colour scheme is told by its window background, not by another section's nor by its name.
TEST_F(ThemeFoldersFixture, AKdeColourSchemeIsToldByItsWindowBackground)
{
    write("data-home/color-schemes/Nordic.colors",
          "[General]\nName=Nordic\n\n[Colors:Window]\nBackgroundAlternate=59,66,82\nBackgroundNormal=46,52,64\n");
    write("data-system/color-schemes/Paperback.colors",
          "[Colors:View]\nBackgroundNormal=20,20,20\n[Colors:Window]\nBackgroundNormal = 239,240,241\n");
    write("data-system/color-schemes/MidnightLight.colors", "[Colors:Window]\nBackgroundNormal=30,30,30\n");
    write("data-system/color-schemes/Broken.colors", "[Colors:Window]\nBackgroundNormal=not,a,colour\n");
    const struct {
        const char* scheme;
        bool dark;
    } cases[] = {
        {"Nordic", true},  {"Paperback", false}, {"MidnightLight", true},
        {"Broken", false}, {"BreezeDark", true}, {"BreezeLight", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scheme);
        EXPECT_EQ(kdeColorSchemeLooksDark(QString::fromUtf8(c.scheme), folders), c.dark);
    }
}

} // namespace
} // namespace tessarine::widgets::desk
