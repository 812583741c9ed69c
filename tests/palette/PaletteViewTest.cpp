#include "palette/AppLaunchHistoryStore.h"
#include "palette/FileSearchIndexStore.h"
#include "palette/FileThumbnail.h"
#include "palette/FileTypeIcons.h"
#include "palette/InstalledAppsIndexStore.h"
#include "palette/QuickCommandsPaletteView.h"

#include "support/QtPrinters.h"
#include "support/WaitUntil.h"

#include "platform/clock/Clock.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/symbols/SymbolRenderings.h"
#include "platform/FifoIconTheme.h"
#include "platform/IconThemeGuard.h"
#include "strip/PictureCache.h"
#include "settings/WidgetIconView.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListView>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tessarine;
using namespace tessarine::palette;

namespace {

QuickCommand row(const QString& id, const QString& icon, QStringList* ran)
{
    return {id, QStringLiteral("Row ") + id, {id}, icon, {}, {}, [ran, id] { ran->append(id); }};
}

// The view as it shows once the workers drew the symbols its first paint asked for.
QPixmap drawnGrab(QWidget& view)
{
    view.grab();
    EXPECT_TRUE(tessarine::testing::waitUntil([] { return !platform::SymbolRenderings::shared().isBusy(); }));
    return view.grab();
}

class PaletteViewTest : public ::testing::Test {
protected:
    PaletteViewTest()
    {
        services.openSettings = [this] { ran.append(QStringLiteral("settings")); };
        services.toggleDarkMode = [this] { ran.append(QStringLiteral("dark")); };
        services.copyToPasteboard = [this](const QString& text) { copied = text; };
        // An application row for "tog…" and "rep…", a file row for "rep…".
        services.installedAppCommands = [this](const QString& text) -> QList<QuickCommand> {
            if (!text.startsWith(QStringLiteral("tog")) && !text.startsWith(QStringLiteral("rep")))
                return {};
            QuickCommand app = row(QStringLiteral("openapp-org.example.Calc"), QStringLiteral("app"), &ran);
            app.title = QStringLiteral("Open Calculator");
            return {app};
        };
        services.fileSearchCommands = [this](const QString& text) -> QList<QuickCommand> {
            if (!text.startsWith(QStringLiteral("rep")))
                return {};
            QuickCommand file = row(QStringLiteral("openfile-/home/u/report.pdf"), QStringLiteral("doc.fill"), &ran);
            file.title = QStringLiteral("Open File: report.pdf");
            return {file};
        };
    }

    std::unique_ptr<QuickCommandsPaletteView> makeView(PaletteViewSources sources = {})
    {
        auto view = std::make_unique<QuickCommandsPaletteView>(services, sources, [this] { ++dismissals; });
        view->resize(QuickCommandsPaletteView::kWidth, QuickCommandsPaletteView::kHeight);
        view->show();
        return view;
    }

    void type(QuickCommandsPaletteView& view, const QString& text) { QTest::keyClicks(view.searchField(), text); }
    void key(QuickCommandsPaletteView& view, Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(view.searchField(), k, m);
    }
    QString highlightedId(QuickCommandsPaletteView& view) { return view.rows().at(view.clampedIndex()).id; }

