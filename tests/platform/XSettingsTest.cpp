/*
 * Feeds parseXSettings hand-built byte blobs and checks the map it returns, for whole input in
 * both byte orders and for input that is cut short or holds an unknown entry type. Blob writes a
 * 12-byte header and then one entry for each chained call. The count in the header is patched
 * after every entry, so bytes() can be taken at any point of the chain.
 */
#include "platform/x11/XSettings.h"

#include <QColor>
#include <QtEndian>

#include <gtest/gtest.h>

using tessarine::platform::parseXSettings;

namespace {

// Builds an _XSETTINGS_SETTINGS blob in either byte order.
class Blob {
public:
    explicit Blob(bool bigEndian) : m_big(bigEndian)
    {
        m_bytes.append(char(bigEndian ? 1 : 0));
        m_bytes.append(3, '\0');
        u32(7); // serial
        // The byte-order mark with its padding and the serial take 4 bytes each, so the count sits
        // at offset 8. It starts at zero and counted() overwrites it in place.
        m_countAt = m_bytes.size();
        u32(0);
    }
    Blob& integer(const QByteArray& name, qint32 value)
    {
        header(0, name);
        u32(quint32(value));
        return counted();
    }
    Blob& string(const QByteArray& name, const QByteArray& value)
    {
        header(1, name);
        u32(quint32(value.size()));
        padded(value);
        return counted();
    }
    Blob& color(const QByteArray& name, quint16 r, quint16 g, quint16 b, quint16 a)
    {
        header(2, name);
        for (quint16 v : {r, g, b, a})
            u16(v);
        return counted();
    }
    QByteArray bytes() const { return m_bytes; }

private:
    void header(char type, const QByteArray& name)
    {
        m_bytes.append(type);
        m_bytes.append('\0');
        u16(quint16(name.size()));
        padded(name);
        u32(0); // last-change serial
    }
    Blob& counted()
    {
        ++m_count;
        // The pointer is taken afresh on each call because appending may have moved the buffer.
        uchar* at = reinterpret_cast<uchar*>(m_bytes.data() + m_countAt);
        m_big ? qToBigEndian<quint32>(m_count, at) : qToLittleEndian<quint32>(m_count, at);
        return *this;
    }
    void u16(quint16 v)
    {
        uchar b[2];
        m_big ? qToBigEndian(v, b) : qToLittleEndian(v, b);
        m_bytes.append(reinterpret_cast<const char*>(b), 2);
    }
    void u32(quint32 v)
    {
        uchar b[4];
        m_big ? qToBigEndian(v, b) : qToLittleEndian(v, b);
        m_bytes.append(reinterpret_cast<const char*>(b), 4);
    }
    void padded(const QByteArray& bytes)
    {
        m_bytes.append(bytes);
        // Pads to a multiple of four: 5 bytes gain 3 zeros, while 4 gain none because the outer %
        // 4 turns a 4 into 0.
        m_bytes.append((4 - bytes.size() % 4) % 4, '\0');
    }

    bool m_big;
    QByteArray m_bytes;
    qsizetype m_countAt = 0;
    quint32 m_count = 0;
};

TEST(XSettings, DecodesEachKindInBothByteOrders)
{
    for (bool big : {false, true}) {
        const QByteArray blob = Blob(big)
                                    .integer("Net/DoubleClickTime", 400)
                                    .string("Net/SoundThemeName", "ocean")
                                    .color("Gtk/Accent", 0xffff, 0, 0x8000, 0xffff)
                                    .integer("Gdk/Negative", -2)
                                    .bytes();
        const QVariantMap settings = parseXSettings(blob);
        EXPECT_EQ(settings.value(QStringLiteral("Net/DoubleClickTime")).toInt(), 400) << big;
        EXPECT_EQ(settings.value(QStringLiteral("Net/SoundThemeName")).toString(), QStringLiteral("ocean")) << big;
        EXPECT_EQ(settings.value(QStringLiteral("Gtk/Accent")).value<QColor>(),
                  QColor::fromRgba64(0xffff, 0, 0x8000, 0xffff));
        EXPECT_EQ(settings.value(QStringLiteral("Gdk/Negative")).toInt(), -2);
    }
}

TEST(XSettings, ATruncatedOrUnknownEntryKeepsWhatCameBefore)
{
    const QByteArray blob =
        Blob(false).string("Net/SoundThemeName", "ocean").string("Net/ThemeName", "Adwaita").bytes();
    // "Adwaita" is 7 bytes plus one of padding, so losing 3 leaves 5 bytes against a declared
    // length of 7.
    const QVariantMap cut = parseXSettings(blob.left(blob.size() - 3));
    EXPECT_EQ(cut.value(QStringLiteral("Net/SoundThemeName")).toString(), QStringLiteral("ocean"));
    EXPECT_FALSE(cut.contains(QStringLiteral("Net/ThemeName")));

    // The header takes 12 bytes and entry "A" takes 16: 4 for type and name length, 4 for the
    // padded name, 4 for the serial and 4 for the value. That puts the second type byte at 28.
    QByteArray unknownType = Blob(false).integer("A", 1).integer("B", 2).bytes();
    unknownType[28] = 9; // the second entry's type
    EXPECT_EQ(parseXSettings(unknownType).keys(), QStringList{QStringLiteral("A")});

    EXPECT_TRUE(parseXSettings({}).isEmpty());
    // Six bytes end inside the serial, before the count.
    EXPECT_TRUE(parseXSettings(QByteArray(6, '\0')).isEmpty());
}

} // namespace
