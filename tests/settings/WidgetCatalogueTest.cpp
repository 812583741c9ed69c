#include "settings/WidgetCatalogue.h"

#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace tessarine::settings;

namespace {

QStringList ids(const std::vector<AnyTessarineWidget>& entries)
{
    QStringList result;
    for (const AnyTessarineWidget& entry : entries)
        result.append(entry.id());
    return result;
}

class CatalogueRegistrations : public ::testing::Test {
protected:
    ~CatalogueRegistrations() override { resetWidgetViewRegistrations(); }
};

TEST(WidgetCatalogue, HoldsThe33KindsInOrderWithUniqueLowerCaseIds)
{
    const QStringList expected = {
        "pomodoro",      "timer",     "music",     "video",           "weather",    "websearch", "maps",
        "stocks",        "clipboard", "quicknote", "voicememo",       "quicktext",  "facetime",  "todos",
        "habits",        "dropzone",  "sharezone", "applauncher",     "quickfiles", "drives",    "systemmonitor",
        "quicksettings", "calendar",  "slack",     "googleworkspace", "jira",       "git",       "quickactions",
        "quickcommands", "emoji",     "mood",      "mirror",          "feednotices"};
    const QStringList actual = ids(widgetCatalogue());
    EXPECT_EQ(actual, expected);
    // A set drops duplicates, so a size of 33 means that no id occurs twice.
    EXPECT_EQ(QSet<QString>(actual.begin(), actual.end()).size(), 33);
    for (const QString& id : actual)
        EXPECT_EQ(id, id.toLower());
}

TEST(WidgetCatalogue, RowsKeepTheirTexts)
{
    struct Row {
        const char* id;
        const char* name;
        // A QString where the other fields are plain literals, because the emoji icon is built
        // from a code point.
        QString icon;
        const char* description;
    };
    const Row rows[] = {
        {"pomodoro", "Pomodoro", "hourglass", "Focus timer with work/break cycles"},
        {"quicknote", "Notes", "square.and.pencil", "Quickly jot down notes"},
        {"quicksettings", "Controls", "slider.horizontal.3",
         "Instant access to dark mode, prevent sleep, microphone, minimize all windows, and hide desktop clutter"},
        {"calendar", "Calendar Events", "calendar.badge.clock", "View today's events from Calendar"},
        {"googleworkspace", "Google Workspace", "asset:GoogleWorkspaceIcon",
         "Meetings, Meet links, priority mail, Google Tasks"},
        {"emoji", "Emoji", QString::fromUcs4(U"\U0001F600"), "Quick access to recently used emojis"},
        {"feednotices", "Updates & news", "bell.badge",
         "Shows in the strip when a newer version is on the feed or there is optional news (added automatically)."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const std::optional<AnyTessarineWidget> entry = widgetForId(row.id);
        // Has to be an ASSERT, since the entry is dereferenced right after it.
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->name(), row.name);
        EXPECT_EQ(entry->icon(), row.icon);
        EXPECT_EQ(entry->description(), row.description);
    }
}

TEST(WidgetCatalogue, LooksUpExactIdsOnly)
{
    EXPECT_EQ(widgetForId("pomodoro")->id(), widgetCatalogue().front().id());
    EXPECT_EQ(widgetForId("feednotices")->id(), widgetCatalogue().back().id());
    // Another letter case, a space on either side, an empty text and an unknown id must all miss:
    // the lookup neither trims nor folds case.
    for (const char* miss : {"Pomodoro", " pomodoro", "pomodoro ", "", "documents"}) {
        SCOPED_TRACE(miss);
        EXPECT_FALSE(widgetForId(miss));
    }
}

TEST(WidgetCatalogue, PickableWidgetsLeaveOutTheAutomaticOnes)
{
    const QStringList pickable = ids(pickableWidgets());
    // The 33 kinds less the automatic one. The ASSERT also guards first() and last() below, which
    // need a list that is not empty.
    ASSERT_EQ(pickable.size(), 32);
    EXPECT_EQ(pickable.first(), "pomodoro");
    EXPECT_EQ(pickable.last(), "mirror");
    EXPECT_FALSE(pickable.contains("feednotices"));
    EXPECT_EQ(automaticWidgetIds(), QSet<QString>{"feednotices"});
    // Being left out of the picker does not take the entry out of the catalogue; it can still be
    // found by id.
    EXPECT_TRUE(widgetForId("feednotices"));
}

TEST(WidgetCatalogueRows, MetadataKeepsWellFormedRowsInTheirOrder)
{
    // A module's metadata as moc embeds it: its own keys beside the rows, and rows a hand edit broke.
    const QJsonObject metadata = QJsonDocument::fromJson(R"({
        "paletteRows": ["git"],
        "catalogue": [
            {"id": "git", "name": "Git", "icon": "arrow.triangle.branch", "description": "View branch"},
            {"name": "No id"},
            {"id": "", "name": "Empty id"},
            {"id": 7, "name": "Number id"},
            {"id": "numbers", "name": 3},
            "stocks",
            {"id": "emoji", "name": "Emoji", "icon": "\ud83d\ude00"},
            {"id": "bare"}
        ]})")
                                     .object();
    // Rows are dropped when the id is absent, empty or not text, when the name is present but not
    // text, or when the row is not an object. A name, icon or description that is merely absent
    // becomes an empty text, which is why "bare" stays.
    const std::vector<WidgetCatalogueRow> rows = catalogueRowsFromMetadata(metadata);
    const std::vector<WidgetCatalogueRow> expected = {
        {"git", "Git", "arrow.triangle.branch", "View branch"},
        {"emoji", "Emoji", QString::fromUcs4(U"\U0001F600"), ""},
        {"bare", "", "", ""},
    };
    EXPECT_EQ(rows, expected);