    PaletteServices services;
    QStringList ran;
    QString copied;
    int dismissals = 0;
};

TEST_F(PaletteViewTest, KeysMoveTheHighlightWithoutWrapping)
{
    auto view = makeView();
    ASSERT_EQ(view->rows().size(), 5); // the general rows
    key(*view, Qt::Key_Up);
    EXPECT_EQ(view->clampedIndex(), 0);
    key(*view, Qt::Key_Down);
    key(*view, Qt::Key_Tab); // Tab moves down too, and keeps the focus in the field
    EXPECT_EQ(view->clampedIndex(), 2);
    EXPECT_TRUE(view->searchField()->hasFocus() || !QApplication::focusWidget());
    key(*view, Qt::Key_Backtab);
    EXPECT_EQ(view->clampedIndex(), 2);
    for (int i = 0; i < 6; ++i)
        key(*view, Qt::Key_Down);
    EXPECT_EQ(view->clampedIndex(), 4);
    // Typing brings the highlight back to the first row.
    type(*view, QStringLiteral("toggle"));
    EXPECT_EQ(view->clampedIndex(), 0);
    EXPECT_EQ(highlightedId(*view), QStringLiteral("openapp-org.example.Calc"));
    key(*view, Qt::Key_Down);
    key(*view, Qt::Key_Return);
    EXPECT_EQ(ran, QStringList{"dark"});
    EXPECT_EQ(dismissals, 1);
}

TEST_F(PaletteViewTest, ClampKeepsTheHighlightOnARow)
{
    auto view = makeView();
    for (int i = 0; i < 4; ++i)
        key(*view, Qt::Key_Down);
    EXPECT_EQ(view->selectedIndex(), 4);
    // The rows shrink under the stored index without a query change.
    services.toggleDarkMode = nullptr;
    view->catalogue().invalidate();
    EXPECT_EQ(view->clampedIndex(), 4);
    type(*view, QStringLiteral("zzzz"));
    EXPECT_TRUE(view->rows().isEmpty());
    key(*view, Qt::Key_Down); // stored -1, read as 0
    EXPECT_EQ(view->selectedIndex(), -1);
    EXPECT_EQ(view->clampedIndex(), 0);
    key(*view, Qt::Key_Return); // no rows: nothing runs and the palette stays
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(dismissals, 0);
    for (int i = 0; i < 4; ++i)
        key(*view, Qt::Key_Backspace);
    EXPECT_EQ(view->clampedIndex(), 0);
}

TEST_F(PaletteViewTest, ClickRunsTheClickedRowNotTheHighlightedOne)
{
    auto view = makeView();
    ASSERT_EQ(view->shownRowCount(), 5);
    EXPECT_EQ(view->shownRowIds().first(), QStringLiteral("settings"));
    QTest::mouseClick(view->resultsView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->rowRect(1).topLeft() + QPoint(40, 10));
    EXPECT_EQ(ran, QStringList{"dark"});
    EXPECT_EQ(dismissals, 1);
    EXPECT_EQ(view->clampedIndex(), 0) << "the mouse never moves the highlight";
}

// A query that matches nothing says so; one that matches, or none typed, shows the rows alone.
TEST_F(PaletteViewTest, AQueryThatMatchesNothingSaysSo)
{
    auto view = makeView();
    EXPECT_FALSE(view->isShowingNoResults());
    type(*view, QStringLiteral("zzqx"));
    ASSERT_TRUE(view->rows().isEmpty());
    EXPECT_TRUE(view->isShowingNoResults());
    auto* label = view->findChild<QLabel*>(QStringLiteral("paletteNoResults"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("No results"));
    EXPECT_TRUE(label->isVisible());
    key(*view, Qt::Key_Return);
    EXPECT_TRUE(ran.isEmpty());
    view->setQuery(QStringLiteral("tog"));
    EXPECT_FALSE(view->rows().isEmpty());
    EXPECT_FALSE(view->isShowingNoResults());
    view->setQuery(QStringLiteral("   "));
    EXPECT_FALSE(view->isShowingNoResults()) << "blanks are no query";
}

TEST_F(PaletteViewTest, EscapeClosesWithoutRunning)
{
    auto view = makeView();
    key(*view, Qt::Key_Escape);
    EXPECT_EQ(dismissals, 1);
    EXPECT_TRUE(ran.isEmpty());
}

TEST_F(PaletteViewTest, ReturnThroughTheExecuteNotificationRunsOneRow)
{
    platform::NotificationCenter center;
    PaletteViewSources sources;
    sources.notifications = &center;
    auto view = makeView(sources);
    type(*view, QStringLiteral("2*21"));
    key(*view, Qt::Key_Return);
    EXPECT_EQ(copied, QStringLiteral("42"));
    EXPECT_EQ(dismissals, 1);
}

TEST_F(PaletteViewTest, ShowsIndexingWhileTheFileIndexScans)
{
    QTemporaryDir root;
    for (int i = 0; i < 50; ++i)
        QFile(root.filePath(QStringLiteral("f%1").arg(i))).open(QIODevice::WriteOnly);
    platform::FakeClock clock;
    FileSearchIndexStore files([&] { return QList<QUrl>{QUrl::fromLocalFile(root.path())}; }, clock);
    PaletteViewSources sources;
    sources.files = &files;
    auto view = makeView(sources);
    EXPECT_FALSE(view->isShowingIndexing());
    view->refreshSources();
    EXPECT_TRUE(view->isShowingIndexing());
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return !files.isIndexing(); }));
    EXPECT_FALSE(view->isShowingIndexing());
}

