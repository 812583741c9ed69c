// The list of text rows with a remove mark that settings pages show the user's entries in: one widget
// for any number of rows, kept by difference, as tall as its rows, removing through the mark or Delete.
#include "strip/TextRowList.h"

#include "platform/words/PlainText.h"

#include "support/Screenshots.h"

#include <QAbstractItemModel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tessarine::strip {
namespace {

// Each text serves as both the first field and the shown text, so distinct texts give rows that
// can be told apart. The third field stays empty, which leaves the row without a tooltip.
QList<TextRow> rowsOf(const QStringList& texts)
{
    QList<TextRow> rows;
    for (const QString& text : texts)
        rows.append(TextRow{text, text, {}});
    return rows;
}

TEST(TextRowList, CutListsCountWhatTheyLeaveOutInTheUsersDigits)
{
    // A default-constructed QLocale takes the default of this moment, so it can be put back before
    // the checks and later tests don't inherit German or American grouping.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString german = moreRowsText(2950);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const QString english = moreRowsText(2950);
    QLocale::setDefault(before);
    EXPECT_EQ(german, QStringLiteral("and 2.950 more"));
    EXPECT_EQ(english, QStringLiteral("and 2,950 more"));
}

TEST(TextRowList, ThousandsOfRowsAreOneWidgetFollowedByDifference)
{
    TextRowList list(TextRowLook{});
    list.resize(300, 10);
    QStringList texts;
    for (int i = 0; i < 3000; ++i)
        texts.append(QStringLiteral("entry %1").arg(i));
    // Counted while the list is still empty, as the baseline that 3000 rows must not raise.
    const int widgets = int(list.findChildren<QWidget*>().size());
    list.setRows(rowsOf(texts));
    EXPECT_EQ(list.texts(), texts);
    EXPECT_EQ(list.findChildren<QWidget*>().size(), widgets) << "rows are drawn, not made";
    // Integer division drops a remainder, so multiplying back by 3000 below also proves that the
    // height is a whole number of equal rows.
    const int rowHeight = list.height() / 3000;
    EXPECT_GT(rowHeight, 0);
    EXPECT_EQ(list.height(), rowHeight * 3000) << "as tall as its rows";

    // The spies start after the first fill, so they count only the three small updates that
    // follow.
    QSignalSpy inserted(list.model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(list.model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(list.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(list.model(), &QAbstractItemModel::modelReset);
    texts.append(QStringLiteral("one more"));
    list.setRows(rowsOf(texts));
    // The append made 3001 rows and this brings them back to 3000, which is why the height checked
    // at the end equals the first one.
    texts.removeAt(10);
    list.setRows(rowsOf(texts));
    // Only the shown text of row 5 changes; its first field is still "entry 5". The list must
    // therefore report a change to that row, not a removal and an insertion.
    QList<TextRow> renamed = rowsOf(texts);
    renamed[5].text = QStringLiteral("renamed");
    list.setRows(renamed);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(removed.count(), 1);
    // An assertion that stops the test, because first() below needs a recorded signal.
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex().row(), 5);
    EXPECT_EQ(changed.first().at(1).toModelIndex().row(), 5);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(list.height(), rowHeight * 3000);

    list.setRows({});
    EXPECT_TRUE(list.isHidden()) << "an empty list takes no room";
}

TEST(TextRowList, TheMarkOrDeleteRemovesTheRowAndPlainTextStaysPlain)
{
    TextRowLook look;
    look.removeName = QStringLiteral("Stop watching %1");
    TextRowList list(look);
    list.resize(300, 10);
    list.setRows({{"a", "<b>first</b>", "/a"}, {"b", "second", {}}});
    list.show();
    QList<int> removed;
    // The callback only records row numbers, in order: the mark on row 1 and then Delete on row 0
    // give {1, 0}.
    list.onRemove = [&removed](int row) { removed.append(row); };

    EXPECT_EQ(list.removeName(0), QStringLiteral("Stop watching <b>first</b>"));
    EXPECT_EQ(list.model()->index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("/a"));
    EXPECT_FALSE(list.model()->index(1, 0).data(Qt::ToolTipRole).isValid());
    // A press on the text is no removal; on the mark, it is.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualRect(list.model()->index(1, 0)).topLeft() + QPoint(8, 4));
    EXPECT_TRUE(removed.isEmpty());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.removeRectOf(1).center());
    EXPECT_EQ(removed, QList<int>{1});
    // Delete acts on the current row, so row 0 is made current first.
    list.setCurrentIndex(list.model()->index(0, 0));
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(removed, (QList<int>{1, 0}));
    tessarine::testing::saveScreenshot(list, QStringLiteral("text-row-list"));
}

// What a painted row lays out of its text: never the whole of a text of megabytes (a to-do another
// program wrote, a stored path), always one line, and short text as it is.
TEST(RowLineText, LaysOutOneBoundedLine)
{
    const QFontMetrics metrics(QFont{});
    // Room for 4000 letters, so that the limit on characters, not the width of the row, is what
    // cuts the long texts.
    const int wide = metrics.horizontalAdvance(QStringLiteral("x")) * 4000;
    struct Case {
        const char* what;
        QString text;
        QString shown; // empty: cut with an ellipsis
    };
    const Case cases[] = {
        {"a short title", QStringLiteral("Water the plants"), QStringLiteral("Water the plants")},
        {"a title over lines", QStringLiteral("first\nsecond\tthird"), QStringLiteral("first second third")},
        {"a title of megabytes, on a row wide enough for far more than the bound",
         QStringLiteral("la ").repeated(700'000),
         {}},
        {"a path of megabytes on one line", QStringLiteral("/a").repeated(1'000'000), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = rowLineText(c.text, metrics, Qt::ElideRight, wide);
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(shown, c.shown);
            continue;
        }
        // The bound includes the ellipsis.
        EXPECT_LE(shown.size(), tessarine::platform::kOutsideTextChars);
        EXPECT_TRUE(shown.endsWith(u'…'));
        // Without the ellipsis, and without a space the cut may have left before it, the rest must
        // be the unchanged beginning of the text.
        EXPECT_TRUE(c.text.startsWith(shown.chopped(1).trimmed()));
    }
}

} // namespace
} // namespace tessarine::strip
