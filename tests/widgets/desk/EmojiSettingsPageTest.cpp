// The emoji page of the configure window: hiding emojis, the two steppers and the skin-tone picker.
#include "DeskViewFixture.h"
#include "widgets/desk/EmojiSettings.h"

#include "strip/TextRowList.h"
#include "support/WaitUntil.h"
#include "widgets/desk/EmojiSettingsPage.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>

namespace tessarine::widgets::desk {
namespace {

const QString kThumbsUpMedium = QStringLiteral("\U0001F44D\U0001F3FD");
const QString kThumbsUp = QStringLiteral("\U0001F44D");
const QString kGrinning = QStringLiteral("\U0001F600");

TEST(EmojisToHideTest, TakesEachEmojiCharacterOnce)
{
    EXPECT_EQ(emojisToHide(kThumbsUpMedium + kGrinning, {}), (QStringList{kThumbsUpMedium, kGrinning}));
    EXPECT_EQ(emojisToHide(QStringLiteral("a") + kGrinning + QStringLiteral("b"), {}), QStringList{kGrinning});
    // Digits, "#" and "*" carry the Emoji property.
    EXPECT_EQ(emojisToHide(QStringLiteral("7#*"), {}),
              (QStringList{QStringLiteral("7"), QStringLiteral("#"), QStringLiteral("*")}));
    EXPECT_EQ(emojisToHide(kGrinning + kGrinning, {}), QStringList{kGrinning});
    EXPECT_TRUE(emojisToHide(kGrinning, {kGrinning}).isEmpty());
    // The toned and the plain thumb are different entries.
    EXPECT_EQ(emojisToHide(kThumbsUp, {kThumbsUpMedium}), QStringList{kThumbsUp});
    EXPECT_EQ(emojisToHide(QStringLiteral("\U0001F468\u200D\U0001F4BB"), {}),
              QStringList{QStringLiteral("\U0001F468\u200D\U0001F4BB")});
}

class EmojiSettingsPageTest : public testing::DeskViewTest {};

TEST_F(EmojiSettingsPageTest, FieldAddsEachEmojiOnceInOneWriteAndClears)
{
    EmojiSettingsPage section(store);
    QSignalSpy writes(defaults.get(), &platform::UserDefaults::valueChanged);
    section.hideField()->setText(QStringLiteral("x") + kThumbsUpMedium + kGrinning); // pasted
    QTest::keyClick(section.hideField(), Qt::Key_Return);
    EXPECT_EQ(emojiSettings::hiddenFromWidget.get(store), (QStringList{kThumbsUpMedium, kGrinning}));
    EXPECT_EQ(writes.count(), 1) << "the paste is written once, with every emoji it added";
    EXPECT_TRUE(section.hideField()->text().isEmpty());
    QApplication::processEvents();
    EXPECT_EQ(section.hiddenRows(), (QStringList{kThumbsUpMedium, kGrinning}));

    // Already hidden: nothing added, the field still empties.
    section.hideField()->setText(kGrinning);
    section.addButton()->click();
    EXPECT_EQ(emojiSettings::hiddenFromWidget.get(store).size(), 2);
    EXPECT_TRUE(section.hideField()->text().isEmpty());

    section.removeHiddenEmoji(kThumbsUpMedium);
    EXPECT_EQ(emojiSettings::hiddenFromWidget.get(store), QStringList{kGrinning});
    QApplication::processEvents();
    EXPECT_EQ(section.hiddenRows(), QStringList{kGrinning});
}

TEST_F(EmojiSettingsPageTest, BlankFieldDisablesThePlusAndReturnKeepsTheSpaces)
{
    EmojiSettingsPage section(store);
    EXPECT_FALSE(section.addButton()->isEnabled());
    QTest::keyClicks(section.hideField(), QStringLiteral("   "));
    EXPECT_FALSE(section.addButton()->isEnabled());
    QTest::keyClick(section.hideField(), Qt::Key_Return);
    EXPECT_EQ(section.hideField()->text(), QStringLiteral("   "));
    EXPECT_TRUE(emojiSettings::hiddenFromWidget.get(store).isEmpty());
    QTest::keyClicks(section.hideField(), QStringLiteral("a"));
    EXPECT_TRUE(section.addButton()->isEnabled());
}

TEST_F(EmojiSettingsPageTest, SteppersStayInRangeAndShowTheStoredValues)
{
    emojiSettings::widgetCount.set(store, 9);
    EmojiSettingsPage section(store);
    auto* widgetCount = section.findChild<QSpinBox*>(QStringLiteral("emojiWidgetCount"));
    auto* recents = section.findChild<QSpinBox*>(QStringLiteral("emojiGalleryRecentCount"));
    ASSERT_TRUE(widgetCount && recents);
    EXPECT_EQ(widgetCount->minimum(), 1);
    EXPECT_EQ(widgetCount->maximum(), 12);
    EXPECT_EQ(recents->minimum(), 5);
    EXPECT_EQ(recents->maximum(), 50);
    EXPECT_EQ(section.findChild<QLabel*>(QStringLiteral("emojiWidgetCount.value"))->text(), QStringLiteral("9"));
    widgetCount->stepUp();
    EXPECT_EQ(emojiSettings::widgetCount.get(store), 10);
    EXPECT_EQ(section.findChild<QLabel*>(QStringLiteral("emojiWidgetCount.value"))->text(), QStringLiteral("10"));
}

TEST_F(EmojiSettingsPageTest, SkinTonePickerWritesTheCodePointOrRemovesIt)
{
    emojiSettings::preferredSkinTone.set(store, QStringLiteral(" 1f3fe"));
    EmojiSettingsPage section(store);
    QComboBox* picker = section.skinTonePicker();
    EXPECT_EQ(picker->count(), 6);
    EXPECT_EQ(picker->currentText(), QStringLiteral("Medium-Dark"));
    EXPECT_EQ(picker->toolTip(),
              QStringLiteral("Neutral = standard yellow. Other options show only that skin tone variant."));

    picker->setCurrentIndex(3);
    emit picker->activated(3);
    EXPECT_EQ(emojiSettings::preferredSkinTone.get(store), QStringLiteral("1F3FD"));
    picker->setCurrentIndex(0);
    emit picker->activated(0);
    EXPECT_FALSE(emojiSettings::preferredSkinTone.get(store).has_value());
    EXPECT_FALSE(defaults->contains(QStringLiteral("emoji.preferredSkinTone")));

    // Something the gallery reads as no tone shows as Neutral.
    emojiSettings::preferredSkinTone.set(store, QStringLiteral("zz"));
    EXPECT_EQ(picker->currentText(), QStringLiteral("Neutral"));
    section.resize(420, section.sizeHint().height());
    showInWindow(section);
    saveScreenshot(section, QStringLiteral("emoji-settings"));
}

// A row of hundreds of pasted emojis: one write adds their rows to the one list, whose rows are never
// made again, so the page takes them in at once and keeps its widgets; the trash mark removes a row.
TEST_F(EmojiSettingsPageTest, HundredsOfPastedEmojisAreRowsOfOneListAddedInOneWrite)
{
    EmojiSettingsPage section(store);
    section.resize(420, 600);
    showInWindow(section);
    const int widgets = int(section.findChildren<QWidget*>().size());
    QAbstractItemModel* rows = section.hiddenList()->model();
    QSignalSpy inserted(rows, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(rows, &QAbstractItemModel::modelReset);
    QString pasted;
    for (char32_t emoji = 0x1F400; emoji < 0x1F400 + 300; ++emoji)
        pasted += QString::fromUcs4(&emoji, 1);
    const qsizetype count = emojisToHide(pasted, {}).size();
    ASSERT_GE(count, 250);
    section.hideField()->setText(pasted);
    int writes = 0;
    QObject watcher;
    emojiSettings::hiddenFromWidget.onChange(store, &watcher, [&] { ++writes; });
    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(section.hideField(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_LT(timer.elapsed(), tessarine::testing::kEventBoundMs) << "the page froze";
    EXPECT_EQ(emojiSettings::hiddenFromWidget.get(store).size(), count);
    EXPECT_EQ(section.hiddenRows().size(), count);
    EXPECT_EQ(writes, 1) << "every write is shown again by each view of the list";
    int insertedRows = 0;
    for (const QList<QVariant>& signal : std::as_const(inserted))
        insertedRows += signal.at(2).toInt() - signal.at(1).toInt() + 1;
    EXPECT_EQ(insertedRows, count) << "one row for each emoji, none made twice";
    EXPECT_EQ(reset.count(), 0) << "no row was made again";
    EXPECT_EQ(section.findChildren<QWidget*>().size(), widgets) << "the rows are no widgets of their own";

    strip::TextRowList* list = section.hiddenList();
    const QString first = section.hiddenRows().first();
    EXPECT_EQ(list->removeName(0), QStringLiteral("Remove ") + first);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->removeRectOf(0).center());
    EXPECT_FALSE(emojiSettings::hiddenFromWidget.get(store).contains(first));
    EXPECT_EQ(section.hiddenRows().size(), count - 1);
    EXPECT_EQ(reset.count(), 0);
}

} // namespace
} // namespace tessarine::widgets::desk
