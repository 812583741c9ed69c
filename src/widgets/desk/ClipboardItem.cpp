/*
 * Works out what a clipboard entry is, its short preview, and which colour or small picture stands
 * for it. The accessors go through derived(), which computes category, preview and swatch together
 * and keeps them until a field's buffer or size differs. Thumbnails are kept in the same place but
 * made apart: thumbnail() decodes small pictures itself and leaves larger ones to
 * prepareThumbnail(). The category comes from ordered guesses over the trimmed text, so the order
 * of the tests decides where several fit. The colour parsers turn hex, rgb and named notation into
 * the swatch.
 */
#include "widgets/desk/ClipboardItem.h"

#include "platform/unicode/Unicode.h"
#include "settings/SettingsColor.h"
#include "strip/ImageHelpers.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace tessarine::widgets::desk {

namespace unicode = platform::unicode;

namespace {

constexpr qsizetype kPreviewLength = 60;

// Plain substrings, matched with case by looksLikeCode(). Two spaces or a tab count as a sign of
// indented code, which is why the text must be trimmed before the test.
const QStringList& codeMarkers()
{
    static const QStringList markers = {QStringLiteral("func "),   QStringLiteral("def "),    QStringLiteral("class "),
                                        QStringLiteral("import "), QStringLiteral("const "),  QStringLiteral("let "),
                                        QStringLiteral("var "),    QStringLiteral("return "), QStringLiteral("=>"),
                                        QStringLiteral("{}"),      QStringLiteral("()"),      QStringLiteral("  "),
                                        QStringLiteral("\t")};
    return markers;
}

const QStringList& addressWords()
{
    static const QStringList words = {QStringLiteral("street"), QStringLiteral("st"),   QStringLiteral("avenue"),
                                      QStringLiteral("ave"),    QStringLiteral("road"), QStringLiteral("rd"),
                                      QStringLiteral("drive"),  QStringLiteral("dr"),   QStringLiteral("lane"),
                                      QStringLiteral("ln"),     QStringLiteral("blvd"), QStringLiteral("way"),
                                      QStringLiteral("place"),  QStringLiteral("pl")};
    return words;
}

// The colours the desktop's own palette gives these names (the light look's system colours).
std::optional<QColor> namedColor(const QString& name)
{
    // The whole text must equal the name in lower case: "red" is a colour, "red shoes" is not.
    if (name == QLatin1String("red"))
        return QColor(255, 59, 48);
    if (name == QLatin1String("blue"))
        return QColor(0, 122, 255);
    if (name == QLatin1String("green"))
        return QColor(52, 199, 89);
    if (name == QLatin1String("white"))
        return QColor(255, 255, 255);
    if (name == QLatin1String("black"))
        return QColor(0, 0, 0);
    return std::nullopt;
}

bool containsDecimalDigit(const QString& text)
{
    for (const char32_t scalar : text.toUcs4()) {
        if (unicode::isDecimalDigit(scalar))
            return true;
    }
    return false;
}

// An integer written with an optional sign and at least one digit of the radix, nothing else (ASCII
// only, as the standard integer parsers read it).
std::optional<qint64> parseInteger(const QString& text, int radix)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (radix == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (radix == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        if (digit < 0 || digit >= radix)
            return std::nullopt;
        // Tested before multiplying, since signed overflow is undefined: in decimal, with
        // 922337203685477580 read so far, a 7 is accepted and an 8 is refused.
        if (value > (std::numeric_limits<qint64>::max() - digit) / radix)
            return std::nullopt;
        value = value * radix + digit;
    }
    return negative ? -value : value;
}

double hexChannel(const QString& digits, double fallback)
{
    const std::optional<qint64> value = parseInteger(digits, 16);
    return value ? static_cast<double>(*value) : fallback;
}

std::optional<QColor> parseHexColor(const QString& lowered)
{
    const QStringList h = unicode::graphemes(lowered).mid(1);
    auto pair = [&h](int first) { return h[first] + h[first + 1]; };
    double red = 0, green = 0, blue = 0, alpha = 255;
    switch (h.size()) {
    case 3:
        // Each short digit is doubled: "#f80" reads as ff, 88 and 00, which is 255, 136, 0.
        red = hexChannel(h[0] + h[0], 0);
        green = hexChannel(h[1] + h[1], 0);
        blue = hexChannel(h[2] + h[2], 0);
        break;
    case 6:
        red = hexChannel(pair(0), 0);
        green = hexChannel(pair(2), 0);
        blue = hexChannel(pair(4), 0);
        break;
    case 8:
        red = hexChannel(pair(0), 0);
        green = hexChannel(pair(2), 0);
        blue = hexChannel(pair(4), 0);
        alpha = hexChannel(pair(6), 255);
        break;
    default:
        return std::nullopt;
    }
    return settings::colorFromComponents(red / 255.0, green / 255.0, blue / 255.0, alpha / 255.0);
}

// The opacity of "rgba(r, g, b, 0.5)": a fourth value written as a fraction. Read digit runs alone, it
// would be the numbers 0 and 5 and leave the swatch invisible.
std::optional<double> fractionalOpacity(const QString& lowered)
{
    // The decimal form comes first in the pattern, so "0.5" is taken whole and not as 0 and .5; a
    // bare ".5" matches too.
    static const QRegularExpression numbers(QStringLiteral("[0-9]*\\.[0-9]+|[0-9]+"));
    QStringList values;
    for (auto it = numbers.globalMatch(lowered); it.hasNext() && values.size() < 4;)
        values.append(it.next().captured());
    if (values.size() < 4 || !values[3].contains(u'.'))
        return std::nullopt;
    for (int i = 0; i < 3; ++i) {
        if (values[i].contains(u'.'))
            return std::nullopt;
    }
    bool ok = false;
    const double opacity = values[3].toDouble(&ok);
    if (!ok || opacity > 1.0)
        return std::nullopt;
    return opacity;
}

std::optional<QColor> parseRgbColor(const QString& lowered)
{
    QList<qint64> numbers;
    QString piece;
    // Ends the current run of digits. It runs at every other character and once more after the
    // loop, or a number at the very end of the text would be lost.
    auto flush = [&] {
        if (!piece.isEmpty()) {
            if (const auto value = parseInteger(piece, 10))
                numbers.append(*value);
            piece.clear();
        }
    };
    for (const char32_t scalar : lowered.toUcs4()) {
        if (unicode::isDecimalDigit(scalar))
            piece.append(QString::fromUcs4(&scalar, 1));
        else
            flush();
    }
    flush();
    if (numbers.size() < 3)
        return std::nullopt;
    // Values above 255 count as full, so 300 gives 1.0. No lower bound is needed: a minus sign
    // only separates runs, so no number is negative.
    auto channel = [](qint64 value) { return static_cast<double>(std::min<qint64>(value, 255)) / 255.0; };
    double alpha = numbers.size() == 3 ? 1.0 : channel(numbers[3]);
    // For "rgba(10, 20, 30, 0.5)" the digit runs are 10, 20, 30, 0 and 5, so alpha is first 0 and
    // is then replaced by 0.5.
    if (const auto fraction = fractionalOpacity(lowered))
        alpha = *fraction;
    return settings::colorFromComponents(channel(numbers[0]), channel(numbers[1]), channel(numbers[2]), alpha);
}

} // namespace

