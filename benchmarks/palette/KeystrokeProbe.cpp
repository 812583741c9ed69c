// Keystroke to pixels, measured from outside the program: sends each key through XTest and reads a
// region of the screen until its pixels differ from what they were before the key. Knows nothing of
// the program it measures, so the palette and any other launcher are measured the same way.
//
//   palette-keystroke-probe X Y WIDTH HEIGHT KEY...
//
// KEY is a letter, a digit, "space" or "BackSpace". Before each key the region must have been still
// for 150 ms (the previous key's drawing is over). Prints one line per key: the key and the time in
// milliseconds from sending it to the first changed frame, or "none" when nothing changed within 2 s.

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Region {
    int16_t x;
    int16_t y;
    uint16_t width;
    uint16_t height;
};

std::vector<uint8_t> grab(xcb_connection_t* connection, xcb_window_t root, const Region& region)
{
    xcb_get_image_cookie_t cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, region.x, region.y,
                                                  region.width, region.height, ~0u);
    xcb_get_image_reply_t* reply = xcb_get_image_reply(connection, cookie, nullptr);
    std::vector<uint8_t> pixels;
    if (reply) {
        const uint8_t* data = xcb_get_image_data(reply);
        pixels.assign(data, data + xcb_get_image_data_length(reply));
        std::free(reply);
    }
    return pixels;
}

xcb_keysym_t keysymOf(const std::string& key)
{
    if (key == "space")
        return 0x20;
    if (key == "BackSpace")
        return 0xff08;
    if (key.size() == 1)
        return xcb_keysym_t(static_cast<unsigned char>(key[0]));
    return 0;
}

xcb_keycode_t keycodeOf(xcb_connection_t* connection, xcb_keysym_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    const xcb_keycode_t first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, first, uint8_t(count)), nullptr);
    if (!mapping)
        return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
    const int perCode = mapping->keysyms_per_keycode;
    xcb_keycode_t found = 0;
    for (int code = 0; code < count && !found; ++code) {
        // Only the unshifted symbol: the probe never holds Shift.
        if (syms[code * perCode] == keysym)
            found = xcb_keycode_t(first + code);
    }
    std::free(mapping);
    return found;
}

void press(xcb_connection_t* connection, xcb_window_t root, xcb_keycode_t code)
{
    xcb_test_fake_input(connection, XCB_KEY_PRESS, code, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_KEY_RELEASE, code, XCB_CURRENT_TIME, root, 0, 0, 0);
    xcb_flush(connection);
}

// Waits until the region has not changed for `still`; gives up after `limit`.
std::vector<uint8_t> settled(xcb_connection_t* connection, xcb_window_t root, const Region& region,
                             std::chrono::milliseconds still, std::chrono::milliseconds limit)
{
    std::vector<uint8_t> last = grab(connection, root, region);
    auto since = Clock::now();
    const auto end = Clock::now() + limit;
    while (Clock::now() < end && Clock::now() - since < still) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::vector<uint8_t> now = grab(connection, root, region);
        if (now != last) {
            last = std::move(now);
            since = Clock::now();
        }
    }
    return last;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s X Y WIDTH HEIGHT KEY...\n", argv[0]);
        return 2;
    }
    const Region region{int16_t(std::atoi(argv[1])), int16_t(std::atoi(argv[2])), uint16_t(std::atoi(argv[3])),
                        uint16_t(std::atoi(argv[4]))};
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;

    for (int i = 5; i < argc; ++i) {
        const std::string key = argv[i];
        const xcb_keycode_t code = keycodeOf(connection, keysymOf(key));
        if (!code) {
            std::fprintf(stderr, "no key code for %s\n", key.c_str());
            return 1;
        }
        const std::vector<uint8_t> before =
            settled(connection, root, region, std::chrono::milliseconds(150), std::chrono::seconds(5));
        const auto sent = Clock::now();
        press(connection, root, code);
        double latency = -1;
        while (Clock::now() - sent < std::chrono::seconds(2)) {
            if (grab(connection, root, region) != before) {
                latency = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
                break;
            }
        }
        if (latency < 0)
            std::printf("%s none\n", key.c_str());
        else
            std::printf("%s %.2f\n", key.c_str(), latency);
        std::fflush(stdout);
    }
    xcb_disconnect(connection);
    return 0;
}
