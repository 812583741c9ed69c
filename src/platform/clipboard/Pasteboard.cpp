/*
 * Gives the program one interface to the clipboard, with a system version and one held in memory,
 * and helpers that turn MIME data into typed values and back. Observers hear of a new owner or of
 * contents that may differ, then ask for a read. On X11 another program's contents are fetched by
 * a background worker, and the handler gets the finished MIME data; on other platforms, or when
 * this program owns the clipboard, the handler runs before the call returns. A change count ties
 * reads to owners, so a repeated read can stop early when the text begins as before.
 */
#include "platform/clipboard/Pasteboard.h"

#include "platform/log/LogCategories.h"
#include "platform/work/WorkerPool.h"
#include "platform/x11/RawInputWatch.h"
#include "platform/x11/SelectionReader.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QMimeData>

#include <algorithm>
#include <memory>
#include <utility>

namespace tessarine::platform {

// Made on the first call, so the application object must exist by then: it becomes the parent and
// deletes the pasteboard when it goes.
Pasteboard& Pasteboard::system()
{
    static SystemPasteboard* pasteboard = new SystemPasteboard(qApp);
    return *pasteboard;
}

void Pasteboard::observe(QObject* context, Observer observer)
{
    // The context bounds the observer's life: once it is destroyed, the next notify() removes the
    // entry.
    m_observers.emplace_back(context, std::move(observer));
}

// Answers at once, inside the call, and applies no limits. With a null context the handler is not
// called at all.
void Pasteboard::readContents(QObject* context, const ReadLimits&, ContentsHandler done)
{
    if (context)
        done(contents());
}

// Without a way to compare with an earlier read this reads every time, and the last callback is
// not used.
void Pasteboard::readContentsUnlessUnchanged(QObject* context, const ReadLimits& limits, ContentsHandler done,
                                             std::function<void()>)
{
    readContents(context, limits, std::move(done));
}

void Pasteboard::notify(Change change)
{
    std::erase_if(m_observers, [](const auto& entry) { return entry.first.isNull(); });
    // An observer may add another while it runs; the copy keeps the loop valid.
    const auto observers = m_observers;
    for (const auto& [context, observer] : observers) {
        // Checked again here because an observer called earlier in this loop may have destroyed
        // this context.
        if (context)
            observer(change);
    }
}

SystemPasteboard::SystemPasteboard(QObject* parent) : QObject(parent)
{
    // On X11 Qt learns of other programs' copies from XFixes selection-owner events: nothing is polled.
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode != QClipboard::Clipboard)
                return;
            // Raised before observers run, so a read they start is tied to the new owner and not
            // to the last one.
            ++m_changeCount;
            notify(Change::owner);
        });
    }
}

SystemPasteboard::~SystemPasteboard() = default;

bool SystemPasteboard::watchCopyGestures()
{
    // A second call makes no second watch; it only reports whether the first one is active.
    if (m_gestures)
        return static_cast<RawInputWatch*>(m_gestures.get())->isActive();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    // A child as well, so that whoever holds the pasteboard can find it.
    auto watch = std::make_unique<RawInputWatch>(QByteArray(), this);
    const bool active = watch->isActive();
    // Remembers the count at key down for comparison once the chord is complete. With 7
    // remembered, a new owner makes it 8 and the chord adds no notice; if it is still 7, the chord
    // sends one.
    connect(watch.get(), &RawInputWatch::copyChordKeyDown, this, [this] { m_countAtChordKey = m_changeCount; });
    connect(watch.get(), &RawInputWatch::keyCopyGesture, this, [this](bool chord) {
        // A program that takes the clipboard to copy (most do) has been heard doing so during the
        // chord: that notice reads the copy, and reading it again for the chord would fetch the same
        // contents twice.
        if (!chord || m_changeCount == m_countAtChordKey)
            notify(Change::contentsMayDiffer);
    });
    connect(watch.get(), &RawInputWatch::pointerCopyGesture, this, [this] { notify(Change::contentsMayDiffer); });
    // Owned twice without being deleted twice: members go before the QObject base deletes its
    // children, and a deleted child leaves its parent's list.
    m_gestures = std::move(watch);
    qCDebug(lcClipboard) << (active ? "Copy gestures are watched" : "Copy gestures cannot be watched");
    return active;
}