// There is no default label, so a compiler that checks enum switches can report a category added
// later; the last return covers a value outside the enum. symbolName(), countKey(), popoverType()
// and category() are built alike.
QString rawValue(ClipboardItemCategory category)
{
    switch (category) {
    case ClipboardItemCategory::image:
        return QStringLiteral("image");
    case ClipboardItemCategory::file:
        return QStringLiteral("file");
    case ClipboardItemCategory::link:
        return QStringLiteral("link");
    case ClipboardItemCategory::code:
        return QStringLiteral("code");
    case ClipboardItemCategory::color:
        return QStringLiteral("color");
    case ClipboardItemCategory::email:
        return QStringLiteral("email");
    case ClipboardItemCategory::address:
        return QStringLiteral("address");
    case ClipboardItemCategory::table:
        return QStringLiteral("table");
    case ClipboardItemCategory::text:
        return QStringLiteral("text");
    }
    return QStringLiteral("text");
}

QString symbolName(ClipboardItemCategory category)
{
    switch (category) {
    case ClipboardItemCategory::image:
        return QStringLiteral("photo");
    case ClipboardItemCategory::file:
        return QStringLiteral("folder");
    case ClipboardItemCategory::link:
        return QStringLiteral("link");
    case ClipboardItemCategory::code:
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
    case ClipboardItemCategory::color:
        return QStringLiteral("paintpalette");
    case ClipboardItemCategory::email:
        return QStringLiteral("envelope");
    case ClipboardItemCategory::address:
        return QStringLiteral("mappin");
    case ClipboardItemCategory::table:
        return QStringLiteral("tablecells");
    case ClipboardItemCategory::text:
        return QStringLiteral("doc.text");
    }
    return QStringLiteral("doc.text");
}

