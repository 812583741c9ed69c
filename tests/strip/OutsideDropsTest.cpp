// A drag from another program over the program's widgets: every widget that takes drops, found by a walk
// of the widget tree, sees the drag pass over it and a drop on it, and the dragging program's data is
// never fetched on the main thread (the toolkit's stand-in fetches it at each read, whole and with no
// bound). The drop gets what the bounded reader fetched, at hand.

#include "strip/BoundedTextInput.h"
#include "strip/OutsideDrops.h"

#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using tessarine::strip::OutsideDrops;
using tessarine::strip::TextInputBounds;

namespace {

// What the toolkit hands a widget for another program's drag: the types offered, and bytes fetched from
// that program at each read. Every read is counted.
class FetchedOnRead : public QMimeData {
public:
    explicit FetchedOnRead(QStringList types) : m_types(std::move(types)) {}
    QStringList formats() const override
    {
        ++typeReads;
        return m_types;
    }
    bool hasFormat(const QString& type) const override { return m_types.contains(type); }
    mutable int fetches = 0;
    // Each costs the toolkit a round trip to the display server per type.
    mutable int typeReads = 0;

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override
    {
        ++fetches;
        return type == QLatin1String("text/plain") ? QVariant(QStringLiteral("/home/user/fetched")) : QVariant();
    }

private:
    QStringList m_types;
};

// About 300 KB of file addresses, as a select-all in a file window brings.
QByteArray manyFileAddresses(int count)
{
    QByteArray list;
    for (int i = 0; i < count; ++i)
        list += QUrl::fromLocalFile(QStringLiteral("/home/user/Pictures/Holiday 2026/a rather long folder name/"
                                                   "photo %1.jpg")
                                        .arg(i))
                    .toEncoded()
                + "\r\n";
    return list;
}

// What the bounded reader hands over, later, as a read on a worker does.
struct Reader {
    QByteArray list = manyFileAddresses(3000);
    int reads = 0;
    int delayMs = 0;
    std::function<void()> whileReading;

    OutsideDrops::Sources sources()
    {
        OutsideDrops::Sources s;
        s.read = [this](QObject* context, OutsideDrops::Judge judge, OutsideDrops::DataDone done) {
            ++reads;
            if (whileReading)
                whileReading();
            QTimer::singleShot(delayMs, context, [this, judge, done] {
                QMimeData data;
                data.setData(QStringLiteral("text/uri-list"), list);
                data.setText(QStringLiteral("/home/user/read"));
                // The judge looks at the disk, so it is asked where the read happens, not here.
                bool judged = false;
                std::thread([&] { judged = judge(data); }).join();
                done(&data, judged);
            });
        };
        s.fetchesOutside = [](const QMimeData* data) { return dynamic_cast<const FetchedOnRead*>(data) != nullptr; };
        return s;
    }
};

// A drop target written as drop targets were: it looks at the files themselves as the drag enters and
// moves, and takes them on the drop.
class FileTarget : public QWidget {
public:
    explicit FileTarget(QWidget* parent) : QWidget(parent) { setAcceptDrops(true); }
    qsizetype dropped = -1;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override { answer(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { answer(event); }
    void dropEvent(QDropEvent* event) override
    {
        dropped = event->mimeData()->urls().size();
        event->acceptProposedAction();
    }

private:
    void answer(QDragMoveEvent* event)
    {
        if (!event->mimeData()->urls().isEmpty() || event->mimeData()->hasUrls())
            event->acceptProposedAction();
    }
};

// A window with drop targets of each kind the program has: its own, and the toolkit's text fields,
// whose own answer to a drag reads the text.
struct Window {
    QWidget top;
    FileTarget* files = new FileTarget(&top);
    QLineEdit* line = new QLineEdit(&top);
    QPlainTextEdit* plain = new QPlainTextEdit(&top);
    QTextEdit* rich = new QTextEdit(&top);

    Window()
    {
        auto* column = new QVBoxLayout(&top);
        for (QWidget* w : std::initializer_list<QWidget*>{files, line, plain, rich})
            column->addWidget(w);
        files->setMinimumSize(100, 40);
        top.resize(300, 400);
        top.show();
    }
};

// Where a drag meets a widget: the widget itself, or the viewport of a scrolling field.
QList<QWidget*> dropTargets(QWidget& top)
{
    QList<QWidget*> found;
    for (QWidget* widget : top.findChildren<QWidget*>()) {
        if (widget->acceptDrops() && widget->isVisible())
            found.append(widget);
    }
    return found;
}

const QStringList kOffered = {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};

// A drag enters, moves a few steps and leaves without a drop; true when the widget took it.
bool passOver(QWidget* widget, const QMimeData& offered)
{
    QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction | Qt::MoveAction, &offered, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    bool accepted = enter.isAccepted();
    for (int step = 1; step <= 3; ++step) {
        QDragMoveEvent move(QPoint(4 + step, 4), Qt::CopyAction | Qt::MoveAction, &offered, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
        accepted = accepted && move.isAccepted();
    }
    QDragLeaveEvent leave;
    QApplication::sendEvent(widget, &leave);
    return accepted;
}

bool dropOn(QWidget* widget, const QMimeData& offered)
{
    QDragEnterEvent enter(QPoint(4, 4), Qt::CopyAction | Qt::MoveAction, &offered, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &enter);
    QDropEvent drop(QPointF(4, 4), Qt::CopyAction | Qt::MoveAction, &offered, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &drop);
    return drop.isAccepted();
}

TEST(OutsideDrops, EveryDropTargetAnswersFromTheTypesAndGetsTheDropAsRead)
{
    const TextInputBounds fields(TextInputBounds::Sources{});
    Reader reader;
    const OutsideDrops drops(reader.sources());
    Window window;
    const QList<QWidget*> targets = dropTargets(window.top);
    ASSERT_GE(targets.size(), 4) << "the walk found too few drop targets";

    for (QWidget* target : targets) {
        SCOPED_TRACE(target->metaObject()->className());
        FetchedOnRead offered(kOffered);
        EXPECT_TRUE(passOver(target, offered)) << "refused a drag of files and text";
        EXPECT_EQ(offered.fetches, 0) << "the drag's data was fetched on the main thread as it passed over";
        EXPECT_EQ(reader.reads, 0) << "a drag that passed over was read";

        EXPECT_TRUE(dropOn(target, offered));
        EXPECT_EQ(offered.fetches, 0) << "the drop's data was fetched on the main thread";
        EXPECT_EQ(reader.reads, 1) << "a drop is read once, through the reader";
        reader.reads = 0;
    }
    EXPECT_EQ(window.files->dropped, 3000) << "the drop target got the files as read";
    // A field of several lines takes drops on its viewport, and may on itself too.
    const QString read = QStringLiteral("/home/user/read");
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return window.line->text().startsWith(read); }));
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return window.plain->toPlainText().startsWith(read); }));
    EXPECT_TRUE(tessarine::testing::waitUntil([&] { return window.rich->toPlainText().startsWith(read); }));
}

