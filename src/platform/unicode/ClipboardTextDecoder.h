#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace tessarine::platform::unicode {

// UTF-8 text as other programs hand it over, decoded piece by piece. Besides UTF-8 itself it reads the
// form Tk and Java programs write for a character past the Basic Multilingual Plane (an emoji): each
// half of its UTF-16 surrogate pair encoded on its own in three bytes (CESU-8), which plain UTF-8
// decoding turns into two U+FFFD. Any other byte that is no UTF-8 becomes U+FFFD. A sequence split
// between pieces is held for the next one; finish() gives what is left at the end.
class ClipboardTextDecoder {
public:
    QString decode(QByteArrayView piece);
    QString finish();

private:
    QByteArray m_pending;
};

} // namespace tessarine::platform::unicode