QString countKey(ClipboardItemCategory category)
{
    switch (category) {
    case ClipboardItemCategory::image:
        return QStringLiteral("images");
    case ClipboardItemCategory::file:
        return QStringLiteral("files");
    case ClipboardItemCategory::link:
        return QStringLiteral("links");
    case ClipboardItemCategory::code:
        return QStringLiteral("code");
    case ClipboardItemCategory::color:
        return QStringLiteral("colors");
    case ClipboardItemCategory::email:
        return QStringLiteral("emails");
    case ClipboardItemCategory::address:
        return QStringLiteral("addresses");
    case ClipboardItemCategory::table:
        return QStringLiteral("tables");
    case ClipboardItemCategory::text:
        return QStringLiteral("texts");
    }
    return QStringLiteral("texts");
}

ClipboardPopoverType popoverType(ClipboardItemCategory category)
{
    switch (category) {
    case ClipboardItemCategory::image:
        return ClipboardPopoverType::images;
    case ClipboardItemCategory::file:
        return ClipboardPopoverType::files;
    case ClipboardItemCategory::link:
        return ClipboardPopoverType::links;
    case ClipboardItemCategory::code:
        return ClipboardPopoverType::code;
    case ClipboardItemCategory::color:
        return ClipboardPopoverType::colors;
    case ClipboardItemCategory::email:
        return ClipboardPopoverType::emails;
    case ClipboardItemCategory::address:
        return ClipboardPopoverType::addresses;
    case ClipboardItemCategory::table:
        return ClipboardPopoverType::tables;
    case ClipboardItemCategory::text:
        return ClipboardPopoverType::texts;
    }
    return ClipboardPopoverType::texts;
}

// The inverse of popoverType(): each of the nine categories comes back from the round trip, so a
// new pair belongs in both switches.
ClipboardItemCategory category(ClipboardPopoverType type)
{
    switch (type) {
    case ClipboardPopoverType::files:
        return ClipboardItemCategory::file;
    case ClipboardPopoverType::links:
        return ClipboardItemCategory::link;
    case ClipboardPopoverType::code:
        return ClipboardItemCategory::code;
    case ClipboardPopoverType::colors:
        return ClipboardItemCategory::color;
    case ClipboardPopoverType::emails:
        return ClipboardItemCategory::email;
    case ClipboardPopoverType::addresses:
        return ClipboardItemCategory::address;
    case ClipboardPopoverType::tables:
        return ClipboardItemCategory::table;
    case ClipboardPopoverType::images:
        return ClipboardItemCategory::image;
    case ClipboardPopoverType::texts:
        return ClipboardItemCategory::text;
    }
    return ClipboardItemCategory::text;
}

// What an entry's derived values were worked out from: the fields' shared buffers, so a field given
// another value (never an in-place edit: entries are not edited) is told apart without comparing text.
// Not in the anonymous namespace: ClipboardItem::Derived, which has external linkage, holds one.
struct ClipboardFieldIdentity {
    const void* content = nullptr;
    // A size of -1 marks a field that is not set, which keeps it apart from a field set to an
    // empty value, whose size is 0.
    qsizetype contentSize = -1;
    const void* image = nullptr;
    qsizetype imageSize = -1;
    const void* path = nullptr;
    qsizetype pathSize = -1;

