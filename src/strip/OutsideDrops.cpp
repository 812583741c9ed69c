#include "strip/OutsideDrops.h"

#include "platform/clipboard/Pasteboard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDropEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace tessarine::strip {
namespace {

std::unique_ptr<QMimeData> copyOf(const QMimeData& data)
{
    auto copy = std::make_unique<QMimeData>();
    for (const QString& type : data.formats()) {
        // The reader has the addresses parsed already: as bytes they would be written out and parsed
        // again here, thousands of them, on the main thread.
        if (type == QLatin1String("text/uri-list"))
            copy->setUrls(data.urls());
        else
            copy->setData(type, data.data(type));
    }
    return copy;
}

// More than a user adds to a chooser's places at once; a select-all of a folder's files is far more.
constexpr qsizetype kMostPlacesDropped = 32;

// The places beside the toolkit's file chooser, found by what the chooser names them.
bool isChooserPlaces(const QObject* target)
{
    const auto* widget = qobject_cast<const QWidget*>(target);
    const auto* view = widget ? qobject_cast<const QAbstractItemView*>(widget->parentWidget()) : nullptr;
    if (!view || view->viewport() != widget || view->objectName() != QLatin1String("sidebar"))
        return false;
    for (const QWidget* above = view->parentWidget(); above; above = above->parentWidget()) {
        if (qobject_cast<const QFileDialog*>(above))
            return true;
    }
    return false;
}

// The places take folders only. While the drag passed over they saw its types alone, so the check the
// toolkit makes there (the first address that is no folder refuses the drag) comes at the drop; the
// toolkit's own check at the drop looks every address up in the chooser's model on this thread, and a
// chooser of folders takes a file it hides for a folder, so a select-all of thousands of photos was
// looked up whole, and the drop said taken with nothing added. Asked on the reader's worker: each
// address is a look at the disk, and one on a stalled network mount holds whoever asks.
bool namesFewFolders(const QMimeData& data)
{
    const QList<QUrl> urls = data.urls();
    if (urls.isEmpty() || urls.size() > kMostPlacesDropped)
        return false;
    return std::ranges::all_of(
        urls, [](const QUrl& url) { return url.isLocalFile() && QFileInfo(url.toLocalFile()).isDir(); });
}

} // namespace

std::unique_ptr<QMimeData> offeredTypesOf(const QMimeData& data)
{
    auto offered = std::make_unique<QMimeData>();
    for (const QString& type : data.formats())
        offered->setData(type, QByteArray());
    return offered;
}

OutsideDrops::Sources OutsideDrops::systemSources()
{
    Sources sources;
    sources.read = [](QObject* context, Judge judge, DataDone done) {
        platform::readDragContents(context, platform::Pasteboard::ReadLimits{}, std::move(judge), std::move(done));
    };
    // The toolkit's stand-in for data that another program keeps (a drag's, on X11 and elsewhere).
    sources.fetchesOutside = [](const QMimeData* data) { return data->inherits("QInternalMimeData"); };
    return sources;
}

OutsideDrops::OutsideDrops(Sources sources, QObject* parent) : QObject(parent), m_sources(std::move(sources))
{
    qApp->installEventFilter(this);
}

OutsideDrops::~OutsideDrops() = default;

bool OutsideDrops::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // A window's leave ends the drag there; the leaves its widgets get as it passes from one to the
    // next do not.
    if (type == QEvent::DragLeave) {
        if (watched->isWindowType())
            m_offered.reset();
        return false;
    }
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto* drag = static_cast<QDropEvent*>(event);
    // The first receiver (the window) is answered here; what it hands on to its widgets is ours.
    if (drag->source() || !drag->mimeData())
        return false;
    if (!m_sources.fetchesOutside(drag->mimeData())) {
        // A drop already read, handed on by its window to the widget under it.
        const bool folders = drag->mimeData() == m_handing && m_handingFolders;
        if (type == QEvent::Drop && isChooserPlaces(watched) && !folders) {
            drag->ignore();
            return true;
        }
        return false;
    }
    if (type == QEvent::Drop) {
        m_offered.reset();
        takeDrop(watched, drag);
    } else {
        answerFromTypes(watched, drag);
    }
    return true;
}

void OutsideDrops::answerFromTypes(QObject* target, QDropEvent* event)
{
    auto* move = static_cast<QDragMoveEvent*>(event);
    // The toolkit asks the display server for each type's name at every read of the types; a drag
    // offers the same types from its entering to its leaving, and moves come many times a second.
    if (event->type() == QEvent::DragEnter || !m_offered)
        m_offered = offeredTypesOf(*event->mimeData());
    const QMimeData* offered = m_offered.get();
    const QPoint at = event->position().toPoint();
    std::unique_ptr<QDragMoveEvent> copy;
    if (event->type() == QEvent::DragEnter)
        copy = std::make_unique<QDragEnterEvent>(at, event->possibleActions(), offered, event->buttons(),
                                                 event->modifiers());
    else
        copy = std::make_unique<QDragMoveEvent>(at, event->possibleActions(), offered, event->buttons(),
                                                event->modifiers());
    copy->setDropAction(event->dropAction());
    copy->setAccepted(event->isAccepted());
    QCoreApplication::sendEvent(target, copy.get());
    move->setDropAction(copy->dropAction());
    if (copy->isAccepted())
        move->accept(copy->answerRect());
    else
        move->ignore(copy->answerRect());
}

void OutsideDrops::takeDrop(QObject* target, QDropEvent* event)
{
    struct Read {
        bool done = false;
        std::unique_ptr<QMimeData> data;
        bool folders = false;
        QPointer<QEventLoop> wait;
    };
    auto read = std::make_shared<Read>();
    m_sources.read(this, namesFewFolders, [read](const QMimeData* data, bool folders) {
        read->done = true;
        read->folders = folders;
        if (data)
            read->data = copyOf(*data);
        if (read->wait)
            read->wait->quit();
    });
    // The drop is answered (and the dragging program told it may let go) only when this returns, so
    // it waits for the read, bounded by the reader, with the program's events going on meanwhile. A
    // quit ends the wait early; the drop is refused then.
    QPointer<QObject> guard(target);
    if (!read->done) {
        QEventLoop wait;
        read->wait = &wait;
        wait.exec();
    }
    if (!read->done || !read->data || !guard) {
        event->ignore();
        return;
    }
    QDropEvent copy(event->position(), event->possibleActions(), read->data.get(), event->buttons(),
                    event->modifiers());
    copy.setDropAction(event->dropAction());
    copy.setAccepted(event->isAccepted());
    const auto handing = std::exchange(m_handing, read->data.get());
    const bool handingFolders = std::exchange(m_handingFolders, read->folders);
    QCoreApplication::sendEvent(guard, &copy);
    m_handing = handing;
    m_handingFolders = handingFolders;
    event->setDropAction(copy.dropAction());
    event->setAccepted(copy.isAccepted());
}

} // namespace tessarine::strip

#include "moc_OutsideDrops.cpp"
