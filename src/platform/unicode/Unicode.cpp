/*
 * Answers questions about single code points and whole texts by handing them to ICU's C API, with
 * no state kept between calls. Texts go in as the QString's own UTF-16 units, so ICU's offsets fit
 * QString directly. When ICU reports a failure, the text functions still return something usable:
 * single code points for the grapheme split, the unchanged input for normalization.
 */
#include "platform/unicode/Unicode.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <memory>

namespace tessarine::platform::unicode {

namespace {

// Borrows the string's storage without a copy, so the pointer holds only while `text` lives
// unchanged.
const UChar* utf16(const QString& text)
{
    return reinterpret_cast<const UChar*>(text.utf16());
}

} // namespace

QString version()
{
    UVersionInfo info;
    u_getUnicodeVersion(info);
    return QStringLiteral("%1.%2").arg(info[0]).arg(info[1]);
}

bool hasEmoji(char32_t scalar)
{
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_EMOJI);
}

bool hasEmojiPresentation(char32_t scalar)
{
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_EMOJI_PRESENTATION);
}

bool isEmojiModifierBase(char32_t scalar)
{
    return u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_EMOJI_MODIFIER_BASE);
}

bool isDecimalDigit(char32_t scalar)
{
    return u_charType(static_cast<UChar32>(scalar)) == U_DECIMAL_DIGIT_NUMBER;
}

QString characterName(char32_t scalar)
{
    char buffer[256];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        u_charName(static_cast<UChar32>(scalar), U_UNICODE_CHAR_NAME, buffer, sizeof buffer, &status);
    if (U_FAILURE(status) || length <= 0)
        return {};
    return QString::fromLatin1(buffer, length);
}

QStringList graphemes(const QString& text)
{
    QStringList pieces;
    if (text.isEmpty())
        return pieces;
    UErrorCode status = U_ZERO_ERROR;
    // The iterator refers to the text's units rather than copying them, so `text` must outlive it;
    // the unique_ptr closes it on every return.
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> iterator(
        ubrk_open(UBRK_CHARACTER, "", utf16(text), static_cast<int32_t>(text.size()), &status), &ubrk_close);
    if (U_FAILURE(status) || !iterator) {
        // Without break data every code point stands alone; never loses text.
        for (const char32_t scalar : text.toUcs4())
            pieces.append(QString::fromUcs4(&scalar, 1));
        return pieces;
    }
    // Each pair of neighbouring boundaries encloses one piece: "e", U+0301, "x" has boundaries 0,
    // 2 and 3, giving pieces of two units and one.
    int32_t start = ubrk_first(iterator.get());
    for (int32_t end = ubrk_next(iterator.get()); end != UBRK_DONE; start = end, end = ubrk_next(iterator.get()))
        pieces.append(text.mid(start, end - start));
    return pieces;
}

qsizetype graphemeCount(const QString& text)
{
    return graphemes(text).size();
}

QString nfc(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status))
        return text;
    if (unorm2_isNormalized(normalizer, utf16(text), static_cast<int32_t>(text.size()), &status) && U_SUCCESS(status))
        return text;
    // ICU functions return at once when the status already holds a failure, hence the reset before
    // each call. This first call has no buffer and only measures, so the overflow error is its
    // normal outcome.
    status = U_ZERO_ERROR;
    const int32_t needed =
        unorm2_normalize(normalizer, utf16(text), static_cast<int32_t>(text.size()), nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return text;
    QString result(needed, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    // The buffer has no room for a terminating zero; ICU reports that as a warning, which
    // U_FAILURE does not count.
    unorm2_normalize(normalizer, utf16(text), static_cast<int32_t>(text.size()),
                     reinterpret_cast<UChar*>(result.data()), needed, &status);
    return U_FAILURE(status) ? text : result;
}

bool containsCanonically(const QString& text, const QString& needle)
{
    return nfc(text).contains(nfc(needle));
}

} // namespace tessarine::platform::unicode
