#include "settings/FormControls.h"

#include "ConfigureFixture.h"
#include "configure/ConfigureAppearance.h"
#include "settings/SettingDeclaration.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace tessarine::configure {
namespace {

using testing::ConfigureTest;

const settings::DeclaredSetting<qint64> kCount{"formRowsCount", "formrows.count", 5};
const settings::DeclaredSetting<qint64> kMinutes{"formRowsMinutes", "formrows.minutes", 25};
const settings::DeclaredSetting<double> kOpacity{"formRowsOpacity", "formrows.opacity", 0.5};
const settings::DeclaredSetting<double> kRed{"formRowsRed", "formrows.red", 1.0};
const settings::DeclaredSetting<double> kGreen{"formRowsGreen", "formrows.green", 0.0};
const settings::DeclaredSetting<double> kBlue{"formRowsBlue", "formrows.blue", 0.0};

QString spokenName(QWidget* control)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

class FormRowsTest : public ConfigureTest {
protected:
    FormRowsTest()
    {
        page.resize(420, 300);
        new QVBoxLayout(&page);
    }

    template <typename T>
    T* add(QWidget* row)
    {
        page.layout()->addWidget(row);
        T* control = row->findChild<T*>();
        EXPECT_NE(control, nullptr);
        return control;
    }

    QWidget page;
};

// What a screen reader says on reaching a row's control is the label the row shows beside it, not
// "spin button 5"; a unit shown after a field is its description.
TEST_F(FormRowsTest, EveryRowNamesItsControlAfterItsLabel)
{
    auto& st = *store;
    const struct {
        const char* label;
        std::function<QWidget*()> control;
    } rows[] = {
        {"Work duration",
         [&] { return add<QLineEdit>(settings::makeNumberRow("Work duration", "min", kMinutes.model(st), "value")); }},
        {"Opacity",
         [&] {
             return add<QSlider>(settings::makeSliderRow(
                 "Opacity", kOpacity.model(st), "value", 0, 1, 0.05, 120, [](double v) { return QString::number(v); },
                 40));
         }},
        {"Images & photos",
         [&] {
             return add<QSpinBox>(settings::makeStepperRow("photo", "Images & photos", kCount.model(st), "value", 0, 20,
                                                           1, [](qint64 v) { return QString::number(v); }));
         }},
        {"Refresh every",
         [&] {
             return add<QComboBox>(settings::makeIntegerPicker(
                 "Refresh every", {{"1 min", 1}, {"5 min", 5}}, [] { return qint64(5); }, [](qint64) {}, "refresh"));
         }},
        {"Tint",
         [&] {
             auto* tint = new settings::SettingColorModel(st, kRed, kGreen, kBlue, nullptr, &page);
             return add<settings::ColorWell>(settings::makeColorWellRow("Tint", tint, "color", false));
         }},
        // Rows a page builds around a control of its own.
        {"Skin tone & shade",
         [&] {
             auto* picker = new QComboBox;
             picker->addItems({"Neutral", "Dark"});
             return add<QComboBox>(settings::makeLabelledRow("Skin tone & shade", picker));
         }},
        {"Folder", [&] { return add<QLineEdit>(settings::makeLabelledRow("Folder", new QLineEdit)); }},
    };
    settings::installControlAccessibility();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        QWidget* control = row.control();
        ASSERT_NE(control, nullptr);
        // On Linux a drop-down list is named after its current choice; its label is tied to it instead.
        if (auto* box = qobject_cast<QComboBox*>(control)) {
            EXPECT_EQ(spokenName(control), box->currentText());
        } else {
            EXPECT_EQ(spokenName(control), QString::fromUtf8(row.label));
        }
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        const auto labels = accessible->relations(QAccessible::Label);
        const bool labelled = std::any_of(labels.cbegin(), labels.cend(), [&](const auto& relation) {
            return relation.first->text(QAccessible::Name) == QString::fromUtf8(row.label);
        });
        EXPECT_TRUE(labelled) << "no label relation";
    }
    auto* minutes = page.findChild<QLineEdit*>("formRowsMinutes");
    ASSERT_NE(minutes, nullptr);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(minutes)->text(QAccessible::Description), "min");
    // The "&" is not taken for a shortcut: the label tied to its control shows it as a label with the
    // same words and no control does.
    page.show();
    for (const char* words : {"Images & photos", "Skin tone & shade"}) {
        SCOPED_TRACE(words);
        const auto labels = page.findChildren<QLabel*>();
        const auto tied = std::find_if(labels.cbegin(), labels.cend(), [&](QLabel* label) {
            return label->buddy() && QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name) == words;
        });
        ASSERT_NE(tied, labels.cend());
        QLabel plain(QString::fromUtf8(words), &page);
        plain.setFont((*tied)->font());
        plain.setPalette((*tied)->palette());
        plain.resize((*tied)->size());
        EXPECT_EQ((*tied)->grab().toImage(), plain.grab().toImage());
    }
}