TEST_F(PaletteViewTest, DrawsTheIndexedTypesIconsAheadOfTheKeyPresses)
{
    QTemporaryDir root;
    for (const char* name : {"report.pdf", "notes.txt", "photo.png", "scan.PNG"})
        QFile(root.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    platform::FakeClock clock;
    FileSearchIndexStore files([&] { return QList<QUrl>{QUrl::fromLocalFile(root.path())}; }, clock);
    QStringList looked;
    FileTypeIcons icons([&looked](const QMimeType& type, int) {
        looked.append(type.name());
        QPixmap picture(64, 64);
        picture.fill(Qt::darkCyan);
        return QIcon(picture);
    });
    PaletteViewSources sources;
    sources.files = &files;
    sources.fileIcons = &icons;
    auto view = makeView(sources);
    view->refreshSources();
    ASSERT_TRUE(tessarine::testing::waitUntil(
        [&] { return !files.isIndexing() && !files.files().isEmpty() && !icons.isPreparing(); }));
    looked.sort();
    EXPECT_EQ(looked, (QStringList{"application/pdf", "image/png", "inode/directory", "text/plain"}));
    // Decoded at the side a row draws its icon at.
    EXPECT_EQ(icons.typePixelSize(), int(std::lround(34 * view->devicePixelRatioF())));
}

// A square drawing of one colour, padded with a comment to at least `bytes`.
void writeDrawing(const QString& path, const char* colour, qint64 bytes = 0)
{
    QByteArray svg = QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"64\" height=\"64\">"
                                "<rect width=\"64\" height=\"64\" fill=\"")
                     + colour + "\"/>";
    if (bytes > svg.size())
        svg += "<!--" + QByteArray(bytes - svg.size(), 'x') + "-->";
    svg += "</svg>\n";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(svg);
}

// Whether the picture holds a pixel of exactly this colour.
bool holdsColour(const QImage& image, QRgb colour)
{
    const QImage plain = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixel(x, y) == colour)
                return true;
        }
    }
    return false;
}

