/*
 * Fetches the desktop's XSETTINGS from the X server and decodes them into a map from setting name
 * to value. readXSettings finds the window that owns the screen's settings selection, copies the
 * property it carries and passes the bytes to parseXSettings. That walks them with a Reader, a
 * cursor whose reads check the remaining length first and give nothing when too few bytes are
 * left. Failures are not reported: the caller gets an empty map, or the settings decoded before
 * the data stopped making sense.
 */
#include "platform/x11/XSettings.h"

#include "platform/x11/X11Connection.h"

#include <QColor>
#include <QtEndian>

#include <cstdlib>
#include <optional>

namespace tessarine::platform {

namespace {

// Reads the blob in the byte order its first byte names (0 = least significant byte first).
class Reader {
public:
    // Keeps a reference, so the blob must outlive the reader. The emptiness test comes first
    // because at(0) needs a byte to read.
    explicit Reader(const QByteArray& blob) : m_data(blob), m_bigEndian(!blob.isEmpty() && blob.at(0) != 0) {}

    bool skip(qsizetype n)
    {
        if (n < 0 || m_pos + n > m_data.size())
            return false;
        m_pos += n;
        return true;
    }
    std::optional<quint8> u8()
    {
        if (m_pos + 1 > m_data.size())
            return std::nullopt;
        return static_cast<quint8>(m_data.at(m_pos++));
    }
    std::optional<quint16> u16()
    {
        if (m_pos + 2 > m_data.size())
            return std::nullopt;
        // The position may be unaligned for the type; the qFrom functions accept any address.
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + m_pos);
        m_pos += 2;
        return m_bigEndian ? qFromBigEndian<quint16>(p) : qFromLittleEndian<quint16>(p);
    }
    std::optional<quint32> u32()
    {
        if (m_pos + 4 > m_data.size())
            return std::nullopt;
        const auto* p = reinterpret_cast<const uchar*>(m_data.constData() + m_pos);
        m_pos += 4;
        return m_bigEndian ? qFromBigEndian<quint32>(p) : qFromLittleEndian<quint32>(p);
    }
    // `length` bytes, then padding to a multiple of four.
    std::optional<QByteArray> padded(quint32 length)
    {
        // Rounds up to a multiple of four: 5 becomes 8, while 8 stays 8. Only `length` bytes are
        // returned, but the position moves past the padding too.
        const qsizetype total = (qsizetype(length) + 3) & ~qsizetype(3);
        if (m_pos + total > m_data.size())
            return std::nullopt;
        QByteArray bytes = m_data.mid(m_pos, length);
        m_pos += total;
        return bytes;
    }

private:
    const QByteArray& m_data;
    bool m_bigEndian;
    qsizetype m_pos = 0;
};

enum : quint8 { kInteger = 0, kString = 1, kColor = 2 };

} // namespace

QVariantMap parseXSettings(const QByteArray& blob)
{
    QVariantMap settings;
    Reader in(blob);
    // byte order, three bytes of padding, serial
    if (!in.skip(4) || !in.u32())
        return settings;
    const auto count = in.u32();
    if (!count)
        return settings;
    // The count comes from the blob, but a value too large does no harm: the first read past the
    // end leaves the loop.
    for (quint32 i = 0; i < *count; ++i) {
        const auto type = in.u8();
        if (!type || !in.skip(1))
            break;
        const auto nameLength = in.u16();
        if (!nameLength)
            break;
        const auto name = in.padded(*nameLength);
        if (!name || !in.u32()) // last-change serial
            break;
        const QString key = QString::fromUtf8(*name);
        if (*type == kInteger) {
            const auto value = in.u32();
            if (!value)
                break;
            // Goes through the signed type so that 0xFFFFFFFF comes out as -1.
            settings.insert(key, static_cast<int>(static_cast<qint32>(*value)));
        } else if (*type == kString) {
            const auto length = in.u32();
            const auto value = length ? in.padded(*length) : std::nullopt;
            if (!value)
                break;
            settings.insert(key, QString::fromUtf8(*value));
        } else if (*type == kColor) {
            const auto r = in.u16(), g = in.u16(), b = in.u16(), a = in.u16();
            if (!r || !g || !b || !a)
                break;
            settings.insert(key, QColor::fromRgba64(*r, *g, *b, *a));
        } else {
            // The size of an unknown type's value is not known, so the start of the next entry
            // cannot be found.
            break;
        }
    }
    return settings;
}

QVariantMap readXSettings(X11Connection& x)
{
    xcb_connection_t* c = x.connection();
    const QByteArray selectionName = "_XSETTINGS_S" + QByteArray::number(x.screenNumber());
    const xcb_atom_t selection = x.atom(selectionName.constData());
    const xcb_atom_t property = x.atom("_XSETTINGS_SETTINGS");
    if (selection == XCB_NONE || property == XCB_NONE)
        return {};
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    // A null reply is treated like a selection without an owner.
    const xcb_window_t window = owner ? owner->owner : XCB_NONE;
    std::free(owner);
    if (window == XCB_NONE)
        return {};
    // The blob is small (a few kilobytes); 64 KiB in 32-bit units is far more than any daemon writes.
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, property, 0, 16384), nullptr);
    // The owner may have gone since it was asked for, and the request then fails.
    if (!reply)
        return {};
    // Copies the bytes, so the reply can be freed before parsing.
    const QByteArray blob(static_cast<const char*>(xcb_get_property_value(reply)),
                          xcb_get_property_value_length(reply));
    std::free(reply);
    return parseXSettings(blob);
}

} // namespace tessarine::platform