    static ClipboardFieldIdentity of(const ClipboardItem& item)
    {
        ClipboardFieldIdentity identity;
        if (item.content) {
            // constData() gives the address without detaching, so fields that share a buffer give
            // equal identities.
            identity.content = item.content->constData();
            identity.contentSize = item.content->size();
        }
        if (item.imageData) {
            identity.image = item.imageData->constData();
            identity.imageSize = item.imageData->size();
        }
        if (item.filePath) {
            identity.path = item.filePath->constData();
            identity.pathSize = item.filePath->size();
        }
        return identity;
    }
    bool operator==(const ClipboardFieldIdentity&) const = default;
};

namespace {

// The first test that fits wins, so the order is part of the result. A link with "()" in it is a
// link and not code, and an email address with a digit and "st" in it is settled before the postal
// address test. Text that is empty after trimming is plain text.
ClipboardItemCategory categoryOfFields(const ClipboardItem& item)
{
    if (item.imageData)
        return ClipboardItemCategory::image;
    if (item.filePath)
        return ClipboardItemCategory::file;
    if (looksLikeLink(item))
        return ClipboardItemCategory::link;
    if (!item.content)
        return ClipboardItemCategory::text;
    const QString t = item.content->trimmed();
    if (t.isEmpty())
        return ClipboardItemCategory::text;
    if (looksLikeCode(t))
        return ClipboardItemCategory::code;
    if (looksLikeColor(t))
        return ClipboardItemCategory::color;
    if (looksLikeEmail(t))
        return ClipboardItemCategory::email;
    // A postal address needs a digit together with either an address word or a comma: "10 Main
    // Street" passes by "street", while "10 eggs" has neither.
    if (containsDecimalDigit(t)) {
        const QString lowered = t.toLower();
        const bool hasWord = std::any_of(addressWords().begin(), addressWords().end(),
                                         [&lowered](const QString& word) { return lowered.contains(word); });
        if (hasWord || t.contains(u','))
            return ClipboardItemCategory::address;
    }
    return ClipboardItemCategory::text;
}

QString previewOfFields(const ClipboardItem& item)
{
    if (item.imageData)
        return QStringLiteral("Image");
    if (item.filePath)
        return item.filePath->section(u'/', -1);
    const QString t = item.content ? item.content->trimmed() : QString();
    // Splitting only the start into characters keeps a huge text's preview as cheap as a short one's;
    // 16 code units per character leave room for the longest emoji sequences.
    constexpr qsizetype kPrefixUnits = kPreviewLength * 16;
    const QStringList characters = unicode::graphemes(t.size() > kPrefixUnits ? t.left(kPrefixUnits) : t);
    // Both conditions are needed: the first 960 units of a longer text may hold 60 characters or
    // fewer, yet more text follows, so it still gets the ellipsis. A text of 61 letters becomes
    // its first 60 and the ellipsis.
    if (characters.size() <= kPreviewLength && t.size() <= kPrefixUnits)
        return t.isEmpty() ? QStringLiteral("(empty)") : t;
    return characters.mid(0, kPreviewLength).join(QString()) + QChar(0x2026);
}

} // namespace

// Everything worked out from one state of the fields, stamped with that state's identity. The
// thumbnail has three states: no value means not tried, a null image means tried without success,
// and any other image is ready to draw.
struct ClipboardItem::Derived {
    ClipboardFieldIdentity identity;
    ClipboardItemCategory category = ClipboardItemCategory::text;
    QString displayText;
    std::optional<QColor> swatch;
    // Made on a worker before the entry is recorded, or on first use for a small picture.
    mutable std::optional<QImage> thumbnail;
};

// Returns the kept values while the identity matches and otherwise builds a new set. The reference
// lasts until a call that finds changed fields, as that call replaces the set; the thumbnail goes
// with it and must be made again.
const ClipboardItem::Derived& ClipboardItem::derived() const
{
    const ClipboardFieldIdentity identity = ClipboardFieldIdentity::of(*this);
    if (m_derived && m_derived->identity == identity)
        return *m_derived;
    auto values = std::make_shared<Derived>();
    values->identity = identity;
    values->category = categoryOfFields(*this);
    values->displayText = previewOfFields(*this);
    // A colour entry can still lack a swatch: "rgb(1, 2)" passes looksLikeColor(), but
    // parseRgbColor() wants three numbers.
    if (values->category == ClipboardItemCategory::color && content) {
        if (const QString t = content->trimmed(); !t.isEmpty())
            values->swatch = parseClipboardColor(t);
    }
    m_derived = std::move(values);
    return *m_derived;
}

