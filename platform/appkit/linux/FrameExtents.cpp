// The frame an X11 window manager draws around a window: asked for before the window is mapped
// (_NET_REQUEST_FRAME_EXTENTS), so that the window can be centred by its frame at once, or read
// off the window once the window manager has framed it.
#include "platform/appkit/System.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMargins>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace platform {

namespace {

// The 32-bit values of a property, or none where it is not set.
std::vector<uint32_t> cardinals(
    xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    const xcb_get_property_cookie_t cookie
        = xcb_get_property(connection, false, window, property, type, 0, 1024);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::vector<uint32_t> values;
    if (reply && reply->format == 32) {
        const auto *data = static_cast<const uint32_t *>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// The window's _NET_FRAME_EXTENTS in the window's own pixels, if the window manager has set it.
std::optional<QMargins> frameExtents(
    xcb_connection_t *connection, xcb_window_t id, xcb_atom_t extents, const QMainWindow &window)
{
    const std::vector<uint32_t> values = cardinals(connection, id, extents, XCB_ATOM_CARDINAL);
    if (values.size() != 4) // left, right, top, bottom
        return std::nullopt;
    // The window manager counts device pixels; the window's geometry is in Qt's
    // device-independent ones, which differ on a scaled screen.
    const qreal ratio = window.devicePixelRatioF();
    return QMargins(qRound(values[0] / ratio), qRound(values[2] / ratio), qRound(values[1] / ratio),
        qRound(values[3] / ratio));
}

} // namespace

std::optional<QMargins> system::windowFrame(QMainWindow &window)
{
    // The offscreen platform answers to the X11 interface too, with no connection.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !connection)
        return QMargins();
    // The window exists from here on, unmapped until shown, with its title and decoration
    // hints set.
    const auto id = xcb_window_t(window.winId());
    // The atoms and the window's root in one round trip: every request first, then the replies.
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(connection, id);
    const char *const names[] = {"_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED",
        "_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS"};
    constexpr int count = int(std::size(names));
    xcb_intern_atom_cookie_t cookies[count];
    for (int i = 0; i < count; ++i)
        cookies[i] = xcb_intern_atom(connection, true, uint16_t(std::strlen(names[i])), names[i]);
    xcb_atom_t atoms[count];
    for (int i = 0; i < count; ++i) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
    }
    const xcb_atom_t check = atoms[0], supported = atoms[1], request = atoms[2], extents = atoms[3];
    xcb_get_geometry_reply_t *geometry
        = xcb_get_geometry_reply(connection, geometryCookie, nullptr);
    if (!geometry)
        return QMargins();
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    // Atoms that no client has named yet: no window manager has run on this display.
    if (check == XCB_ATOM_NONE || supported == XCB_ATOM_NONE || extents == XCB_ATOM_NONE)
        return QMargins();
    // A running window manager names a window of its own on the root, which names itself back;
    // what a window manager that has quit leaves behind does not.
    const std::vector<uint32_t> manager = cardinals(connection, root, check, XCB_ATOM_WINDOW);
    if (manager.size() != 1
        || cardinals(connection, manager.front(), check, XCB_ATOM_WINDOW) != manager)
        return QMargins();
    if (const std::optional<QMargins> known = frameExtents(connection, id, extents, window))
        return known;
    bool answers = false;
    for (uint32_t atom : cardinals(connection, root, supported, XCB_ATOM_ATOM))
        answers = answers || (request != XCB_ATOM_NONE && atom == request);
    // A window manager that frames windows without saying how first (KWin): the frame is known
    // once it has framed the window.
    if (!answers || window.isVisible())
        return std::nullopt;

    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, false, root,
        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char *>(&message));
    xcb_flush(connection);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(300);
    do {
        if (const std::optional<QMargins> known = frameExtents(connection, id, extents, window))
            return known;
        // Finely, so that the window is not held back after the answer: each check is a round
        // trip to the server already, and the pause only keeps it from spinning.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    } while (Clock::now() < deadline);
    return std::nullopt;
}

} // namespace platform