// A number field shows any whole number its setting holds in the user's own writing (group separators,
// other digits) and takes back a typed one; a page of text dropped or pasted into it is held to that
// length and writes nothing.
TEST_F(FormRowsTest, ANumberFieldHoldsEveryWholeNumberAndNoPageOfText)
{
    const QLocale before;
    const QLocale locales[] = {
        QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::French, QLocale::France), // a narrow no-break space between groups
        QLocale(QLocale::Hindi, QLocale::India),   // groups of two after the first three
        QLocale(QLocale::Arabic, QLocale::Egypt),  // its own digits
    };
    const QString page = QStringLiteral("file:///home/user/Pictures/Holiday/IMG_20260700 edited.jpg\n").repeated(200);
    auto& st = *store;
    for (const QLocale& locale : locales) {
        SCOPED_TRACE(locale.name().toStdString());
        QLocale::setDefault(locale);
        kCount.set(st, std::numeric_limits<qint64>::min());
        auto* field = add<QLineEdit>(settings::makeNumberRow("Count", "items", kCount.model(st), "value"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->text(), locale.toString(std::numeric_limits<qint64>::min()));

        field->setText(locale.toString(std::numeric_limits<qint64>::max()));
        emit field->editingFinished();
        EXPECT_EQ(kCount.get(st), std::numeric_limits<qint64>::max());

        field->selectAll();
        field->insert(page);
        EXPECT_LE(field->text().size(), locale.toString(std::numeric_limits<qint64>::min()).size());
        emit field->editingFinished();
        EXPECT_EQ(kCount.get(st), std::numeric_limits<qint64>::max());
        EXPECT_EQ(field->text(), locale.toString(std::numeric_limits<qint64>::max()));
        delete field->parentWidget();
    }
    QLocale::setDefault(before);
}

// A drop-down list a page names itself, with no words beside it (a row of pickers), is heard by that
// name; with a label tied to it, by its choice and the label, as the toolkit reads it on Linux.
TEST_F(FormRowsTest, ADropDownListWithoutALabelIsHeardByItsOwnName)
{
    settings::installControlAccessibility();
    auto* unlabelled = new QComboBox(&page);
    unlabelled->addItems({"star", "heart"});
    unlabelled->setAccessibleName("Action symbol");
    page.layout()->addWidget(unlabelled);
    auto* labelled = add<QComboBox>(settings::makeLabelledRow("Browser", new QComboBox));
    labelled->addItems({"Firefox", "Chromium"});
    labelled->setCurrentIndex(1);

    EXPECT_EQ(spokenName(unlabelled), "Action symbol");
    EXPECT_EQ(spokenName(labelled), "Chromium");
    for (QComboBox* box : {unlabelled, labelled}) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
        EXPECT_EQ(accessible->role(), QAccessible::ComboBox);
        EXPECT_EQ(accessible->text(QAccessible::Value), box->currentText());
        // The choices stay its child, and a screen reader can open them.
        ASSERT_EQ(accessible->childCount(), 1);
        EXPECT_EQ(accessible->child(0)->object(), box->view());
        EXPECT_EQ(accessible->indexOfChild(accessible->child(0)), 0);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        EXPECT_TRUE(
            accessible->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    }
}

// A stepper row's box shows its number in either look, with or without the focus; the words beside it
// stay only where they say more than the box (a stored value it cannot hold); a unit goes into the box.
TEST_F(FormRowsTest, StepperBoxShowsItsNumberAndTheWordsBesideItOnlyWhenTheySayMore)
{
    auto* bare = add<QSpinBox>(settings::makeStepperRow(QString(), "Max issues", kCount.model(*store), "value", 0, 20,
                                                        1, [](qint64 v) { return QString::number(v); }));
    auto* unit = add<QSpinBox>(settings::makeStepperRow(QString(), "Seek step", kMinutes.model(*store), "value", 5, 60,
                                                        5, [](qint64 v) { return QString::number(v) + " sec"; }));
    ASSERT_TRUE(bare && unit);
    page.show();
    settle();
    auto words = [](QSpinBox* box) { return box->parentWidget()->findChild<QLabel*>(box->objectName() + ".value"); };
    EXPECT_FALSE(words(bare)->isVisibleTo(&page)) << "the same number twice";
    EXPECT_EQ(words(unit)->text(), "25 sec");
    EXPECT_EQ(unit->text(), "25 sec") << "the unit goes into the box";
    EXPECT_FALSE(words(unit)->isVisibleTo(&page));

    kCount.set(*store, 40);
    EXPECT_EQ(bare->text(), "20");
    EXPECT_TRUE(words(bare)->isVisibleTo(&page)) << "a stored 40 the box cannot show";
    EXPECT_EQ(words(bare)->text(), "40");
    kCount.set(*store, 7);
    EXPECT_FALSE(words(bare)->isVisibleTo(&page));

    // Pixels of the box's text part that stand apart from its field toward the text colour.
    auto ink = [](QSpinBox* box) {
        auto* edit = box->findChild<QLineEdit*>();
        const QImage image = edit->grab().toImage();
        const QColor field = edit->palette().color(QPalette::Base);
        const QColor text = edit->palette().color(QPalette::Text);
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                const bool towardText =
                    (text.lightnessF() < field.lightnessF()) == (pixel.lightnessF() < field.lightnessF());
                count += towardText && std::abs(pixel.lightnessF() - field.lightnessF()) > 0.4 ? 1 : 0;
            }
        }
        return count;
    };
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::dark ? "dark" : "light");
        page.setPalette(AppearanceResolver::paletteFor(scheme));
        settle();
        for (QSpinBox* box : {bare, unit}) {
            box->clearFocus();
            settle();
            EXPECT_GT(ink(box), 8) << box->objectName().toStdString() << " shows no digits without the focus";
            EXPECT_EQ(box->findChild<QLineEdit*>()->width() >= box->fontMetrics().horizontalAdvance(box->text()), true)
                << "the field is too narrow for its number";
        }
        ConfigureTest::saveScreenshot(page, scheme == ColorScheme::dark ? "stepper-rows-dark" : "stepper-rows-light");
    }
}

} // namespace
} // namespace tessarine::configure