// The theme may hold anything under a type's name: a FIFO (PDF), a drawing of megabytes (plain text).
// The rows list at once, a worker decodes the pictures it can (PNG), the generic document stands in
// for the others, and nothing opens the FIFO.
TEST_F(PaletteViewTest, FileRowsGetTheirTypesPictureFromAWorkerWhateverTheThemeHolds)
{
    platform::testing::FifoIconTheme theme(QStringLiteral("Hostile"), QStringLiteral("mimetypes"),
                                           {QStringLiteral("application-pdf")});
    writeDrawing(theme.folder() + QStringLiteral("/image-png.svg"), "#ff0000");
    writeDrawing(theme.folder() + QStringLiteral("/text-x-generic.svg"), "#0000ff");
    writeDrawing(theme.folder() + QStringLiteral("/text-plain.svg"), "#00ff00", 6LL * 1024 * 1024);
    platform::testing::IconThemeGuard guard(QStringLiteral("Hostile"));
    QIcon::setThemeSearchPaths(QStringList{theme.root()} + QIcon::themeSearchPaths());

    QTemporaryDir root;
    const QStringList names{"report.pdf", "diary.txt", "photo.png"};
    for (const QString& name : names)
        QFile(root.filePath(name)).open(QIODevice::WriteOnly);
    platform::FakeClock clock;
    FileSearchIndexStore files([&] { return QList<QUrl>{QUrl::fromLocalFile(root.path())}; }, clock);
    FileTypeIcons icons;
    services.fileSearchCommands = [&](const QString& text) {
        QList<QuickCommand> rows;
        for (const QString& name : names) {
            if (!name.startsWith(text))
                continue;
            QuickCommand file = row(QStringLiteral("openfile-") + name, QStringLiteral("doc.fill"), &ran);
            file.title = QStringLiteral("Open File: ") + name;
            file.iconImage = icons.iconForExtension(name.section(u'.', -1));
            rows.append(file);
        }
        return rows;
    };
    PaletteViewSources sources;
    sources.files = &files;
    sources.fileIcons = &icons;
    auto view = makeView(sources);
    view->refreshSources();
    ASSERT_TRUE(tessarine::testing::waitUntil(
        [&] { return !files.isIndexing() && !files.files().isEmpty() && !icons.isPreparing(); }));

    QWidget* rows = view->findChild<QListView*>(QStringLiteral("paletteResults"))->viewport();
    const auto settled = [] { return !strip::PictureCache::shared().isBusy(); };
    const struct {
        const char* query;
        QRgb shown;
    } cases[] = {{"photo", qRgb(0xff, 0, 0)}, {"report", qRgb(0, 0, 0xff)}, {"diary", qRgb(0, 0, 0xff)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        view->setQuery(QString::fromLatin1(c.query));
        const QStringList shownRows = view->shownRowIds();
        ASSERT_TRUE(std::any_of(shownRows.cbegin(), shownRows.cend(), [&](const QString& id) {
            return id.startsWith(QStringLiteral("openfile-") + QLatin1String(c.query));
        }));
        EXPECT_TRUE(tessarine::testing::waitUntil(
            [&] { return settled() && holdsColour(rows->grab().toImage(), c.shown); }, 30000))
            << "the row never showed its picture";
        const QImage shown = rows->grab().toImage();
        shown.save(QStringLiteral(TESSARINE_BUILD_DIR "/palette-hostile-theme-%1.png").arg(QLatin1String(c.query)));
        EXPECT_FALSE(holdsColour(shown, qRgb(0, 0xff, 0))) << "a drawing past the bound was drawn";
    }
    EXPECT_TRUE(theme.opened().isEmpty()) << "opened: " << theme.opened().join(u' ').toStdString();
}

// Each name is looked up once, in idle time; none is drawn there: another program's icon is the picture
// kit's to find and decode on a worker.
TEST_F(PaletteViewTest, LooksUpTheApplicationsIconsAheadOfTheKeyPresses)
{
    auto defaults = platform::UserDefaults::inMemory();
    AppLaunchHistoryStore history(*defaults);
    platform::FakeClock clock;
    QList<platform::DesktopEntry> entries;
    for (int i = 0; i < 300; ++i) {
        platform::DesktopEntry entry;
        entry.id = QStringLiteral("app%1").arg(i);
        entry.name = QStringLiteral("App %1").arg(i);
        entry.type = QStringLiteral("Application");
        entry.icon = QStringList{"editor", "terminal", "browser"}[i % 3];
        entries.append(entry);
    }
    InstalledAppsIndexStore apps([&] { return entries; }, history, clock);
    QStringList looked;
    FileTypeIcons icons({}, [&looked](const QString& name) {
        looked.append(name);
        QPixmap picture(64, 64);
        picture.fill(Qt::darkMagenta);
        return QIcon(picture);
    });
    PaletteViewSources sources;
    sources.apps = &apps;
    sources.fileIcons = &icons;
    auto view = makeView(sources);
    view->refreshSources();
    ASSERT_TRUE(tessarine::testing::waitUntil(
        [&] { return !apps.isIndexing() && !apps.apps().isEmpty() && !icons.isPreparing(); }));
    looked.sort();
    EXPECT_EQ(looked, (QStringList{"browser", "editor", "terminal"}));
}

// The background is drawn once and copied: a copy that missed a change of size, colours or
// backdrop would leave the old body on screen.
TEST_F(PaletteViewTest, BackgroundFollowsItsSizeColoursAndBackdrop)
{
    auto view = makeView();
    // What the view draws over a see-through window.
    const auto drawn = [&] {
        QImage image(view->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    // A pixel of the body below the rows (none for an empty query), and the bottom right corner.
    const auto bodyPixel = [&] {
        const QImage image = drawn();
        return image.pixelColor(image.width() / 2, image.height() - 30);
    };
    const auto cornerAlpha = [&] {
        const QImage image = drawn();
        return image.pixelColor(image.width() - 2, image.height() - 2).alpha();
    };
    drawn().save(QStringLiteral(TESSARINE_BUILD_DIR "/palette-background-translucent.png"));
    EXPECT_LT(bodyPixel().alpha(), 255);
    EXPECT_EQ(cornerAlpha(), 0);

    // A taller body moves its rounded corner down: the old corner's place is body now.
    const QSize old = view->size();
    view->resize(old + QSize(0, 80));
    const QImage taller = drawn();
    EXPECT_GT(taller.pixelColor(old.width() - 2, old.height() - 2).alpha(), 200);
    EXPECT_EQ(taller.pixelColor(taller.width() - 2, taller.height() - 2).alpha(), 0);

    // Without a compositor: opaque, and in the colours the palette has now.
    view->setOpaqueBackdrop(true);
    EXPECT_EQ(bodyPixel().alpha(), 255);
    const QColor before = bodyPixel();
    QPalette colours = view->palette();
    colours.setColor(QPalette::Window, QColor(0x11, 0x88, 0x44));
    view->setPalette(colours);
    EXPECT_NE(bodyPixel(), before);
    EXPECT_EQ(bodyPixel(), QColor(0x11, 0x88, 0x44));
}

// The palette's symbols are drawn on the workers, never in its first paint: once they are drawn every
// row shows its symbol in its icon column and the search field its glass, as they were drawn before.
TEST_F(PaletteViewTest, OpensWithEveryRowsSymbolOnceTheWorkersDrewThem)
{
    auto view = makeView();
    ASSERT_EQ(view->shownRowCount(), 5);
    QWidget* rows = view->resultsView()->viewport();
    const QImage drawn = drawnGrab(*rows).toImage().convertToFormat(QImage::Format_ARGB32);
    for (int i = 0; i < view->shownRowCount(); ++i) {
        const QRect row = view->rowRect(i);
        // The symbol, in a see-through ink, stands out of the row's own background in the icon column.
        const QColor background = drawn.pixelColor(row.right() - 2, row.top() + 2);
        const QRect column(row.left(), row.top(), 16 + 44, row.height());
        int symbolPixels = 0;
        for (int y = column.top(); y <= column.bottom(); ++y) {
            for (int x = column.left(); x <= column.right(); ++x) {
                const QColor pixel = drawn.pixelColor(x, y);
                const int distance = std::abs(pixel.red() - background.red())
                                     + std::abs(pixel.green() - background.green())
                                     + std::abs(pixel.blue() - background.blue());
                symbolPixels += distance > 60 ? 1 : 0;
            }
        }
        EXPECT_GT(symbolPixels, 10) << "row " << i << " " << view->shownRowIds().at(i).toStdString();
    }
    auto* glass = view->findChild<settings::WidgetIconView*>();
    ASSERT_NE(glass, nullptr);
    const QImage glassDrawn = drawnGrab(*glass).toImage();
    int opaque = 0;
    for (int y = 0; y < glassDrawn.height(); ++y)
        for (int x = 0; x < glassDrawn.width(); ++x)
            opaque += qAlpha(glassDrawn.pixel(x, y)) > 32 ? 1 : 0;
    EXPECT_GT(opaque, 10) << "the search field's glass";
}

TEST_F(PaletteViewTest, DrawsComputedFileAndAppRows)
{
    auto view = makeView();
    type(*view, QStringLiteral("report"));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return view->shownRowCount() == 2; }));
    drawnGrab(*view).save(QStringLiteral(TESSARINE_BUILD_DIR "/palette-file-and-app-rows.png"));
    view->searchField()->clear();
    type(*view, QStringLiteral("5 km"));
    QApplication::processEvents();
    ASSERT_GE(view->shownRowCount(), 8);
    EXPECT_EQ(view->rows().first().title, QStringLiteral("5.0 km = 3.107 mi"));
    drawnGrab(*view).save(QStringLiteral(TESSARINE_BUILD_DIR "/palette-computed-rows.png"));
}

