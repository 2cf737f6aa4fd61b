// Placing a window in the middle of its screen on X11 desktops, its window manager's frame
// included; on Wayland the compositor places windows.
#include "Window.h"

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

// The frame the window manager will put around the window, asked for before the window is
// mapped: once it is mapped the user would see it jump when moved to account for the frame.
// No margins without a window manager, or where it does not answer in time.
QMargins frameExtentsBeforeMapping(QMainWindow &window)
{
    // The offscreen platform answers to the X11 interface too, with no connection.
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !connection)
        return {};
    // The window exists from here on, unmapped, with its title and decoration hints set.
    const auto id = xcb_window_t(window.winId());
    // The three atoms and the window's root in one round trip: every request first, then the
    // replies.
    const xcb_get_geometry_cookie_t geometryCookie = xcb_get_geometry(connection, id);
    const char *const names[]
        = {"_NET_SUPPORTED", "_NET_REQUEST_FRAME_EXTENTS", "_NET_FRAME_EXTENTS"};
    xcb_intern_atom_cookie_t cookies[3];
    for (int i = 0; i < 3; ++i)
        cookies[i] = xcb_intern_atom(connection, true, uint16_t(std::strlen(names[i])), names[i]);
    xcb_atom_t atoms[3];
    for (int i = 0; i < 3; ++i) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
    }
    const xcb_atom_t supported = atoms[0], request = atoms[1], extents = atoms[2];
    xcb_get_geometry_reply_t *geometry
        = xcb_get_geometry_reply(connection, geometryCookie, nullptr);
    if (!geometry)
        return {};
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    if (supported == XCB_ATOM_NONE || request == XCB_ATOM_NONE || extents == XCB_ATOM_NONE)
        return {};
    bool answers = false;
    for (uint32_t atom : cardinals(connection, root, supported, XCB_ATOM_ATOM))
        answers = answers || atom == request;
    // _NET_SUPPORTED stays behind when a window manager quits; the wait below is bounded.
    if (!answers)
        return {};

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
        if (values.size() == 4) // left, right, top, bottom
            return QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]));
        // Finely, so that the window is not held back after the answer: each check is a round
        // trip to the server already, and the pause only keeps it from spinning.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    } while (Clock::now() < deadline);
    return {};
}

} // namespace

void Window::center()
{
    // A Wayland client cannot place its window; the compositor does.
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        return;
    const QRect content = m_window->geometry();
    const QRect outer = m_window->frameGeometry();
    const QMargins frame = m_window->isVisible()
        ? QMargins(content.left() - outer.left(), content.top() - outer.top(),
            outer.right() - content.right(), outer.bottom() - content.bottom())
        : frameExtentsBeforeMapping(*m_window);
    if (!m_window->isVisible()) {
        m_announcedDecorations
            = {double(frame.left() + frame.right()), double(frame.top() + frame.bottom())};
        applyMinimumSize();
    }
    centreFrame(frame);
}

} // namespace platform