const QMimeData* SystemPasteboard::contents() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}

void SystemPasteboard::setContents(std::unique_ptr<QMimeData> data)
{
    // The clipboard takes ownership, hence release(). Without a clipboard the data is deleted when
    // `data` goes out of scope.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(data.release(), QClipboard::Clipboard);
}

namespace {

// What a worker fetched of the clipboard. A picture stays the bytes its owner offered: decoding it is
// for whoever shows it, at the size shown, on a worker.
using FetchedClipboard = SelectionContents;

FetchedClipboard fetchClipboard(const QByteArray& display, const SelectionReadLimits& limits,
                                const QByteArray& selection = QByteArrayLiteral("CLIPBOARD"))
{
    // Plain text is not listed, as it comes back apart from these types, in the `text` field.
    static const QStringList types = {pasteboard::kPasswordManagerHintType, pasteboard::kUriListType,
                                      pasteboard::kCopiedFilesType, pasteboard::kPngType, QStringLiteral("image/*")};
    return readSelection(display, types, limits, selection);
}

// Bounds not set here keep the defaults of SelectionReadLimits.
SelectionReadLimits selectionLimits(const Pasteboard::ReadLimits& limits)
{
    SelectionReadLimits bounds;
    bounds.maxTextLength = limits.maxTextLength;
    bounds.maxImageBytes = limits.maxImageBytes;
    return bounds;
}

// The fetched bytes and text as MIME data, made on the worker that fetched them: the MIME data parses
// a list of file addresses as it takes it, and thousands of them held the main thread. `fetched` keeps
// what else it says.
std::shared_ptr<QMimeData> mimeDataOf(FetchedClipboard& fetched)
{
    // Null tells the handler that the owner gave no answer, unlike MIME data that is merely empty.
    if (!fetched.answered)
        return nullptr;
    auto data = std::make_shared<QMimeData>();
    // The bytes are moved out, so `fetched` does not hold on to large contents as well.
    for (auto& [type, bytes] : fetched.data)
        data->setData(type, std::exchange(bytes, QByteArray()));
    if (fetched.text)
        data->setText(*fetched.text);
    // The object belongs to the worker thread that made it, and only that thread may hand it over,
    // so this cannot wait for the handler.
    if (QCoreApplication* application = QCoreApplication::instance())
        data->moveToThread(application->thread());
    return data;
}

struct ReadClipboard {
    FetchedClipboard fetched;
    std::shared_ptr<QMimeData> data;
};

ReadClipboard readClipboard(const QByteArray& display, const SelectionReadLimits& limits,
                            const QByteArray& selection = QByteArrayLiteral("CLIPBOARD"))
{
    ReadClipboard read{fetchClipboard(display, limits, selection), nullptr};
    // When the reader stopped at a known first part there is nothing complete to convert. `data`
    // stays null and fetch() calls `unchanged` instead of `done`.
    if (!read.fetched.firstPartSeen)
        read.data = mimeDataOf(read.fetched);
    return read;
}

} // namespace

void SystemPasteboard::readContents(QObject* context, const ReadLimits& limits, ContentsHandler done)
{
    fetch(context, limits, std::move(done), nullptr);
}

void SystemPasteboard::readContentsUnlessUnchanged(QObject* context, const ReadLimits& limits, ContentsHandler done,
                                                   std::function<void()> unchanged)
{
    fetch(context, limits, std::move(done), std::move(unchanged));
}