ClipboardItemCategory ClipboardItem::category() const
{
    return derived().category;
}

QString ClipboardItem::displayText() const
{
    return derived().displayText;
}

std::optional<QColor> ClipboardItem::swatchColor() const
{
    return derived().swatch;
}

QImage ClipboardItem::thumbnail() const
{
    // The reference stays good across prepareThumbnail(): no field changes in between, so
    // derived() finds the same set there and the new thumbnail shows up through it.
    const Derived& values = derived();
    if (!values.thumbnail && imageData) {
        const QSize size = strip::pictureSize(strip::PictureSource::data(*imageData));
        // The product is taken in 64 bits: 50000 by 50000 pixels is 2.5 billion, more than a
        // 32-bit int holds. A picture over the limit is not decoded here and yields a null image
        // until prepareThumbnail() has run.
        if (size.isValid() && qint64(size.width()) * size.height() <= kInlineDecodePixels)
            prepareThumbnail();
    }
    return values.thumbnail.value_or(QImage());
}

bool ClipboardItem::prepareThumbnail() const
{
    const Derived& values = derived();
    if (values.thumbnail)
        return !values.thumbnail->isNull();
    std::optional<QImage> image;
    if (imageData)
        image = strip::decodePicture(strip::PictureSource::data(*imageData), kThumbnailSide);
    // A failed decode, or an entry without image data, is stored as a null image, so later calls
    // return false without trying again.
    values.thumbnail = image.value_or(QImage());
    return image.has_value();
}

bool looksLikeLink(const ClipboardItem& item)
{
    if (!item.content)
        return false;
    const QString t = item.content->trimmed();
    if (t.isEmpty())
        return false;
    const QString lowered = t.toLower();
    return lowered.startsWith(QLatin1String("http://")) || lowered.startsWith(QLatin1String("https://"))
           || lowered.startsWith(QLatin1String("www.")) || t.contains(QLatin1String("://"));
}

bool looksLikeCode(const QString& trimmed)
{
    return std::any_of(codeMarkers().begin(), codeMarkers().end(),
                       [&trimmed](const QString& marker) { return trimmed.contains(marker); });
}

bool looksLikeColor(const QString& trimmed)
{
    const QString lowered = trimmed.toLower();
    if (lowered.startsWith(u'#')) {
        // The count includes the '#', so these are the 3, 6 and 8 digits parseHexColor() reads;
        // the digits themselves are not checked here.
        const qsizetype length = unicode::graphemeCount(lowered);
        if (length == 4 || length == 7 || length == 9)
            return true;
    }
    // "rgba(" needs its own test, since the "a" before the bracket keeps it from containing
    // "rgb(".
    return lowered.contains(QLatin1String("rgb(")) || lowered.contains(QLatin1String("rgba("))
           || namedColor(lowered).has_value();
}

bool looksLikeEmail(const QString& trimmed)
{
    // The pattern is not anchored, so it may match inside a longer text; the space test is what
    // keeps out sentences that mention an email address.
    static const QRegularExpression pattern(QStringLiteral("[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,}"));
    return !trimmed.contains(u' ') && pattern.match(trimmed).hasMatch();
}

// Trims and lowers the text itself, so callers may pass it untrimmed and in any case; the "rgb"
// test and namedColor() match lower case only. The first notation that fits is final: "#12" gives
// no colour and is not tried as a name.
std::optional<QColor> parseClipboardColor(const QString& text)
{
    const QString s = text.trimmed().toLower();
    if (s.startsWith(u'#'))
        return parseHexColor(s);
    if (s.contains(QLatin1String("rgb")))
        return parseRgbColor(s);
    return namedColor(s);
}

} // namespace tessarine::widgets::desk
