#include "widgets/desk/ClipboardManager.h"

#include "platform/clipboard/Pasteboard.h"
#include "platform/log/LogCategories.h"
#include "platform/work/StartGate.h"
#include "platform/work/WorkerPool.h"
#include "strip/ImageHelpers.h"
#include "widgets/desk/ClipboardImageLoading.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QMimeData>
#include <QMimeDatabase>
#include <QStringDecoder>
#include <QUrl>

#include <utility>

namespace tessarine::widgets::desk {

namespace pasteboard = platform::pasteboard;

namespace {

QString lastPathComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    return trimmed.section(u'/', -1);
}

// The extension in lower case; none for a name without a dot or one that only starts with a dot.
QString lowerExtension(const QString& path)
{
    const QString name = lastPathComponent(path);
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

std::optional<QString> filePathOfURLData(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || !url.isLocalFile())
        return std::nullopt;
    return url.toLocalFile();
}

// Over the size bound, the picture is kept smaller; a picture that cannot be decoded keeps its bytes
// only when they are within the bound. Decodes and encodes: workers only.
std::optional<QByteArray> clipboardBoundedImage(const QByteArray& bytes)
{
    if (bytes.size() <= ClipboardManager::kMaxImageBytes)
        return bytes;
    constexpr int side = ClipboardManager::kMaxImageSide;
    const std::optional<QImage> image = strip::decodePicture(strip::PictureSource::data(bytes), side);
    if (!image)
        return std::nullopt;
    // A photo stays a photo: as PNG it would come out larger than the bound at any size worth keeping.
    if (strip::pictureFormat(bytes) == "jpeg" && !image->hasAlphaChannel()) {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        if (image->save(&buffer, "JPEG", 90) && jpeg.size() <= ClipboardManager::kMaxImageBytes)
            return jpeg;
    }
    std::optional<QByteArray> png = pngDataForImage(*image);
    if (png && png->size() > ClipboardManager::kMaxImageBytes) {
        // A picture of pure noise stays large as PNG at any size worth looking at.
        png = pngDataForImage(image->scaled(side / 4, side / 4, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    return png;
}

// What every picture entry gets on a worker before it is recorded: its bytes bounded and its thumbnail
// made, so nothing is decoded when it is drawn. False when its pixels do not decode (bytes over the
// bound that do not decode are dropped).
bool preparePicture(ClipboardItem& entry)
{
    if (!entry.imageData)
        return false;
    entry.imageData = clipboardBoundedImage(*entry.imageData);
    return entry.imageData && entry.prepareThumbnail();
}

// An image file's picture, read, bounded and with its thumbnail made; else the picture the copying
// program offered beside it; else none (the entry shows and pastes back as the file).
void prepareFilePicture(ClipboardItem& entry, const QString& path, const QString& extension,
                        const std::optional<QByteArray>& offered)
{
    entry.imageData = loadImageData(path, extension);
    if (preparePicture(entry))
        return;
    entry.imageData = offered;
    if (!preparePicture(entry))
        entry.imageData.reset();
}

// A picture entry written back as the bytes it keeps, under their own type, so pasting it encodes
// nothing. None for bytes no decoder recognises.
std::unique_ptr<QMimeData> pictureContentsOf(const QByteArray& bytes)
{
    if (strip::pictureFormat(bytes).isEmpty())
        return nullptr;
    const QMimeType type = QMimeDatabase().mimeTypeForData(bytes);
    if (!type.isValid() || !type.name().startsWith(QLatin1String("image/")))
        return nullptr;
    return pasteboard::pictureContents({type.name(), bytes});
}

size_t clipboardFingerprint(char kind, const QString& text, const QByteArray& bytes = {})
{
    return qHashMulti(0, kind, text, bytes);
}

} // namespace

ClipboardManager::ClipboardManager(platform::Pasteboard& pasteboard, platform::Clock& clock,
                                   platform::DelayScheduler schedule, QObject* parent)
    : QObject(parent), m_pasteboard(pasteboard), m_clock(clock), m_schedule(std::move(schedule))
{
    qRegisterMetaType<ClipboardItem>();
    loadFromPasteboard();
    startMonitoring();
}

ClipboardManager& ClipboardManager::shared()
{
    static ClipboardManager* manager = [] {
        auto& board = platform::Pasteboard::system();
        // Only a running history needs to see copies inside programs that keep the clipboard. Watching
        // for them opens a connection of its own to the display, which waits until the strip has shown.
        if (auto* system = dynamic_cast<platform::SystemPasteboard*>(&board))
            platform::StartGate::whenOpen(qApp, [system] { system->watchCopyGestures(); });
        return new ClipboardManager(board, platform::Clock::system(), platform::scheduleOnTimer, qApp);
    }();
    return *manager;
}

void ClipboardManager::startMonitoring()
{
    if (m_monitoring)
        return;
    m_monitoring = true;
    m_pasteboard.observe(this, [this](platform::Pasteboard::Change change) { onPasteboardChange(change); });
}

void ClipboardManager::onPasteboardChange(platform::Pasteboard::Change change)
{
    if (change == platform::Pasteboard::Change::contentsMayDiffer) {
        const quint64 gesture = ++m_gestureCount;
        m_countAtGesture = m_pasteboard.changeCount();
        after(kGestureFirstLookMs, [this, gesture] { lookAfterGesture(gesture, false); });
        after(kGestureLastLookMs, [this, gesture] { lookAfterGesture(gesture, true); });
        return;
    }
    if (m_checkPending)
        return;
    m_checkPending = true;
    after(kPollIntervalMs, [this] {
        m_checkPending = false;
        checkForChanges();
    });
}

void ClipboardManager::lookAfterGesture(quint64 gesture, bool lastLook)
{
    // Only the latest gesture's looks run; a change of owner since the gesture is read by its own notice.
    const qint64 count = m_pasteboard.changeCount();
    if (gesture != m_gestureCount || m_checkPending || count != m_changeCount || count != m_countAtGesture)
        return;
    // Reading a huge copy again for every key pressed with Control would cost more than the rare copy it
    // could find; the history then waits for the next change of owner. A long one is read once.
    if (!m_lastFingerprint || (lastLook && m_lastReadLong))
        return;
    readContents(true);
}

void ClipboardManager::after(int delayMs, std::function<void()> step)
{
    m_schedule(std::chrono::milliseconds(delayMs), this, std::move(step));
}

void ClipboardManager::checkForChanges()
{
    if (!takeChange())
        return;
    loadFromPasteboard();
    // A copy that follows within the same moment is caught by a second look. It treats a change made by
    // a copy from the history like the first look does, so that copy never comes back and the flag does
    // not swallow the user's next copy.
    after(kSecondLookDelayMs, [this] {
        if (takeChange())
            loadFromPasteboard();
    });
}

bool ClipboardManager::takeChange()
{
    const qint64 count = m_pasteboard.changeCount();
    if (count == m_changeCount)
        return false;
    m_changeCount = count;
    if (m_ignoreNextChange) {
        m_ignoreNextChange = false;
        // Another program's copy made after ours is folded into the same change; it is still read.
        return count != m_ownChangeCount;
    }
    return true;
}

ClipboardItem ClipboardManager::makeItem() const
{
    ClipboardItem item;
    item.id = QUuid::createUuid();
    item.date = m_clock.now();
    return item;
}

void ClipboardManager::loadFromPasteboard()
{
    readContents(false);
}

void ClipboardManager::readContents(bool onlyIfDifferent)
{
    if (m_reading) {
        m_queuedRead = m_queuedRead.value_or(true) && onlyIfDifferent;
        return;
    }
    const qint64 count = m_pasteboard.changeCount();
    if (count != m_changeCount)
        m_changeCount = count;
    m_reading = true;
    const platform::Pasteboard::ReadLimits limits{kMaxTextLength, kMaxImageReadBytes};
    auto apply = [this, onlyIfDifferent](const QMimeData* data) {
        m_reading = false;
        applyContents(data, onlyIfDifferent);
        readQueued();
    };
    if (!onlyIfDifferent) {
        m_pasteboard.readContents(this, limits, std::move(apply));
        return;
    }
    // A look after a gesture mostly finds what the last read found: a long text that begins as that
    // one did is not fetched whole again.
    m_pasteboard.readContentsUnlessUnchanged(this, limits, std::move(apply), [this] {
        m_reading = false;
        readQueued();
    });
}

void ClipboardManager::readQueued()
{
    if (m_reading)
        return;
    if (const std::optional<bool> queued = std::exchange(m_queuedRead, std::nullopt))
        readContents(*queued);
}

void ClipboardManager::recordPrepared(ClipboardItem item, DuplicateKey key, std::function<bool(ClipboardItem&)> prepare)
{
    m_reading = true;
    platform::runInBackground(
        this,
        [item = std::move(item), prepare = std::move(prepare)]() mutable -> std::optional<ClipboardItem> {
            const bool prepared = prepare(item);
            // A large picture was decoded and scaled here: what that took goes back to the system.
            returnFreedMemory();
            if (!prepared)
                return std::nullopt;
            return item;
        },
        [this, key](std::optional<ClipboardItem> item) {
            m_reading = false;
            if (item)
                record(*item, key);
            readQueued();
        });
}

void ClipboardManager::applyContents(const QMimeData* data, bool onlyIfDifferent)
{
    if (!data) {
        m_lastFingerprint = clipboardFingerprint('0', {});
        return;
    }
    // A password manager's copy must not be kept in the history.
    if (pasteboard::isConcealed(*data)) {
        m_lastFingerprint = clipboardFingerprint('s', {});
        qCDebug(platform::lcClipboard) << "A copy marked as secret was not recorded";
        return;
    }
    // True when this content was read last time too (a gesture that copied nothing new).
    const auto seenBefore = [this, onlyIfDifferent](std::optional<size_t> fingerprint) {
        const bool same = onlyIfDifferent && fingerprint && fingerprint == m_lastFingerprint;
        m_lastFingerprint = fingerprint;
        return same;
    };
    m_lastReadLong = false;

    if (const std::optional<QByteArray> png = pasteboard::pngData(*data); png && !png->isEmpty()) {
        // Programs that keep the clipboard offer text; pictures come with a change of owner.
        seenBefore(std::nullopt);
        recordPicture(*png);
        return;
    }

    std::optional<QString> filePath;
    if (const QList<QUrl> urls = pasteboard::urlObjects(*data); !urls.isEmpty() && urls.first().isLocalFile())
        filePath = urls.first().toLocalFile();

    if (filePath && clipboardImageExtensions().contains(lowerExtension(*filePath))) {
        if (!seenBefore(clipboardFingerprint('f', *filePath)))
            recordFile(*data, *filePath);
        return;
    }

    if (const std::optional<pasteboard::PictureData> picture = pasteboard::pictureData(*data)) {
        seenBefore(std::nullopt);
        recordPicture(picture->bytes);
        return;
    }

    if (const std::optional<QImage> image = pasteboard::imageObject(*data)) {
        seenBefore(std::nullopt);
        recordPrepared(makeItem(), DuplicateKey::imageData, [image = *image](ClipboardItem& entry) {
            entry.imageData = pngDataForImage(image);
            return preparePicture(entry);
        });
        return;
    }

    if (filePath) {
        if (!seenBefore(clipboardFingerprint('f', *filePath)))
            recordFile(*data, *filePath);
        return;
    }

    if (const std::optional<QByteArray> urlData = pasteboard::fileURLData(*data)) {
        if (const std::optional<QString> path = filePathOfURLData(*urlData)) {
            if (!seenBefore(clipboardFingerprint('f', *path)))
                recordFile(*data, *path);
            return;
        }
    }

    if (std::optional<QString> text = pasteboard::string(*data); text && !text->isEmpty()) {
        const bool oversized = text->size() > kMaxTextLength;
        m_lastReadLong = text->size() > kLongTextLength;
        if (seenBefore(oversized ? std::nullopt : std::optional(clipboardFingerprint('t', *text))))
            return;
        if (oversized) {
            // Cut between whole characters: a surrogate pair is never split.
            qsizetype length = kMaxTextLength;
            if (text->at(length - 1).isHighSurrogate())
                --length;
            text->truncate(length);
            text->squeeze();
        }
        ClipboardItem item = makeItem();
        item.content = std::move(*text);
        // The values every view asks for are worked out here, once, before the entry is shared.
        if (item.content->size() > kLongTextLength) {
            recordPrepared(std::move(item), DuplicateKey::text, [](ClipboardItem& entry) {
                entry.category();
                return true;
            });
            return;
        }
        item.category();
        record(item, DuplicateKey::text);
        return;
    }
    seenBefore(clipboardFingerprint('0', {}));
}

void ClipboardManager::recordPicture(const QByteArray& bytes)
{
    ClipboardItem item = makeItem();
    item.imageData = bytes;
    // Bytes within the bound that no decoder reads are kept as they came: the copying program offered
    // them as a picture, and they go back to it as one.
    recordPrepared(std::move(item), DuplicateKey::imageData, [](ClipboardItem& entry) {
        preparePicture(entry);
        return entry.imageData.has_value();
    });
}

void ClipboardManager::recordFile(const QMimeData& data, const QString& path)
{
    const QString extension = lowerExtension(path);
    ClipboardItem item = makeItem();
    item.content = lastPathComponent(path);
    item.filePath = path;
    if (!clipboardImageExtensions().contains(extension)) {
        record(item, DuplicateKey::filePath);
        return;
    }
    // The file is read and its picture made on a worker; a picture the copying program offered beside
    // the file stands in for a file that cannot be read yet.
    std::optional<QByteArray> offered;
    if (const std::optional<pasteboard::PictureData> picture = pasteboard::pictureData(data))
        offered = picture->bytes;
    m_reading = true;
    platform::runInBackground(
        this,
        [item = std::move(item), path, extension, offered]() mutable {
            prepareFilePicture(item, path, extension, offered);
            returnFreedMemory();
            return item;
        },
        [this, path, extension](ClipboardItem item) {
            m_reading = false;
            const bool missing = !item.imageData;
            record(item, DuplicateKey::filePath);
            if (missing)
                scheduleImageRetry(path, extension);
            readQueued();
        });
}

void ClipboardManager::record(const ClipboardItem& item, DuplicateKey key)
{
    QList<ClipboardItem> items = m_items;
    items.prepend(item);
    bool letGo = items.size() > kMaxItems && items.last().imageData;
    if (items.size() > kMaxItems)
        items.resize(kMaxItems);
    auto matches = [&item, key](const ClipboardItem& other) {
        switch (key) {
        case DuplicateKey::imageData:
            return other.imageData.has_value() && *other.imageData == *item.imageData;
        case DuplicateKey::filePath:
            return other.filePath.has_value() && *other.filePath == *item.filePath;
        case DuplicateKey::text:
            return !other.filePath.has_value() && other.content == item.content;
        }
        return false;
    };
    bool firstSeen = false;
    for (qsizetype i = 0; i < items.size();) {
        if (matches(items[i])) {
            if (firstSeen) {
                items.removeAt(i);
                continue;
            }
            firstSeen = true;
        }
        ++i;
    }
    letGo = keepPicturesWithinBound(items) || letGo;
    m_items = std::move(items);
    // Its size only: what was copied may be private.
    qCDebug(platform::lcClipboard).nospace()
        << "A copy of " << item.content.value_or(QString()).size() << " characters entered the history";
    emit itemsChanged();
    if (letGo)
        returnFreedMemory();
}

bool ClipboardManager::keepPicturesWithinBound(QList<ClipboardItem>& items)
{
    qsizetype kept = 0;
    bool letGo = false;
    for (qsizetype i = 0; i < items.size();) {
        ClipboardItem& item = items[i];
        if (!item.imageData || i == 0 || kept + item.imageData->size() <= kMaxHistoryImageBytes) {
            kept += item.imageData ? item.imageData->size() : 0;
            ++i;
            continue;
        }
        letGo = true;
        if (item.filePath) {
            item.imageData.reset();
            ++i;
        } else {
            items.removeAt(i);
        }
    }
    return letGo;
}

void ClipboardManager::scheduleImageRetry(const QString& path, const QString& extension)
{
    if (!clipboardImageExtensions().contains(extension))
        return;
    after(kImageRetryDelayMs, [this, path, extension] { retryImageLoad(path, extension); });
}

void ClipboardManager::retryImageLoad(const QString& path, const QString& extension)
{
    const auto waiting = std::find_if(m_items.cbegin(), m_items.cend(), [&path](const ClipboardItem& item) {
        return item.filePath == path && !item.imageData;
    });
    if (waiting == m_items.cend())
        return;
    // Copies go on being read meanwhile: the picture goes to its entry, wherever that is by then.
    ++m_retriesRunning;
    platform::runInBackground(
        this,
        [item = *waiting, path, extension]() mutable -> std::optional<ClipboardItem> {
            prepareFilePicture(item, path, extension, std::nullopt);
            returnFreedMemory();
            if (!item.imageData)
                return std::nullopt;
            return item;
        },
        [this](std::optional<ClipboardItem> picture) {
            --m_retriesRunning;
            if (picture) {
                for (ClipboardItem& item : m_items) {
                    if (item.id == picture->id && !item.imageData) {
                        item = *picture;
                        emit itemsChanged();
                        break;
                    }
                }
            }
        });
}

void ClipboardManager::copyToPasteboard(const ClipboardItem& item)
{
    std::unique_ptr<QMimeData> contents;
    if (item.filePath) {
        contents = pasteboard::fileURLContents(*item.filePath);
    } else if (std::unique_ptr<QMimeData> picture = item.imageData ? pictureContentsOf(*item.imageData) : nullptr) {
        contents = std::move(picture);
    } else if (item.content) {
        contents = pasteboard::stringContents(*item.content);
    } else {
        contents = std::make_unique<QMimeData>();
    }
    m_pasteboard.setContents(std::move(contents));
    m_ignoreNextChange = true;
    m_ownChangeCount = m_pasteboard.changeCount();
    // A later copy gesture must not mistake the entry just written back for a new copy.
    if (item.filePath)
        m_lastFingerprint = clipboardFingerprint('f', *item.filePath);
    else if (item.imageData)
        m_lastFingerprint.reset();
    else if (item.content)
        m_lastFingerprint = clipboardFingerprint('t', *item.content);
}

} // namespace tessarine::widgets::desk

#include "moc_ClipboardManager.cpp"