// The rows follow each key press: the list shows the new commands in their order and a click runs the
// one it shows now, however long the list before was; the palette makes no widget for a row.
TEST_F(PaletteViewTest, RowsFollowTheQueryAndRunTheCommandTheyShow)
{
    auto view = makeView();
    const auto idsOf = [](const QList<QuickCommand>& rows) {
        QStringList ids;
        for (const QuickCommand& command : rows)
            ids.append(command.id);
        return ids;
    };
    const qsizetype widgets = view->findChildren<QWidget*>().size();
    type(*view, QStringLiteral("5 km"));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return view->shownRowCount() >= 8; }));
    EXPECT_EQ(view->shownRowIds(), idsOf(view->rows()));

    view->searchField()->clear();
    type(*view, QStringLiteral("report"));
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return view->shownRowCount() == 2; }));
    EXPECT_EQ(view->shownRowIds(), idsOf(view->rows()));
    EXPECT_TRUE(view->rowRect(2).isNull()) << "no row is left showing the longer list";
    drawnGrab(*view).save(QStringLiteral(TESSARINE_BUILD_DIR "/palette-reused-rows.png"));

    // A click on a row runs the row it now shows (files come before applications).
    QTest::mouseClick(view->resultsView()->viewport(), Qt::LeftButton, Qt::NoModifier, view->rowRect(1).center());
    EXPECT_EQ(ran, QStringList{"openapp-org.example.Calc"});
    // Below the last row nothing runs.
    QTest::mouseClick(view->resultsView()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->rowRect(1).center() + QPoint(0, 3 * view->rowRect(1).height()));
    EXPECT_EQ(ran.size(), 1);
    EXPECT_EQ(view->findChildren<QWidget*>().size(), widgets);
}