    // A catalogue that is not an array counts the same as none at all.
    EXPECT_TRUE(catalogueRowsFromMetadata(QJsonObject{{"catalogue", "git"}}).empty());
    EXPECT_TRUE(catalogueRowsFromMetadata(QJsonObject{}).empty());
}

TEST(WidgetCatalogueRows, UnreadableFilesGiveNoRows)
{
    tessarine::testing::TempHome home;
    // Returns the full path, so a call can be passed straight to the reader. The local QFile is
    // closed on return, so the bytes are on disk before the reader opens the file.
    const auto write = [&home](const char* name, const QByteArray& bytes) {
        QFile file(home.path() + u'/' + QLatin1String(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    EXPECT_TRUE(catalogueRowsFromFile(home.path() + QStringLiteral("/missing.json")).empty());
    // This text breaks off in the middle and is not valid JSON. The next one is valid, but has an
    // array at the top where an object is needed.
    EXPECT_TRUE(catalogueRowsFromFile(write("cut.json", R"({"catalogue": [{"id": "git")")).empty());
    EXPECT_TRUE(catalogueRowsFromFile(write("list.json", R"([{"id": "git"}])")).empty());
    EXPECT_TRUE(catalogueRowsFromFile(home.path()).empty()) << "a folder";
    // A good file written by the same helper, so the empty results above cannot come from the way
    // the files are written.
    const std::vector<WidgetCatalogueRow> rows =
        catalogueRowsFromFile(write("good.json", R"({"catalogue": [{"id": "git", "name": "Git"}]})"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().name, "Git");
}

TEST(WidgetCatalogueRows, DisplayOrderIsTheProgramsWhateverOrderTheFoldersCameIn)
{
    const auto row = [](const char* id, const char* name = "") { return WidgetCatalogueRow{id, name, {}, {}}; };
    // Seven rows with six different ids. The row for feednotices comes in first and must still end
    // up behind git, while extra stays ahead of another because it was found earlier.
    const std::vector<WidgetCatalogueRow> ordered = catalogueInDisplayOrder({
        row("feednotices"),
        row("extra"),
        row("git", "first"),
        row("timer"),
        row("git", "second"),
        row("pomodoro"),
        row("another"),
    });
    QStringList ids;
    for (const WidgetCatalogueRow& entry : ordered)
        ids.append(entry.id);
    // Kinds the program knows keep its order; a kind it does not know (a module added later) follows
    // them in the order found; a kind with no row is left out.
    EXPECT_EQ(ids, (QStringList{"pomodoro", "timer", "git", "feednotices", "extra", "another"}));
    EXPECT_EQ(ordered.at(2).name, "first") << "a kind stated twice keeps its first row";
}

TEST(WidgetCatalogueRows, RowsAddedAfterTheFirstReadAreRefused)
{
    // Taking the size is itself a read, so the catalogue is closed to new rows by the time the
    // next line tries to add one.
    const std::size_t size = widgetCatalogue().size();
    EXPECT_FALSE(addWidgetCatalogueRows({{"latecomer", "Late", "timer", "Added after the first read"}}));
    EXPECT_EQ(widgetCatalogue().size(), size);
    EXPECT_FALSE(widgetForId("latecomer"));
}

// Every entry's views are built offscreen, shown, and destroyed, so a broken stand-in or a maker
// that crashes is caught before any widget subsystem replaces it.
class EveryCatalogueEntry : public ::testing::TestWithParam<int> {};

TEST_P(EveryCatalogueEntry, BuildsShowsAndDestroysItsViews)
{
    // The parameter is a position in the catalogue, and at() throws if it lies past the end.
    const AnyTessarineWidget& entry = widgetCatalogue().at(GetParam());
    SCOPED_TRACE(entry.id().toStdString());

    QWidget strip;
    // A QPointer turns null when its widget is destroyed, which the last checks rely on. The two
    // strip views get `strip` as their parent, whereas the full view has none and is owned by the
    // unique_ptr.
    QPointer<QWidget> stripView = entry.makeMenuBarView(&strip);
    QPointer<QWidget> snapshot = entry.makeMenuBarSnapshotView(&strip);
    std::unique_ptr<QWidget> full(entry.makeView(nullptr));
    ASSERT_TRUE(stripView);
    ASSERT_TRUE(snapshot);
    ASSERT_TRUE(full);
    EXPECT_EQ(stripView->parentWidget(), &strip);
    EXPECT_NE(stripView.data(), snapshot.data());

    strip.resize(400, 40);
    strip.show();
    full->show();
    // Grabbing renders the widget, so this runs the painting code of the view as well as its
    // construction.
    EXPECT_FALSE(stripView->grab().isNull());
    EXPECT_FALSE(full->grab().isNull());
    EXPECT_GT(stripView->sizeHint().width(), 0);

    full.reset();
    // A child may be deleted directly: Qt takes it off its parent, which will not delete it again.
    // The snapshot has to survive this, as the two views must not depend on each other.
    delete stripView.data();
    EXPECT_FALSE(stripView);
    EXPECT_TRUE(snapshot);
}

// The range is half open and yields 0 to 32. It has to match the size of the catalogue: a smaller
// end leaves entries untested, a larger one makes at() throw.
INSTANTIATE_TEST_SUITE_P(Catalogue, EveryCatalogueEntry, ::testing::Range(0, 33),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and wants them unique, so a new id with a dot or a hyphen
                             // would not do here. The names are made while tests are registered,
                             // so the catalogue is read before the first test runs.
                             return widgetCatalogue().at(info.param).id().toStdString();
                         });

TEST(ConfigureMenuBarPreview, StripViewReadsFalseAndSnapshotTrueThroughItsSubtree)
{
    const AnyTessarineWidget entry = *widgetForId("timer");
    QWidget strip;
    std::unique_ptr<QWidget> stripView(entry.makeMenuBarView(nullptr));
    std::unique_ptr<QWidget> snapshot(entry.makeMenuBarSnapshotView(nullptr));

    // Neither view has a parent, so each answer must come from the view itself and not from a
    // container around it.
    EXPECT_FALSE(configureMenuBarPreview(stripView.get()));
    EXPECT_TRUE(configureMenuBarPreview(snapshot.get()));
    const QList<QWidget*> inside = snapshot->findChildren<QWidget*>();
    // With no children the loop below would pass without having checked anything.
    ASSERT_FALSE(inside.isEmpty());
    for (QWidget* child : inside)
        EXPECT_TRUE(configureMenuBarPreview(child));
    for (QWidget* child : stripView->findChildren<QWidget*>())
        EXPECT_FALSE(configureMenuBarPreview(child));
}

TEST(ConfigureMenuBarPreview, NearestAncestorDecides)
{
    QWidget preview;
    // The tree is preview (true), row, inner, with optedOut (false) and belowOptOut as a second
    // branch under row. The search goes upwards and ends at the first widget that has the flag
    // set: inner gets true from preview, while belowOptOut meets the false on optedOut first.
    setConfigureMenuBarPreview(&preview, true);
    auto* row = new QWidget(&preview);
    auto* inner = new QWidget(row);
    auto* optedOut = new QWidget(row);
    setConfigureMenuBarPreview(optedOut, false);
    auto* belowOptOut = new QWidget(optedOut);

    EXPECT_TRUE(configureMenuBarPreview(inner));
    EXPECT_FALSE(configureMenuBarPreview(belowOptOut));
    // Null is accepted and reads as not being a preview, here and in inheritedFrom() below.
    EXPECT_FALSE(configureMenuBarPreview(nullptr));
    EXPECT_TRUE(StripViewContext::inheritedFrom(inner).configureMenuBarPreview);
    EXPECT_FALSE(StripViewContext::inheritedFrom(nullptr).configureMenuBarPreview);
}

TEST_F(CatalogueRegistrations, RegisteredMakersReplaceTheStandInForEveryBox)
{
    // A box copied before registration must still build the registered view.
    const AnyTessarineWidget earlyCopy = *widgetForId("pomodoro");

    // Collects the flag passed to each maker call. The maker refers to this local, so it must not
    // be called after the test, when the vector is gone.
    std::vector<bool> contexts;
    WidgetViewMakers makers;
    makers.makeMenuBarView = [&contexts](const StripViewContext& context, QWidget* parent) -> QWidget* {
        contexts.push_back(context.configureMenuBarPreview);
        auto* label = new QLabel(QStringLiteral("25:00"), parent);
        label->setObjectName(QStringLiteral("pomodoroStrip"));
        return label;
    };
    ASSERT_TRUE(registerWidgetViews("pomodoro", makers));
    // An id that is not in the catalogue is refused.
    EXPECT_FALSE(registerWidgetViews("nosuchwidget", makers));

    std::unique_ptr<QWidget> strip(earlyCopy.makeMenuBarView(nullptr));
    std::unique_ptr<QWidget> snapshot(earlyCopy.makeMenuBarSnapshotView(nullptr));
    std::unique_ptr<QWidget> full(earlyCopy.makeView(nullptr));
    EXPECT_EQ(strip->objectName(), "pomodoroStrip");
    EXPECT_EQ(snapshot->objectName(), "pomodoroStrip");
    EXPECT_TRUE(configureMenuBarPreview(snapshot.get()));
    // One call for the strip view with the flag off, then one for the snapshot with it on.
    EXPECT_EQ(contexts, (std::vector<bool>{false, true}));
    // The full view was not registered: it stays the stand-in.
    EXPECT_EQ(full->objectName(), "widgetStandIn-pomodoro");

    // Built under a preview container, the strip view sees the inherited flag.
    QWidget previewRow;
    setConfigureMenuBarPreview(&previewRow, true);
    // The returned view is left to its parent; only the context the maker recorded is of interest.
    earlyCopy.makeMenuBarView(&previewRow);
    EXPECT_EQ(contexts.back(), true);
}

TEST_F(CatalogueRegistrations, OwnSnapshotMakerIsUsedWithTheFlagSet)
{
    WidgetViewMakers makers;
    makers.makeMenuBarView = [](const StripViewContext&, QWidget* parent) -> QWidget* {
        auto* view = new QWidget(parent);
        view->setObjectName(QStringLiteral("gitStrip"));
        return view;
    };
    makers.makeMenuBarSnapshotView = [](const StripViewContext& context, QWidget* parent) -> QWidget* {
        auto* view = new QWidget(parent);
        // The name records what the maker saw while it ran, so a flag set only after the view was
        // built would show up as "wrong".
        view->setObjectName(context.configureMenuBarPreview ? QStringLiteral("gitSnapshot") : QStringLiteral("wrong"));
        return view;
    };
    ASSERT_TRUE(registerWidgetViews("git", makers));
    std::unique_ptr<QWidget> snapshot(widgetForId("git")->makeMenuBarSnapshotView(nullptr));
    EXPECT_EQ(snapshot->objectName(), "gitSnapshot");
    // The maker does not mark the view itself, so the flag found here must have been set by the
    // code that called it.
    EXPECT_TRUE(configureMenuBarPreview(snapshot.get()));
}

// A kind written against the protocol directly, as a widget subsystem may do.
class CountingWidget final : public TessarineWidget {
public:
    // The counter is shared because boxing takes a copy of the widget; the test and that copy then
    // count in the same place.
    explicit CountingWidget(std::shared_ptr<int> built) : m_built(std::move(built)) {}
    QString id() const override { return QStringLiteral("counting"); }
    QString name() const override { return QStringLiteral("Counting"); }
    QString icon() const override { return QStringLiteral("timer"); }
    QString description() const override { return QStringLiteral("Counts views"); }
    QWidget* makeView(QWidget* parent) const override { return new QWidget(parent); }
    using TessarineWidget::makeMenuBarView;
    // The using declaration above keeps the base class overloads visible, which this override
    // would otherwise hide. No snapshot maker is overridden, so the default one comes through here
    // with the flag set.
    QWidget* makeMenuBarView(const StripViewContext& context, QWidget* parent) const override
    {
        ++*m_built;
        auto* view = new QWidget(parent);
        view->setObjectName(context.configureMenuBarPreview ? QStringLiteral("preview") : QStringLiteral("strip"));
        return view;
    }

private:
    std::shared_ptr<int> m_built;
};

TEST(AnyTessarineWidget, BoxCopiesTextsAndForwardsEveryMakerWithTheDefaultSnapshot)
{
    auto built = std::make_shared<int>(0);
    const AnyTessarineWidget box{CountingWidget(built)};
    const AnyTessarineWidget copy = box;
    EXPECT_EQ(copy.id(), "counting");
    EXPECT_EQ(copy.name(), "Counting");
    EXPECT_EQ(copy.icon(), "timer");
    EXPECT_EQ(copy.description(), "Counts views");
    EXPECT_EQ(copy, box);

    std::unique_ptr<QWidget> first(copy.makeMenuBarView(nullptr));
    std::unique_ptr<QWidget> second(box.makeMenuBarView(nullptr));
    std::unique_ptr<QWidget> snapshot(box.makeMenuBarSnapshotView(nullptr));
    // Two strip views and one default snapshot. Copies of the box add to the same counter.
    EXPECT_EQ(*built, 3);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->objectName(), "strip");
    EXPECT_EQ(snapshot->objectName(), "preview");
    EXPECT_TRUE(configureMenuBarPreview(snapshot.get()));
}

// For a person to look at: every entry's strip stand-in in one column, saved under the build folder.
TEST(WidgetCatalogue, StripViewsSheet)
{
    QWidget sheet;
    auto* layout = new QVBoxLayout(&sheet);
    for (const AnyTessarineWidget& entry : widgetCatalogue())
        layout->addWidget(entry.makeMenuBarView(&sheet));
    // The sheet is never shown, so it has to be given the size its layout asks for before it is
    // grabbed.
    sheet.adjustSize();
    const QImage image = sheet.grab().toImage();
    // Saving an image does not create missing folders.
    QDir().mkpath(QStringLiteral(TESSARINE_BUILD_DIR "/test-output/registry"));
    EXPECT_TRUE(image.save(QStringLiteral(TESSARINE_BUILD_DIR "/test-output/registry/catalogue-strip-views.png")));
    // Asks for more than 10 pixels per entry on average, so a column that collapsed would fail.
    EXPECT_GT(image.height(), 33 * 10);
}

} // namespace
