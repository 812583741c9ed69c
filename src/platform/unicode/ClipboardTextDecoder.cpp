#include "platform/unicode/ClipboardTextDecoder.h"

namespace tessarine::platform::unicode {

namespace {

bool isContinuation(char byte)
{
    return (uchar(byte) & 0xC0) == 0x80;
}

// The length of the UTF-8 sequence a lead byte starts; 1 for a byte that starts none.
qsizetype sequenceLength(char lead)
{
    const uchar c = uchar(lead);
    if (c >= 0xC2 && c <= 0xDF)
        return 2;
    if (c >= 0xE0 && c <= 0xEF)
        return 3;
    if (c >= 0xF0 && c <= 0xF4)
        return 4;
    return 1;
}

// ED A0..AF xx: a high surrogate encoded on its own; ED B0..BF xx: a low one.
bool isEncodedSurrogate(const char* at, uchar firstNibble)
{
    return uchar(at[0]) == 0xED && (uchar(at[1]) & 0xF0) == firstNibble && isContinuation(at[2]);
}

char16_t surrogateAt(const char* at)
{
    return char16_t(0xD000 | ((uchar(at[1]) & 0x3F) << 6) | (uchar(at[2]) & 0x3F));
}

} // namespace

QString ClipboardTextDecoder::decode(QByteArrayView piece)
{
    QByteArray bytes = m_pending + piece.toByteArray();
    m_pending.clear();
    // An incomplete sequence at the end waits for the next piece, and so does a whole high surrogate
    // there, whose low half may follow.
    qsizetype cut = bytes.size();
    for (qsizetype i = bytes.size() - 1; i >= 0 && i >= bytes.size() - 4; --i) {
        if (!isContinuation(bytes[i])) {
            if (bytes.size() - i < sequenceLength(bytes[i]))
                cut = i;
            break;
        }
    }
    if (cut >= 3 && isEncodedSurrogate(bytes.constData() + cut - 3, 0xA0))
        cut -= 3;
    m_pending = bytes.mid(cut);
    bytes.truncate(cut);

    QString text;
    text.reserve(bytes.size());
    const char* data = bytes.constData();
    qsizetype start = 0;
    for (qsizetype i = 0; i + 5 < bytes.size(); ++i) {
        if (uchar(data[i]) != 0xED || !isEncodedSurrogate(data + i, 0xA0) || !isEncodedSurrogate(data + i + 3, 0xB0))
            continue;
        text += QString::fromUtf8(data + start, i - start);
        text += QChar(surrogateAt(data + i));
        text += QChar(surrogateAt(data + i + 3));
        i += 5;
        start = i + 1;
    }
    text += QString::fromUtf8(data + start, bytes.size() - start);
    return text;
}

QString ClipboardTextDecoder::finish()
{
    return QString::fromUtf8(std::exchange(m_pending, QByteArray()));
}

} // namespace tessarine::platform::unicode