// Thousands of rows (a focus group each, every application) are rows of one view: showing them and
// moving down them makes no widget, and the highlighted row is kept on screen.
TEST_F(PaletteViewTest, ThousandsOfRowsAreRowsOfOneView)
{
    constexpr int kRows = 3000;
    QList<QuickCommand> many;
    for (int i = 0; i < kRows; ++i) {
        QuickCommand app = row(QStringLiteral("openapp-app%1").arg(i), QStringLiteral("app"), &ran);
        app.title = QStringLiteral("Open App %1").arg(i);
        many.append(app);
    }
    services.installedAppCommands = [many](const QString& text) {
        return text.startsWith(QStringLiteral("app")) ? many : QList<QuickCommand>{};
    };
    auto view = makeView();
    const qsizetype widgets = view->findChildren<QWidget*>().size();
    // "a " lists every application that matches, uncut.
    type(*view, QStringLiteral("a app"));
    ASSERT_GE(view->shownRowCount(), kRows);
    EXPECT_EQ(view->findChildren<QWidget*>().size(), widgets);
    for (int i = 0; i < 40; ++i)
        key(*view, Qt::Key_Down);
    QApplication::processEvents();
    const QRect highlighted = view->rowRect(view->clampedIndex());
    EXPECT_TRUE(view->resultsView()->viewport()->rect().contains(highlighted))
        << "the highlighted row is at y " << highlighted.top() << ", out of view";
    QTest::mouseClick(view->resultsView()->viewport(), Qt::LeftButton, Qt::NoModifier, highlighted.center());
    ASSERT_EQ(ran.size(), 1);
    EXPECT_EQ(ran.first(), view->rows().at(view->clampedIndex()).id);
}

