// The frame an X11 window manager will draw around a window, asked for before the window is
// mapped (_NET_REQUEST_FRAME_EXTENTS), so that the window can be centred by its frame at once.
#include "platform/appkit/System.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMargins>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>
#include <xcb/xcb.h>

namespace platform {

namespace {

xcb_atom_t atomNamed(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie
        = xcb_intern_atom(connection, true, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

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

} // namespace

std::optional<QMargins> system::frameBeforeShowing(QMainWindow &window)
{
    // The offscreen platform answers to the X11 interface too, with no connection.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !connection)
        return QMargins();
    const xcb_atom_t supported = atomNamed(connection, "_NET_SUPPORTED");
    const xcb_atom_t request = atomNamed(connection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atomNamed(connection, "_NET_FRAME_EXTENTS");
    // Atoms that no client has named yet: no window manager has run on this display.
    if (supported == XCB_ATOM_NONE || request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE)
        return QMargins();
    // The window exists from here on, unmapped, with its title and decoration hints set.
    const auto id = xcb_window_t(window.winId());
    xcb_get_geometry_reply_t *geometry
        = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
    if (!geometry)
        return QMargins();
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    bool answers = false;
    for (uint32_t atom : cardinals(connection, root, supported, XCB_ATOM_ATOM))
        answers = answers || atom == request;
    // A window manager that frames windows without saying so first (KWin): the frame is known
    // once it has framed the window. _NET_SUPPORTED also stays behind when a window manager
    // quits, so the wait below is bounded.
    if (!answers)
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
        const std::vector<uint32_t> values = cardinals(connection, id, extents, XCB_ATOM_CARDINAL);
        if (values.size() == 4) { // left, right, top, bottom
            // The window manager counts device pixels; the window's geometry is in Qt's
            // device-independent ones, which differ on a scaled screen.
            const qreal ratio = window.devicePixelRatioF();
            return QMargins(qRound(values[0] / ratio), qRound(values[2] / ratio),
                qRound(values[1] / ratio), qRound(values[3] / ratio));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (Clock::now() < deadline);
    return std::nullopt;
}

} // namespace platform