// The places beside a chooser of folders take folders. A drop of a folder's thousands of files was
// looked up there address by address on the main thread, and said taken with nothing added.
TEST(OutsideDrops, AChoosersPlacesTakeDroppedFoldersAndRefuseADropOfManyFiles)
{
    tessarine::testing::TempHome home;
    const QString photos = home.file(QStringLiteral("Pictures/Holiday"));
    ASSERT_TRUE(QDir().mkpath(photos));
    QByteArray files;
    for (int i = 0; i < 300; ++i) {
        const QString path = photos + QStringLiteral("/IMG_%1.jpg").arg(i);
        QFile(path).open(QIODevice::WriteOnly);
        files += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    }
    QByteArray folders;
    for (const char* name : {"Code", "Notes"}) {
        const QString path = home.file(QString::fromLatin1(name));
        ASSERT_TRUE(QDir().mkpath(path));
        folders += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
    }

    QFileDialog chooser(nullptr, QString(), home.path());
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    chooser.setFileMode(QFileDialog::Directory);
    chooser.show();
    QWidget* places = nullptr;
    for (auto* view : chooser.findChildren<QAbstractItemView*>()) {
        if (view->viewport()->acceptDrops() && view->objectName() == QLatin1String("sidebar"))
            places = view->viewport();
    }
    ASSERT_NE(places, nullptr) << "the chooser has no places that take drops";
    auto* placesModel = static_cast<QAbstractItemView*>(places->parentWidget())->model();

    const struct {
        const char* what;
        QByteArray list;
        bool taken;
        int added;
    } cases[] = {{"300 files", files, false, 0}, {"two folders", folders, true, 2}};
    for (const auto& drop : cases) {
        SCOPED_TRACE(drop.what);
        Reader reader;
        reader.list = drop.list;
        const OutsideDrops drops(reader.sources());
        const int before = placesModel->rowCount();
        FetchedOnRead offered(kOffered);
        EXPECT_EQ(dropOn(places, offered), drop.taken);
        EXPECT_EQ(placesModel->rowCount() - before, drop.added);
    }
}

// A drag passes over many times a second and offers the same types throughout: they are read as it
// enters, and again only for the next drag.
TEST(OutsideDrops, ADragsTypesAreReadAsItEntersNotAtEveryMove)
{
    Reader reader;
    const OutsideDrops drops(reader.sources());
    Window window;
    FetchedOnRead offered(kOffered);
    EXPECT_TRUE(passOver(window.files, offered));
    EXPECT_EQ(offered.typeReads, 1);
    EXPECT_TRUE(passOver(window.files, offered));
    EXPECT_EQ(offered.typeReads, 2) << "the next drag was answered from the last one's types";
}

// The dragging program lets go of what it offered once the drop is answered, so the answer waits for the
// read; the program's events go on meanwhile, and a target that goes away during the read is left alone.
TEST(OutsideDrops, TheDropWaitsForItsReadWithEventsGoingOn)
{
    Reader reader;
    reader.delayMs = 300;
    const OutsideDrops drops(reader.sources());
    Window window;
    int ticks = 0;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] { ++ticks; });
    ticking.start(10);
    FetchedOnRead offered(kOffered);
    EXPECT_TRUE(dropOn(window.files, offered));
    EXPECT_EQ(window.files->dropped, 3000);
    EXPECT_GT(ticks, 0) << "nothing else ran while the drop was read";

    auto* doomed = new FileTarget(nullptr);
    doomed->show();
    QPointer<FileTarget> guard(doomed);
    reader.whileReading = [doomed] { QTimer::singleShot(20, [doomed] { delete doomed; }); };
    EXPECT_FALSE(dropOn(doomed, offered)) << "a drop on a target that went away was taken";
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(offered.fetches, 0);
}

// A drag made inside the program is its own data, at hand: it reaches the widget untouched.
TEST(OutsideDrops, ADragOfTheProgramsOwnDataPassesUntouched)
{
    Reader reader;
    const OutsideDrops drops(reader.sources());
    Window window;
    QMimeData own;
    own.setData(QStringLiteral("text/uri-list"), manyFileAddresses(5));
    EXPECT_TRUE(dropOn(window.files, own));
    EXPECT_EQ(window.files->dropped, 5);
    EXPECT_EQ(reader.reads, 0);
}

} // namespace