void SystemPasteboard::fetch(QObject* context, const ReadLimits& limits, ContentsHandler done,
                             std::function<void()> unchanged)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // What this program put on the clipboard itself is at hand without a transfer.
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !clipboard || clipboard->ownsClipboard()) {
        // The qualified call matters: the override of readContents() leads back here and would
        // recurse without end. On this path `unchanged` is never called.
        Pasteboard::readContents(context, limits, std::move(done));
        return;
    }
    SelectionReadLimits bounds = selectionLimits(limits);
    // A comparison is asked for only when the caller can be told of a match and no new owner has
    // come since the remembered read. After a read at count 5, a gesture with the count still 5
    // may stop early, while a new owner makes it 6 and forces a full read.
    if (unchanged && m_lastFirstPart && m_lastFirstPart->changeCount == m_changeCount)
        bounds.unlessFirstPartIs = m_lastFirstPart->part;
    runInBackground(
        context, [display = qgetenv("DISPLAY"), bounds] { return readClipboard(display, bounds); },
        [self = QPointer(this), count = m_changeCount, done = std::move(done),
         unchanged = std::move(unchanged)](const ReadClipboard& read) {
            const FetchedClipboard& fetched = read.fetched;
            // The pasteboard may be gone by now; the handlers below run all the same. A read
            // without an answer leaves the remembered part as it was, while an answer without text
            // clears it.
            if (self && fetched.answered) {
                if (fetched.textFirstPart)
                    self->m_lastFirstPart = FirstPartRead{count, *fetched.textFirstPart};
                else
                    self->m_lastFirstPart.reset();
            }
            if (fetched.firstPartSeen) {
                qCDebug(lcClipboard) << "The clipboard's text began as at the last read: the rest was left unread";
                unchanged();
                return;
            }
            // The data is owned by `read`, so a handler must not keep the pointer after it
            // returns.
            done(read.data.get());
        });
}

void readDragContents(QObject* context, const Pasteboard::ReadLimits& limits, DragJudge judge, DragContentsHandler done)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        if (context)
            done(nullptr, false);
        return;
    }
    struct Read {
        std::shared_ptr<QMimeData> data;
        bool judged = false;
    };
    // The dragging program holds what it offers as the XdndSelection for as long as the drag lasts.
    runInBackground(
        context,
        [display = qgetenv("DISPLAY"), bounds = selectionLimits(limits), judge = std::move(judge)] {
            // The judge runs on the worker in the same job, so its verdict arrives together with
            // the data. It must therefore not touch objects of the main thread. Without data or
            // without a judge the verdict is false.
            Read read{readClipboard(display, bounds, QByteArrayLiteral("XdndSelection")).data};
            read.judged = read.data && judge && judge(*read.data);
            return read;
        },
        [done = std::move(done)](const Read& read) { done(read.data.get(), read.judged); });
}

void readSelectionText(QObject* context, qsizetype maxTextLength, std::function<void(std::optional<QString>)> done)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !clipboard->supportsSelection()) {
        if (context)
            done(std::nullopt);
        return;
    }
    if (QGuiApplication::platformName() != QLatin1String("xcb") || clipboard->ownsSelection()) {
        if (!context)
            return;
        const QMimeData* data = clipboard->mimeData(QClipboard::Selection);
        if (!data || !data->hasText()) {
            done(std::nullopt);
            return;
        }
        const QString text = data->text();
        // One character beyond the limit is left in as a sign of the cut: with a limit of 100, a
        // text of 250 arrives as 101 characters.
        done(text.size() > maxTextLength ? text.left(maxTextLength + 1) : text);
        return;
    }
    SelectionReadLimits bounds;
    bounds.maxTextLength = maxTextLength;
    // Only text is wanted here, so no types are asked for and the other bounds are zero.
    bounds.maxImageBytes = 0;
    bounds.maxOtherBytes = 0;
    runInBackground(
        context,
        [display = qgetenv("DISPLAY"), bounds] {
            return readSelection(display, {}, bounds, QByteArrayLiteral("PRIMARY")).text;
        },
        std::move(done));
}

MemoryPasteboard::MemoryPasteboard() = default;
MemoryPasteboard::~MemoryPasteboard() = default;

// Acts like a program taking the clipboard: data and counts are in place before observers hear of
// a new owner.
void MemoryPasteboard::setContents(std::unique_ptr<QMimeData> data)
{
    m_data = std::move(data);
    ++m_changeCount;
    ++m_writes;
    notify(Change::owner);
}

// Neither count moves here, so observers see contents that differ under the same owner.
void MemoryPasteboard::replaceContentsKeepingOwner(std::unique_ptr<QMimeData> data)
{
    m_data = std::move(data);
    notify(Change::contentsMayDiffer);
}

