// The emoji page of the configure window: hiding emojis, the two steppers and the skin-tone picker.
#include "DeskViewFixture.h"
#include "widgets/desk/EmojiSettings.h"

#include "platform/unicode/Unicode.h"
#include "strip/TextRowList.h"
#include "support/MadeText.h"
#include "support/WaitUntil.h"
#include "widgets/desk/EmojiSettingsPage.h"

#include <QAbstractItemModel>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>

namespace tessarine::widgets::desk {
namespace {

using tessarine::testing::threeHundredEmoji;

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

// The field as a plain line field holding the whole text would look, cursor where `field`'s is.
QImage plainFieldHolding(const QLineEdit& field, const QString& text, int cursor)
{
    QLineEdit plain;
    plain.setFont(field.font());
    plain.resize(field.size());
    plain.setText(text);
    plain.setCursorPosition(cursor);
    return plain.grab().toImage();
}

// Whether two drawings of a line are the same to the eye: glyphs set from another start in the text
// may sit a fraction of a pixel apart, so each pixel is matched within two pixels to either side.
bool sameToTheEye(const QImage& shown, const QImage& expected)
{
    if (shown.size() != expected.size())
        return false;
    auto near = [](QRgb a, QRgb b) {
        constexpr int kShade = 128;
        return std::abs(qRed(a) - qRed(b)) <= kShade && std::abs(qGreen(a) - qGreen(b)) <= kShade
               && std::abs(qBlue(a) - qBlue(b)) <= kShade;
    };
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            bool matched = false;
            for (int dx = -2; dx <= 2 && !matched; ++dx) {
                const int from = std::clamp(x + dx, 0, shown.width() - 1);
                matched = near(shown.pixel(x, y), expected.pixel(from, y));
            }
            if (!matched)
                return false;
        }
    }
    return true;
}

// The toolkit decodes the picture of every colour emoji its line holds at each layout and paint (and
// the cursor blinks), so hundreds pasted would cost hundreds of decodes per event. The line holds what
// it shows; the page keeps the rest, and the field looks, moves, cuts and hides as if it held all.
TEST_F(EmojiSettingsPageTest, APasteOfHundredsOfEmojiIsKeptWholeWhileTheLineHoldsWhatItShows)
{
    EmojiSettingsPage section(store);
    section.resize(420, 600);
    showInWindow(section);
    QLineEdit* field = section.hideField();
    const QString pasted = threeHundredEmoji();
    QGuiApplication::clipboard()->setText(pasted);
    qsizetype mostHeld = 0;
    QObject watcher;
    QObject::connect(field, &QLineEdit::textChanged, &watcher, [&](const QString& line) {
        mostHeld = std::max(mostHeld, platform::unicode::graphemeCount(line));
    });

    QElapsedTimer timer;
    timer.start();
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(section.hideText(), pasted);
    EXPECT_LT(mostHeld, 100) << "the line took every emoji pasted in, if only for one layout";
    EXPECT_TRUE(section.addButton()->isEnabled());
    // Shown as a plain field holding the whole text shows it, cursor at the same place in the text.
    auto looksWhole = [&](const QString& step, qsizetype cursor) {
        const QImage shown = field->grab().toImage();
        const QImage whole = plainFieldHolding(*field, section.hideText(), int(cursor));
        if (sameToTheEye(shown, whole))
            return true;
        shown.save(tessarine::testing::screenshotPath(QStringLiteral("emoji-hide-field-") + step));
        whole.save(tessarine::testing::screenshotPath(QStringLiteral("emoji-hide-field-whole-") + step));
        return false;
    };
    EXPECT_TRUE(looksWhole(QStringLiteral("pasted"), pasted.size()));

    // The keys to the ends reach the text's ends; a character deleted is gone from the whole.
    struct Step {
        const char* what;
        Qt::Key key;
        QString whole;
        bool atStart;
    };
    const QString firstGone = pasted.mid(2);
    for (const Step& step :
         {Step{"Home", Qt::Key_Home, pasted, true}, Step{"Delete at the start", Qt::Key_Delete, firstGone, true},
          Step{"End", Qt::Key_End, firstGone, false},
          Step{"Backspace at the end", Qt::Key_Backspace, firstGone.chopped(2), false}}) {
        QTest::keyClick(field, step.key);
        EXPECT_EQ(section.hideText(), step.whole) << step.what;
        EXPECT_EQ(field->cursorPosition(), step.atStart ? 0 : field->text().size()) << step.what;
        EXPECT_LT(platform::unicode::graphemeCount(field->text()), 100) << step.what;
        EXPECT_TRUE(looksWhole(QString::fromLatin1(step.what), step.atStart ? 0 : step.whole.size())) << step.what;
    }

    // Selected to its ends, the whole text is cut.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), firstGone.chopped(2));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(section.hideText().isEmpty());
    EXPECT_FALSE(section.addButton()->isEnabled());

    // Pasted again and taken with Return: every emoji is hidden, once each, in the order pasted.
    QGuiApplication::clipboard()->setText(pasted + pasted);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_LT(timer.elapsed(), tessarine::testing::kEventBoundMs) << "the page froze";
    EXPECT_EQ(emojiSettings::hiddenFromWidget.get(store), platform::unicode::graphemes(pasted));
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(section.hideText().isEmpty());
    QGuiApplication::clipboard()->clear();
}

} // namespace
} // namespace tessarine::widgets::desk
