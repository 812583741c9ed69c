/*
 * Turns a stored key combination into synthetic XTest key events on an X11 connection. One table,
 * searched in both directions, links stored key codes to Linux input codes, and adding a fixed
 * offset to the latter gives X11 key codes. Posting looks the key up, checks that a connection and
 * the extension exist, then queues the presses and releases and flushes them together. The
 * connection is chosen once, at construction, and is either borrowed from the application or owned
 * by the injector.
 */
#include "platform/x11/KeyInjector.h"

#include "platform/x11/X11Connection.h"

#include <QLoggingCategory>

#include <xcb/xtest.h>

#include <algorithm>
#include <array>
#include <utility>

Q_LOGGING_CATEGORY(lcKeyInjector, "tessarine.keys", QtInfoMsg)

namespace tessarine::platform {

namespace {

// Stored key code -> Linux input code, by position on a US keyboard.
constexpr std::array<std::pair<quint16, quint32>, 113> kKeyTable{{
    {0, 30},    {1, 31},    {2, 32},    {3, 33},    {4, 35},    {5, 34},    {6, 44},    {7, 45},   {8, 46},
    {9, 47},    {10, 86},   {11, 48},   {12, 16},   {13, 17},   {14, 18},   {15, 19},   {16, 21},  {17, 20},
    {18, 2},    {19, 3},    {20, 4},    {21, 5},    {22, 7},    {23, 6},    {24, 13},   {25, 10},  {26, 8},
    {27, 12},   {28, 9},    {29, 11},   {30, 27},   {31, 24},   {32, 22},   {33, 26},   {34, 23},  {35, 25},
    {36, 28},   {37, 38},   {38, 36},   {39, 40},   {40, 37},   {41, 39},   {42, 43},   {43, 51},  {44, 53},
    {45, 49},   {46, 50},   {47, 52},   {48, 15},   {49, 57},   {50, 41},   {51, 14},   {53, 1},   {54, 126},
    {55, 125},  {56, 42},   {57, 58},   {58, 56},   {59, 29},   {60, 54},   {61, 100},  {62, 97},  {64, 187},
    {65, 83},   {67, 55},   {69, 78},   {71, 69},   {72, 115},  {73, 114},  {74, 113},  {75, 98},  {76, 96},
    {78, 74},   {79, 188},  {80, 189},  {81, 117},  {82, 82},   {83, 79},   {84, 80},   {85, 81},  {86, 75},
    {87, 76},   {88, 77},   {89, 71},   {90, 190},  {91, 72},   {92, 73},   {96, 63},   {97, 64},  {98, 65},
    {99, 61},   {100, 66},  {101, 67},  {103, 87},  {105, 183}, {106, 186}, {107, 184}, {109, 68}, {111, 88},
    {113, 185}, {114, 110}, {115, 102}, {116, 104}, {117, 111}, {118, 62},  {119, 107}, {120, 60}, {121, 109},
    {122, 59},  {123, 105}, {124, 106}, {125, 108}, {126, 103},
}};

constexpr quint32 kEvdevLeftMeta = 125;
constexpr quint32 kEvdevLeftShift = 42;
constexpr quint32 kEvdevLeftAlt = 56;
constexpr quint32 kEvdevLeftControl = 29;

} // namespace

// Stored code 0 is a real key (it gives 30), so a code without a row, such as 52, yields nullopt
// rather than 0.
std::optional<quint32> evdevForKeyCode(quint16 keyCode)
{
    for (const auto& [stored, evdev] : kKeyTable) {
        if (stored == keyCode)
            return evdev;
    }
    return std::nullopt;
}

std::optional<quint16> keyCodeForEvdev(quint32 evdev)
{
    for (const auto& [stored, code] : kKeyTable) {
        if (code == evdev)
            return stored;
    }
    return std::nullopt;
}

QList<quint16> mappedKeyCodes()
{
    QList<quint16> codes;
    for (const auto& entry : kKeyTable)
        codes.append(entry.first);
    // Keeps the ascending order even if a row is added to the table out of sequence.
    std::sort(codes.begin(), codes.end());
    return codes;
}

KeyInjector& KeyInjector::shared()
{
    static XTestKeyInjector instance;
    return instance;
}

XTestKeyInjector::XTestKeyInjector()
{
    // A borrowed connection leaves m_owned empty, so the destructor closes only one opened here.
    // If opening fails too, m_connection stays null and isAvailable() reports it.
    m_connection = X11Connection::forApplication();
    if (!m_connection) {
        m_owned = X11Connection::open();
        m_connection = m_owned.get();
    }
}

XTestKeyInjector::XTestKeyInjector(X11Connection* connection) : m_connection(connection)
{
}

// Defined here because destroying the unique_ptr needs the complete X11Connection, which the
// header only forward declares.
XTestKeyInjector::~XTestKeyInjector() = default;

bool XTestKeyInjector::isAvailable() const
{
    if (!m_connection) {
        if (!m_reported)
            qCWarning(lcKeyInjector) << "No X11 session: quick action keys are not posted";
        m_reported = true;
        return false;
    }
    // xcb caches this reply and keeps ownership of it, so it must not be freed, and asking on
    // every post costs a round trip only the first time.
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(m_connection->connection(), &xcb_test_id);
    if (!extension || !extension->present) {
        if (!m_reported)
            qCWarning(lcKeyInjector) << "The X server has no XTest extension: quick action keys are not posted";
        m_reported = true;
        return false;
    }
    return true;
}

bool XTestKeyInjector::post(const KeyCombination& keys)
{
    const std::optional<quint32> key = evdevForKeyCode(keys.keyCode);
    if (!key || !isAvailable())
        return false;
    QList<quint32> modifiers;
    if (keys.command)
        modifiers << kEvdevLeftMeta;
    if (keys.shift)
        modifiers << kEvdevLeftShift;
    if (keys.option)
        modifiers << kEvdevLeftAlt;
    if (keys.control)
        modifiers << kEvdevLeftControl;

    xcb_connection_t* c = m_connection->connection();
    const auto send = [&](quint8 type, quint32 evdev) {
        // Stored code 0 becomes evdev 30, then X11 key code 38. The table's largest code, 190,
        // gives 198, which still fits the 8-bit field.
        xcb_test_fake_input(c, type, quint8(evdev + kX11KeycodeOffset), XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    for (quint32 modifier : modifiers)
        send(XCB_KEY_PRESS, modifier);
    send(XCB_KEY_PRESS, *key);
    send(XCB_KEY_RELEASE, *key);
    // Released in reverse: with command and shift, 125 and 42 go down, then 42 and 125 come up.
    // Each press needs its release, or the server would go on treating the modifier as held.
    for (auto it = modifiers.crbegin(); it != modifiers.crend(); ++it)
        send(XCB_KEY_RELEASE, *it);
    // xcb buffers requests, so without this the keys could wait for later traffic. No reply is
    // checked: true means sent, not received by a window.
    m_connection->flush();
    return true;
}

} // namespace tessarine::platform