namespace pasteboard {

std::optional<QByteArray> pngData(const QMimeData& data)
{
    if (!data.hasFormat(kPngType))
        return std::nullopt;
    return data.data(kPngType);
}

QList<QUrl> urlObjects(const QMimeData& data)
{
    if (!data.hasFormat(kUriListType))
        return {};
    QList<QUrl> urls;
    const QList<QByteArray> lines = data.data(kUriListType).split('\n');
    // Trimming also removes the '\r' that CRLF line ends leave behind. Lines that start with '#'
    // are comments in this format.
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        // A bare name such as notes.txt parses as a relative URL, so the scheme is checked too.
        if (!url.isValid() || url.scheme().isEmpty())
            return {}; // one line that is no URL spoils the list, as a mixed list of objects would
        urls.append(url);
    }
    return urls;
}

std::optional<QByteArray> fileURLData(const QMimeData& data)
{
    if (!data.hasFormat(kCopiedFilesType))
        return std::nullopt;
    const QList<QByteArray> lines = data.data(kCopiedFilesType).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (!line.isEmpty())
            return line;
    }
    return std::nullopt;
}

std::optional<PictureData> pictureData(const QMimeData& data)
{
    // PNG wins wherever it stands among the offers; the other types are tried in the order
    // offered.
    if (data.hasFormat(kPngType))
        return PictureData{kPngType, data.data(kPngType)};
    const QStringList offered = data.formats();
    const auto isPicture = [](const QString& type) { return type.startsWith(QLatin1String("image/")); };
    // Asking the toolkit which picture types it reads loads every installed image decoder with its
    // libraries (TIFF, WebP, JPEG, ...) for the rest of the run: a copy that offers no picture, nearly
    // every copy, must not cost that.
    if (std::none_of(offered.begin(), offered.end(), isPicture))
        return std::nullopt;
    // A local static is filled only when control first gets here, so the decoders load once, at
    // the first picture that is not PNG.
    static const QList<QByteArray> decodable = QImageReader::supportedMimeTypes();
    for (const QString& type : offered) {
        if (!isPicture(type) || !decodable.contains(type.toLatin1()))
            continue;
        QByteArray bytes = data.data(type);
        // A type may be offered and still deliver nothing; the next one is then tried.
        if (!bytes.isEmpty())
            return PictureData{type, std::move(bytes)};
    }
    return std::nullopt;
}

std::optional<QImage> imageObject(const QMimeData& data)
{
    if (!data.hasImage())
        return std::nullopt;
    QImage image = qvariant_cast<QImage>(data.imageData());
    // The data may claim an image that does not convert to one, so the result is checked too.
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QString> string(const QMimeData& data)
{
    if (!data.hasText())
        return std::nullopt;
    return data.text();
}

bool isConcealed(const QMimeData& data)
{
    // The hint type alone is not enough: its value must be "secret", with blanks around it
    // ignored.
    return data.hasFormat(kPasswordManagerHintType) && data.data(kPasswordManagerHintType).trimmed() == "secret";
}

std::unique_ptr<QMimeData> fileURLContents(const QString& path)
{
    auto data = std::make_unique<QMimeData>();
    const QUrl url = QUrl::fromLocalFile(path);
    data->setUrls({url});
    // Offers the file in the second form as well, which fileURLData() reads back by skipping
    // "copy" and returning the address.
    data->setData(kCopiedFilesType, "copy\n" + url.toEncoded());
    return data;
}

std::unique_ptr<QMimeData> imageContents(const QImage& image)
{
    auto data = std::make_unique<QMimeData>();
    data->setImageData(image);
    return data;
}

std::unique_ptr<QMimeData> pictureContents(const PictureData& picture)
{
    auto data = std::make_unique<QMimeData>();
    // The encoded bytes go out under their own type as they are, with no decoding, whereas
    // imageContents() hands over a decoded image.
    data->setData(picture.type, picture.bytes);
    return data;
}

std::unique_ptr<QMimeData> stringContents(const QString& text)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    return data;
}

} // namespace pasteboard

} // namespace tessarine::platform

#include "moc_Pasteboard.cpp"