// A screen reader meets the results as a named list of the rows shown: each row heard by its title
// and its kind, the highlighted row the selected one.
TEST_F(PaletteViewTest, AScreenReaderHearsTheRowsTheirKindsAndTheHighlight)
{
    auto view = makeView();
    type(*view, QStringLiteral("report"));
    ASSERT_EQ(view->shownRowCount(), 2);
    key(*view, Qt::Key_Down);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view->resultsView());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Results"));
    ASSERT_EQ(list->childCount(), 2);
    const struct {
        int row;
        QString name;
        QString kind;
        bool selected;
    } cases[] = {
        {0, QStringLiteral("Open File: report.pdf"), QStringLiteral("File"), false},
        {1, QStringLiteral("Open Calculator"), QStringLiteral("Application"), true},
    };
    for (const auto& c : cases) {
        QAccessibleInterface* row = list->child(c.row);
        ASSERT_NE(row, nullptr) << c.row;
        EXPECT_EQ(row->role(), QAccessible::ListItem) << c.row;
        EXPECT_EQ(row->text(QAccessible::Name), c.name) << c.row;
        EXPECT_EQ(row->text(QAccessible::Description), c.kind) << c.row;
        EXPECT_EQ(bool(row->state().selected), c.selected) << c.row;
    }
}

TEST_F(PaletteViewTest, OnlyRowsOnScreenLoadTheirFilesPicture)
{
    QTemporaryDir folder;
    QList<QuickCommand> files;
    for (int i = 0; i < 12; ++i) {
        const QString path = folder.filePath(QStringLiteral("shot%1.png").arg(i));
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        ASSERT_TRUE(picture.save(path));
        QuickCommand file = row(QStringLiteral("openfile-") + path, QStringLiteral("doc.fill"), &ran);
        file.previewFileURL = QUrl::fromLocalFile(path);
        files.append(file);
    }
    services.fileSearchCommands = [files](const QString& text) {
        return text == u"shot" ? files : QList<QuickCommand>{};
    };
    auto view = makeView();
    type(*view, QStringLiteral("shot"));
    const auto pictures = [&] { return view->thumbnailCount(); };
    ASSERT_TRUE(tessarine::testing::waitUntil([&] { return pictures() > 0; }));
    // The list shows six rows of its twelve.
    EXPECT_LE(pictures(), 7);

    // Moving down the list brings the last rows, and their pictures, on screen.
    for (int i = 0; i < 11; ++i)
        key(*view, Qt::Key_Down);
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return view->showsThumbnail(11); }));
    drawnGrab(*view).save(QStringLiteral(TESSARINE_BUILD_DIR "/palette-file-pictures.png"));

    // A file of a picture type that holds no picture keeps its type icon and costs no view.
    const QString empty = folder.filePath(QStringLiteral("empty.png"));
    QFile(empty).open(QIODevice::WriteOnly);
    QuickCommand blank = row(QStringLiteral("openfile-") + empty, QStringLiteral("doc.fill"), &ran);
    blank.previewFileURL = QUrl::fromLocalFile(empty);
    services.fileSearchCommands = [blank](const QString& text) {
        return text == u"empty" ? QList<QuickCommand>{blank} : QList<QuickCommand>{};
    };
    auto other = makeView();
    type(*other, QStringLiteral("empty"));
    ASSERT_EQ(other->shownRowCount(), 1);
    QTest::qWait(300);
    EXPECT_EQ(other->thumbnailCount(), 0);
    EXPECT_FALSE(other->showsThumbnail(0));
}

} // namespace
