#include "platform/clipboard/Pasteboard.h"

#include "platform/x11/RawInputWatch.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tessarine::platform {

Pasteboard& Pasteboard::system()
{
    static SystemPasteboard* pasteboard = new SystemPasteboard(qApp);
    return *pasteboard;
}

void Pasteboard::observe(QObject* context, Observer observer)
{
    m_observers.emplace_back(context, std::move(observer));
}

void Pasteboard::notify(Change change)
{
    std::erase_if(m_observers, [](const auto& entry) { return entry.first.isNull(); });
    // An observer may add another while it runs; the copy keeps the loop valid.
    const auto observers = m_observers;
    for (const auto& [context, observer] : observers) {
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
            ++m_changeCount;
            notify(Change::owner);
        });
    }
}

SystemPasteboard::~SystemPasteboard() = default;

bool SystemPasteboard::watchCopyGestures()
{
    if (m_gestures)
        return static_cast<RawInputWatch*>(m_gestures.get())->isActive();
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto watch = std::make_unique<RawInputWatch>();
    const bool active = watch->isActive();
    connect(watch.get(), &RawInputWatch::keyCopyGesture, this, [this] { notify(Change::contentsMayDiffer); });
    connect(watch.get(), &RawInputWatch::pointerCopyGesture, this, [this] { notify(Change::contentsMayDiffer); });
    m_gestures = std::move(watch);
    return active;
}

const QMimeData* SystemPasteboard::contents() const
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}

void SystemPasteboard::setContents(std::unique_ptr<QMimeData> data)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setMimeData(data.release(), QClipboard::Clipboard);
}

MemoryPasteboard::MemoryPasteboard() = default;
MemoryPasteboard::~MemoryPasteboard() = default;

void MemoryPasteboard::setContents(std::unique_ptr<QMimeData> data)
{
    m_data = std::move(data);
    ++m_changeCount;
    ++m_writes;
    notify(Change::owner);
}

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
    for (QByteArray line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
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

std::optional<QImage> imageObject(const QMimeData& data)
{
    if (!data.hasImage())
        return std::nullopt;
    QImage image = qvariant_cast<QImage>(data.imageData());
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
    return data.hasFormat(kPasswordManagerHintType) && data.data(kPasswordManagerHintType).trimmed() == "secret";
}

std::unique_ptr<QMimeData> fileURLContents(const QString& path)
{
    auto data = std::make_unique<QMimeData>();
    const QUrl url = QUrl::fromLocalFile(path);
    data->setUrls({url});
    data->setData(kCopiedFilesType, "copy\n" + url.toEncoded());
    return data;
}

std::unique_ptr<QMimeData> imageContents(const QImage& image)
{
    auto data = std::make_unique<QMimeData>();
    data->setImageData(image);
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
