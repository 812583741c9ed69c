#include "platform/process/OutputText.h"

namespace tessarine::platform {

namespace {

constexpr char16_t kEscape = 0x1b;
constexpr char16_t kBell = 0x07;
// The 8-bit forms of the introducers and the terminator.
constexpr char16_t kCsi8 = 0x9b;
constexpr char16_t kOsc8 = 0x9d;
constexpr char16_t kDcs8 = 0x90;
constexpr char16_t kSos8 = 0x98;
constexpr char16_t kPm8 = 0x9e;
constexpr char16_t kApc8 = 0x9f;
constexpr char16_t kSt8 = 0x9c;

bool inRange(char16_t c, char16_t low, char16_t high)
{
    return c >= low && c <= high;
}

// After a control sequence introducer: parameters, intermediates, then one final byte. Returns the
// index after the sequence (the end of the text when it is cut off).
qsizetype skipControlSequence(const QString& text, qsizetype i)
{
    while (i < text.size() && inRange(text[i].unicode(), 0x30, 0x3f))
        ++i;
    while (i < text.size() && inRange(text[i].unicode(), 0x20, 0x2f))
        ++i;
    if (i < text.size() && inRange(text[i].unicode(), 0x40, 0x7e))
        ++i;
    return i;
}

// After the introducer of a control string (an operating system command, a device control string...):
// everything up to the string terminator, which a bell also ends for an operating system command.
qsizetype skipControlString(const QString& text, qsizetype i)
{
    while (i < text.size()) {
        const char16_t c = text[i].unicode();
        if (c == kBell || c == kSt8)
            return i + 1;
        if (c == kEscape && i + 1 < text.size() && text[i + 1] == u'\\')
            return i + 2;
        ++i;
    }
    return i;
}

} // namespace

QString withoutTerminalControls(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const char16_t c = text[i].unicode();
        if (c == kEscape) {
            if (i + 1 >= text.size()) {
                ++i;
                continue;
            }
            const char16_t next = text[i + 1].unicode();
            if (next == u'[') {
                i = skipControlSequence(text, i + 2);
            } else if (next == u']' || next == u'P' || next == u'X' || next == u'^' || next == u'_') {
                i = skipControlString(text, i + 2);
            } else {
                // Any other escape sequence: intermediates, then its final byte.
                i += 1;
                while (i < text.size() && inRange(text[i].unicode(), 0x20, 0x2f))
                    ++i;
                if (i < text.size() && inRange(text[i].unicode(), 0x30, 0x7e))
                    ++i;
            }
            continue;
        }
        if (c == kCsi8) {
            i = skipControlSequence(text, i + 1);
            continue;
        }
        if (c == kOsc8 || c == kDcs8 || c == kSos8 || c == kPm8 || c == kApc8) {
            i = skipControlString(text, i + 1);
            continue;
        }
        const bool control = c < 0x20 || c == 0x7f || inRange(c, 0x80, 0x9f);
        if (!control || c == u'\t' || c == u'\n' || c == u'\r')
            plain.append(text[i]);
        ++i;
    }
    return plain;
}

QString outputText(const QByteArray& bytes)
{
    return withoutTerminalControls(QString::fromUtf8(bytes));
}

} // namespace tessarine::platform
