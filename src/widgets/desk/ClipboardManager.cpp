#include "widgets/desk/ClipboardManager.h"

#include "platform/clipboard/Pasteboard.h"
#include "platform/log/LogCategories.h"
#include "widgets/desk/ClipboardImageLoading.h"

#include <QCoreApplication>
#include <QImage>
#include <QMimeData>
#include <QStringDecoder>
#include <QUrl>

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

std::optional<QByteArray> pngOfImageObject(const QMimeData& data)
{
    if (const std::optional<QImage> image = pasteboard::imageObject(data))
        return pngDataForImage(*image);
    return std::nullopt;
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

} // namespace

ClipboardManager::ClipboardManager(platform::Pasteboard& pasteboard, platform::Clock& clock,
                                   platform::DelayScheduler schedule, QObject* parent)
    : QObject(parent), m_pasteboard(pasteboard), m_clock(clock), m_schedule(std::move(schedule))
{
    qRegisterMetaType<ClipboardItem>();
    loadFromPasteboard();
    startMonitoring();
    after(kPollIntervalMs, [this] { checkForChanges(); });
}

ClipboardManager& ClipboardManager::shared()
{
    static ClipboardManager* manager = new ClipboardManager(platform::Pasteboard::system(), platform::Clock::system(),
                                                            platform::scheduleOnTimer, qApp);
    return *manager;
}

void ClipboardManager::startMonitoring()
{
    if (m_monitoring)
        return;
    m_monitoring = true;
    schedulePoll();
}

void ClipboardManager::schedulePoll()
{
    after(kPollIntervalMs, [this] {
        schedulePoll();
        checkForChanges();
    });
}

void ClipboardManager::after(int delayMs, std::function<void()> step)
{
    m_schedule(std::chrono::milliseconds(delayMs), this, std::move(step));
}

void ClipboardManager::checkForChanges()
{
    const qint64 count = m_pasteboard.changeCount();
    if (count == m_changeCount)
        return;
    m_changeCount = count;
    if (m_ignoreNextChange) {
        m_ignoreNextChange = false;
        return;
    }
    loadFromPasteboard();
    // A copy that follows within the same moment is caught by a second look. It treats a change made by
    // a copy from the history like the poll does, so that copy never comes back and the flag does not
    // swallow the user's next copy.
    after(kSecondLookDelayMs, [this] {
        const qint64 now = m_pasteboard.changeCount();
        if (now == m_changeCount)
            return;
        m_changeCount = now;
        if (m_ignoreNextChange) {
            m_ignoreNextChange = false;
            return;
        }
        loadFromPasteboard();
    });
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
    const qint64 count = m_pasteboard.changeCount();
    if (count != m_changeCount)
        m_changeCount = count;
    const QMimeData* data = m_pasteboard.contents();
    if (!data)
        return;
    // A password manager's copy must not be kept in the history.
    if (pasteboard::isConcealed(*data)) {
        qCDebug(platform::lcClipboard) << "A copy marked as secret was not recorded";
        return;
    }

    if (const std::optional<QByteArray> png = pasteboard::pngData(*data); png && !png->isEmpty()) {
        ClipboardItem item = makeItem();
        item.imageData = *png;
        record(item, DuplicateKey::imageData);
        return;
    }

    std::optional<QString> filePath;
    if (const QList<QUrl> urls = pasteboard::urlObjects(*data); !urls.isEmpty() && urls.first().isLocalFile())
        filePath = urls.first().toLocalFile();

    if (filePath && clipboardImageExtensions().contains(lowerExtension(*filePath))) {
        recordFile(*data, *filePath);
        return;
    }

    if (const std::optional<QByteArray> png = pngOfImageObject(*data)) {
        ClipboardItem item = makeItem();
        item.imageData = *png;
        record(item, DuplicateKey::imageData);
        return;
    }

    if (filePath) {
        recordFile(*data, *filePath);
        return;
    }

    if (const std::optional<QByteArray> urlData = pasteboard::fileURLData(*data)) {
        if (const std::optional<QString> path = filePathOfURLData(*urlData)) {
            recordFile(*data, *path);
            return;
        }
    }

    if (const std::optional<QString> text = pasteboard::string(*data); text && !text->isEmpty()) {
        ClipboardItem item = makeItem();
        item.content = *text;
        record(item, DuplicateKey::text);
    }
}

void ClipboardManager::recordFile(const QMimeData& data, const QString& path)
{
    const QString extension = lowerExtension(path);
    ClipboardItem item = makeItem();
    item.content = lastPathComponent(path);
    item.filePath = path;
    item.imageData = loadImageData(path, extension);
    if (!item.imageData && clipboardImageExtensions().contains(extension))
        item.imageData = pngOfImageObject(data);
    if (!item.imageData)
        scheduleImageRetry(path, extension);
    record(item, DuplicateKey::filePath);
}

void ClipboardManager::record(const ClipboardItem& item, DuplicateKey key)
{
    QList<ClipboardItem> items = m_items;
    items.prepend(item);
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
    m_items = std::move(items);
    emit itemsChanged();
}

void ClipboardManager::scheduleImageRetry(const QString& path, const QString& extension)
{
    if (!clipboardImageExtensions().contains(extension))
        return;
    after(kImageRetryDelayMs, [this, path, extension] { retryImageLoad(path, extension); });
}

void ClipboardManager::retryImageLoad(const QString& path, const QString& extension)
{
    const std::optional<QByteArray> data = loadImageData(path, extension);
    if (!data)
        return;
    for (ClipboardItem& item : m_items) {
        if (item.filePath == path && !item.imageData) {
            ClipboardItem replacement = item;
            replacement.imageData = *data;
            item = replacement;
            emit itemsChanged();
            return;
        }
    }
}

void ClipboardManager::copyToPasteboard(const ClipboardItem& item)
{
    std::unique_ptr<QMimeData> contents;
    if (item.filePath) {
        contents = pasteboard::fileURLContents(*item.filePath);
    } else if (QImage image; item.imageData && image.loadFromData(*item.imageData)) {
        contents = pasteboard::imageContents(image);
    } else if (item.content) {
        contents = pasteboard::stringContents(*item.content);
    } else {
        contents = std::make_unique<QMimeData>();
    }
    m_pasteboard.setContents(std::move(contents));
    m_ignoreNextChange = true;
}

} // namespace tessarine::widgets::desk
