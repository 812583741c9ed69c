/*
 * Checks that the widget folders draw text alike: each folder's own font and colour helpers are
 * compared with the shared ones in strip. The tests go through a table of folders and repeat the
 * font checks with the application font at 9 and 14 points, so that a size fixed in pixels would
 * be noticed. The application font is global to the process, so a guard sets it and puts it back.
 * Sheets are also saved as pictures for a person to compare.
 */
#include "configure/ConfigureAppearance.h"
#include "strip/StripPopover.h"
#include "strip/TextStyle.h"
#include "widgets/agenda/TodoRowLabel.h"
#include "widgets/desk/DeskStyle.h"
#include "widgets/market/MarketStyle.h"
#include "widgets/team/JiraViewStyle.h"
#include "widgets/trackers/TrackerStyle.h"

#include "support/Screenshots.h"

#include <QApplication>
#include <QFontInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPalette>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace tessarine::testing {
namespace {

// A folder's caption, body and title as its views ask for them, through the names the folder uses.
struct FolderLook {
    const char* folder;
    // The folders name their helpers and order their arguments differently. Wrapping them in
    // functions of one shape lets the same loop test them all.
    std::function<QFont(strip::TextStyle)> font;
    std::function<QColor(const QPalette&)> secondary;
};

const QList<FolderLook>& folders()
{
    // Built once, on the first call. A new folder joins the font and secondary colour tests by
    // getting a row here.
    static const QList<FolderLook> looks = {
        {"desk", [](strip::TextStyle style) { return widgets::desk::textStyleFont(style); },
         [](const QPalette& palette) {
             return widgets::desk::labelColor(palette, widgets::desk::LabelLevel::secondary);
         }},
        {"trackers", [](strip::TextStyle style) { return widgets::trackers::textStyleFont(style); },
         [](const QPalette& palette) {
             return widgets::trackers::shadeColor(palette, widgets::trackers::Shade::secondary);
         }},
        {"market", [](strip::TextStyle style) { return widgets::market::textStyleFont(style); },
         [](const QPalette& palette) { return widgets::market::toneColor(widgets::market::Tone::secondary, palette); }},
        {"team", [](strip::TextStyle style) { return widgets::team::jiraFont(style); },
         [](const QPalette& palette) {
             return widgets::team::jiraTextColor(palette, widgets::team::JiraTextColor::secondary);
         }},
    };
    return looks;
}

// The two arrays run in parallel, and the loops below count to 3: a role added to one needs its
// name in the other and a new limit there.
const strip::TextStyle kRoles[] = {strip::TextStyle::caption, strip::TextStyle::body, strip::TextStyle::title2};
const char* const kRoleNames[] = {"caption", "body", "title"};

// The application font for the length of a test.
class AppFontGuard {
public:
    // The old font is saved before the new one is set, and the destructor puts it back even when
    // an assertion leaves the test early. Fonts asked for before the guard exists would still
    // follow the old size.
    explicit AppFontGuard(double points) : m_saved(QApplication::font())
    {
        QFont font = m_saved;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~AppFontGuard() { QApplication::setFont(m_saved); }

private:
    QFont m_saved;
};

QImage renderLabel(const QFont& font, const QString& text)
{
    // The label is sized to its text, so a font that is wider or taller also changes the size of
    // the picture and not just its pixels.
    QLabel label(text);
    label.setFont(font);
    label.adjustSize();
    return label.grab().toImage();
}

TEST(TypeRampTest, EveryFolderDrawsTheSameCaptionBodyAndTitleAtEachFontSize)
{
    QList<int> bodyPixels;
    for (const double points : {9.0, 14.0}) {
        // The guard lives for one round of the loop, so the 9 point font is put back before the 14
        // point one is set.
        const AppFontGuard appFont(points);
        const QString size = QString::number(points);

        // A sheet a person can look at: one row per folder, its caption, body and title.
        QWidget sheet;
        // The sheet owns the layout, and addWidget() hands it the labels, so everything made with
        // new here is freed with the sheet.
        auto* grid = new QGridLayout(&sheet);
        for (int row = 0; row < folders().size(); ++row) {
            const FolderLook& look = folders()[row];
            grid->addWidget(new QLabel(QString::fromLatin1(look.folder)), row, 0);
            for (int role = 0; role < 3; ++role) {
                auto* label = new QLabel(QStringLiteral("%1 %2 pt").arg(QString::fromLatin1(kRoleNames[role]), size));
                label->setFont(look.font(kRoles[role]));
                grid->addWidget(label, row, role + 1);
            }
        }
        sheet.adjustSize();
        saveScreenshot(sheet, QStringLiteral("look/type-ramp-%1pt").arg(size));

        for (int role = 0; role < 3; ++role) {
            const QString text = QStringLiteral("Quick brown %1").arg(QString::fromLatin1(kRoleNames[role]));
            // Taken while the guard is in force, so the reference follows the same application
            // font as the folders' fonts.
            const QFont reference = strip::textStyleFont(kRoles[role]);
            const QImage expected = renderLabel(reference, text);
            for (const FolderLook& look : folders()) {
                SCOPED_TRACE(std::string(look.folder) + " " + kRoleNames[role] + " at " + size.toStdString() + " pt");
                const QFont font = look.font(kRoles[role]);
                EXPECT_DOUBLE_EQ(font.pointSizeF(), reference.pointSizeF());
                EXPECT_EQ(font.weight(), reference.weight());
                // Size and weight give a readable message when they differ. Comparing the drawn
                // text also catches what they miss, such as another family or slant.
                EXPECT_EQ(renderLabel(font, text), expected);
            }
        }

        // The ramp climbs, and it is the user's font that sets it.
        const int caption = QFontInfo(strip::textStyleFont(strip::TextStyle::caption)).pixelSize();
        const int body = QFontInfo(strip::textStyleFont(strip::TextStyle::body)).pixelSize();
        const int title = QFontInfo(strip::textStyleFont(strip::TextStyle::title2)).pixelSize();
        EXPECT_LT(caption, body) << points;
        EXPECT_LT(body, title) << points;
        // The body role is the application font's own size; caption and title lie below and above
        // it.
        EXPECT_EQ(body, QFontInfo(QApplication::font()).pixelSize()) << points;
        bodyPixels.append(body);
    }
    EXPECT_LT(bodyPixels[0], bodyPixels[1]);
}

TEST(TypeRampTest, EveryFolderShadesSecondaryTextAlikeInBothLooks)
{
    // Black text stands for a light look and near-white text for a dark one. A shade with a fixed
    // colour could match one of them but not both.
    for (const QColor text : {QColor(Qt::black), QColor(235, 235, 235)}) {
        QPalette palette;
        palette.setColor(QPalette::WindowText, text);
        const QColor expected = strip::textShade(palette, strip::TextShade::secondary);
        // rgb() leaves the opacity out, so this says that secondary text keeps the text colour
        // itself. It is set apart by its opacity, which lies above that of the tertiary shade.
        EXPECT_EQ(expected.rgb(), text.rgb());
        EXPECT_GT(expected.alphaF(), strip::textShade(palette, strip::TextShade::tertiary).alphaF());
        for (const FolderLook& look : folders())
            EXPECT_EQ(look.secondary(palette), expected) << look.folder;
    }
}

// A label in the secondary role (the trackers' captions, the settings pages' notes) reads in the same
// shade as secondary text a view paints, in a dark strip popover and in the configure window's looks.
TEST(TypeRampTest, SecondaryLabelsAndPaintedSecondaryTextShareOneShade)
{
    auto* label = new QLabel(QStringLiteral("Focus time"));
    widgets::trackers::applyTextStyle(label, strip::TextStyle::caption, QFont::Normal,
                                      widgets::trackers::Shade::secondary);
    // The popover becomes an ancestor of the label, as asserted next, and deletes it at the end.
    // The label is put inside first because it takes its palette from there.
    strip::StripPopover popover(label, QSize(200, 100), true, QRect(0, 0, 10, 10));
    ASSERT_TRUE(popover.isAncestorOf(label));
    // The colour is looked up through the label's own foreground role, so the check holds for
    // whichever palette role the style has chosen.
    EXPECT_EQ(label->palette().color(label->foregroundRole()),
              strip::textShade(label->palette(), strip::TextShade::secondary));

    for (const auto scheme : {configure::ColorScheme::light, configure::ColorScheme::dark}) {
        const QPalette palette = configure::AppearanceResolver::paletteFor(scheme);
        // The configure window carries the secondary shade in the palette's placeholder role, so
        // both of its schemes have to agree with the painted shade.
        EXPECT_EQ(palette.color(QPalette::PlaceholderText), strip::textShade(palette, strip::TextShade::secondary));
    }
}

// Folders whose views once sized text in fixed pixels now size it from the user's font too: a task's
// title is the ramp's subheadline and its mark keeps to the text's height.
TEST(TypeRampTest, ATaskRowFollowsTheUsersFont)
{
    QList<double> markSizes;
    for (const double points : {9.0, 14.0}) {
        const AppFontGuard appFont(points);
        widgets::agenda::TodoItem item;
        item.title = QStringLiteral("Water the plants");
        // A completed task has its title struck out. That is drawn on top of the ramp's font and
        // must not change its size.
        item.isCompleted = true;
        widgets::agenda::TodoRowLabel row(item, strip::TextStyle::subheadline, 1);
        const QFont expected = strip::textStyleFont(strip::TextStyle::subheadline);
        EXPECT_DOUBLE_EQ(row.titleLabel()->font().pointSizeF(), expected.pointSizeF()) << points;
        EXPECT_TRUE(row.titleLabel()->font().strikeOut());
        // The mark is two pixels larger than the text, measured from the font really used. A mark
        // of fixed size would fail at one of the two font sizes.
        EXPECT_EQ(row.mark()->pixelSize(), QFontInfo(expected).pixelSize() + 2) << points;
        markSizes.append(row.mark()->pixelSize());
        row.adjustSize();
        saveScreenshot(row, QStringLiteral("look/task-row-%1pt").arg(points));
    }
    EXPECT_LT(markSizes[0], markSizes[1]);
}

} // namespace
} // namespace tessarine::testing
