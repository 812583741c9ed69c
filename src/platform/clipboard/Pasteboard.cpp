#include "platform/clipboard/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace tessarine::platform {

Pasteboard& Pasteboard::system()
{
    static SystemPasteboard* pasteboard = new SystemPasteboard(qApp);
    return *pasteboard;
}

SystemPasteboard::SystemPasteboard(QObject* parent) : QObject(parent)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        connect(clipboard, &QClipboard::changed, this, [this](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard)
                ++m_changeCount;
        });
    }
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
