#pragma once

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QUuid>

#include <array>
#include <memory>
#include <optional>

namespace tessarine::widgets::desk {

// What an entry of the clipboard history is, decided afresh from its fields on every read.
enum class ClipboardItemCategory { image, file, link, code, color, email, address, table, text };

// The strip's groups of entries, in the order the strip draws them.
enum class ClipboardPopoverType { files, links, code, colors, emails, addresses, tables, images, texts };

inline constexpr std::array kAllClipboardPopoverTypes = {
    ClipboardPopoverType::files,  ClipboardPopoverType::links,  ClipboardPopoverType::code,
    ClipboardPopoverType::colors, ClipboardPopoverType::emails, ClipboardPopoverType::addresses,
    ClipboardPopoverType::tables, ClipboardPopoverType::images, ClipboardPopoverType::texts};

// "image", "file", ... "text".
QString rawValue(ClipboardItemCategory category);
// The symbol drawn for an entry that has no picture of its own.
QString symbolName(ClipboardItemCategory category);
// The key that selects the category's count setting ("images", "files", ...).
QString countKey(ClipboardItemCategory category);
ClipboardPopoverType popoverType(ClipboardItemCategory category);

ClipboardItemCategory category(ClipboardPopoverType type);
inline QString countKey(ClipboardPopoverType type)
{
    return countKey(category(type));
}
inline QString symbolName(ClipboardPopoverType type)
{
    return symbolName(category(type));
}

// One copy the history recorded. Entries are made once and never edited; the image retry replaces an
// entry by a new one with the same id, content, path and date.
struct ClipboardItem {
    QUuid id;
    std::optional<QString> content;
    // The picture as the program that copied it offered it (PNG, JPEG, ...), or an image file's own
    // bytes; PNG where it had to be made smaller or arrived as a decoded picture.
    std::optional<QByteArray> imageData;
    std::optional<QString> filePath;
    QDateTime date;

    // The values below are worked out once per entry and shared by its copies, however large the
    // text; they are worked out afresh only when a field is given another value.
    ClipboardItemCategory category() const;
    // The one-line preview: "Image", a file name, or the trimmed text cut to 60 characters.
    QString displayText() const;
    // The colour a colour entry names.
    std::optional<QColor> swatchColor() const;
    // The entry's picture at most kThumbnailSide pixels on its longer side; null without one. Never
    // decodes more than a small picture: a larger one shows once prepareThumbnail() made it on a worker
    // (the history does that before it records the entry), null until then.
    QImage thumbnail() const;
    // Decodes the thumbnail now, at its size (a worker's job for a large picture). False when the
    // picture does not decode.
    bool prepareThumbnail() const;
    static constexpr int kThumbnailSide = 256;
    // A picture this many pixels or fewer decodes in well under a frame, so thumbnail() makes it itself.
    static constexpr qint64 kInlineDecodePixels = 512 * 512;

private:
    struct Derived;
    const Derived& derived() const;
    mutable std::shared_ptr<const Derived> m_derived;
};

// The rules behind the categories. All but the first take text already trimmed.
bool looksLikeLink(const ClipboardItem& item);
bool looksLikeCode(const QString& trimmed);
bool looksLikeColor(const QString& trimmed);
bool looksLikeEmail(const QString& trimmed);

// Reads "#rgb", "#rrggbb", "#rrggbbaa", "rgb(...)"/"rgba(...)" or one of five colour names.
std::optional<QColor> parseClipboardColor(const QString& text);

} // namespace tessarine::widgets::desk
