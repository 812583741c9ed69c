/*
 * Holds contact pictures in memory by contact identifier and keeps them in the user defaults as
 * one JSON object of base64 strings. Loading is all or nothing, and a value that cannot be read is
 * marked so that save() can deal with it before writing over it. Replacing the entries signals
 * listeners but does not write; save() is a separate step. The image helpers turn a picture into
 * the small JPEG bytes suited to such an entry.
 */
#include "widgets/contacts/SharedContactAvatarStore.h"

#include "platform/defaults/UserDefaults.h"

#include <QBuffer>
#include <QImageWriter>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tessarine::widgets::contacts {

SharedContactAvatarStore::SharedContactAvatarStore(platform::UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_unreadable(defaults, defaultsKey)
{
    load();
}

void SharedContactAvatarStore::load()
{
    const std::optional<QByteArray> data = m_defaults.data(defaultsKey);
    // Nothing stored is not an error: the map stays empty and the value is not marked unreadable.
    if (!data)
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    QMap<QString, QByteArray> entries;
    bool ok = error.error == QJsonParseError::NoError && document.isObject();
    if (ok) {
        const QJsonObject object = document.object();
        for (auto it = object.begin(); it != object.end() && ok; ++it) {
            if (!it->isString()) {
                ok = false;
                break;
            }
            const auto decoded =
                QByteArray::fromBase64Encoding(it->toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            // One entry that is not a string or not strict base64 rejects the whole value, so a
            // partly read map never reaches m_entries.
            ok = static_cast<bool>(decoded);
            if (ok)
                entries.insert(it.key(), decoded.decoded);
        }
    }
    if (!ok) {
        m_unreadable.markUnreadable();
        return;
    }
    m_entries = entries;
}

void SharedContactAvatarStore::setEntries(const QMap<QString, QByteArray>& entries)
{
    // Equal entries send no signal, which spares listeners a needless rebuild.
    if (entries == m_entries)
        return;
    m_entries = entries;
    emit entriesChanged();
}

std::optional<QByteArray> SharedContactAvatarStore::avatarData(const QString& contactIdentifier) const
{
    const auto it = m_entries.constFind(contactIdentifier);
    // An unknown contact gives no value, which differs from a known one whose stored bytes are
    // empty.
    if (it == m_entries.cend())
        return std::nullopt;
    return *it;
}

void SharedContactAvatarStore::save()
{
    QJsonObject object;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        object.insert(it.key(), QString::fromLatin1(it.value().toBase64()));
    // Has to run before setData(), which replaces the value under the same key that load() may
    // have marked unreadable.
    m_unreadable.keepAsideBeforeWrite();
    m_defaults.setData(defaultsKey, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

QImage SharedContactAvatarStore::downscaledImage(const QImage& image, int limit)
{
    const double w = image.width();
    const double h = image.height();
    // Also catches a null image, whose sides are 0, before they are used as divisors.
    if (!(w > 0) || !(h > 0))
        return image;
    // The tighter side decides, and pictures are never enlarged. With a limit of 100, 400 x 200
    // gives min(0.5, 0.25) = 0.25 and becomes 100 x 50; 1000 x 2 gives 0.1 and would become 100 x
    // 0, which is raised to 100 x 1.
    const double scale = std::min(limit / h, limit / w);
    if (scale >= 1.0)
        return image;
    // A picture hundreds of times wider than tall would round its short side to nothing.
    const int newWidth = std::max(1, static_cast<int>(std::floor(w * scale)));
    const int newHeight = std::max(1, static_cast<int>(std::floor(h * scale)));
    return image.scaled(newWidth, newHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

std::optional<QByteArray> SharedContactAvatarStore::avatarJPEGData(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    QImage small = downscaledImage(image, kAvatarPixels);
    // JPEG has no transparency: transparent parts go white rather than black.
    if (small.hasAlphaChannel()) {
        QImage flat(small.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, small);
        painter.end();
        small = flat;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    // A failed write gives no value, so a caller does not get half-written bytes.
    if (!writer.write(small) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace tessarine::widgets::contacts

#include "moc_SharedContactAvatarStore.cpp"
