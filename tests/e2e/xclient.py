"""One connection to an X server, over python-xlib: the window tree and the properties on it,
names and geometry, asking a window to close or to be activated as a window manager or task bar
would, and the screen's pixels, also as PNG files."""

import png
from Xlib import X, display, error
from Xlib.protocol import event


class Display:
    """The windows looked at belong to other clients and may go between two requests: a request
    that fails answers "nothing" instead of raising."""

    def __init__(self, name):
        self._display = display.Display(name)
        self._errors = 0
        self._display.set_error_handler(self._count_error)
        self._screen = self._display.screen()
        self.root = self._screen.root.id
        self._atoms = {}

    def _count_error(self, err, request):
        self._errors += 1

    def close(self):
        self._display.close()

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = self._display.intern_atom(name)
        return self._atoms[name]

    def _window(self, window):
        return self._display.create_resource_object("window", window)

    def _ask(self, request, default=None):
        """The reply to a request, or `default` where the server refused it."""
        try:
            return request()
        except (error.XError, error.ConnectionClosedError):
            return default

    def _checked(self, request):
        """Runs a request that has no reply and tells whether the server accepted it."""
        before = self._errors
        request()
        self._display.sync()
        return self._errors == before

    def name(self, window):
        """WM_NAME as the client set it (a window manager's shortened caption is elsewhere)."""
        value = self.property(window, "WM_NAME")
        return value.decode("utf-8", "replace") if value else None

    def set_title(self, window, title):
        """Retitles another client's window, in WM_NAME and _NET_WM_NAME, as it would itself."""
        encoded = title.encode()
        target = self._window(window)
        self._checked(lambda: (
            target.change_property(self.atom("WM_NAME"), self.atom("UTF8_STRING"), 8, encoded),
            target.change_property(self.atom("_NET_WM_NAME"), self.atom("UTF8_STRING"), 8,
                                   encoded)))

    def children(self, window):
        """The window's children, bottom first; none if it has gone."""
        tree = self._ask(lambda: self._window(window).query_tree())
        return [child.id for child in tree.children] if tree else []

    def is_viewable(self, window):
        attributes = self._ask(lambda: self._window(window).get_attributes())
        return attributes is not None and attributes.map_state == X.IsViewable

    def is_override_redirect(self, window):
        """Whether the window manager is kept out of the window: a menu's or a tooltip's."""
        attributes = self._ask(lambda: self._window(window).get_attributes())
        return attributes is not None and bool(attributes.override_redirect)

    def property(self, window, name):
        """The window's property as a list of its items (formats 16 and 32), or as bytes, or None
        if the window lacks it or has gone."""
        found = self._ask(lambda: self._window(window).get_full_property(
            self.atom(name), X.AnyPropertyType))
        if found is None:
            return None
        return bytes(found.value) if found.format == 8 else list(found.value)

    def set_string(self, window, name, value):
        """Sets the window's property to the string `value` (bytes), or deletes it for None."""
        target = self._window(window)
        if value is None:
            self._checked(lambda: target.delete_property(self.atom(name)))
        else:
            self._checked(lambda: target.change_property(
                self.atom(name), self.atom("STRING"), 8, value))

    def geometry(self, window):
        """The window's inside as (x, y, width, height) on the screen: under a window manager the
        window's own x and y are relative to its frame."""
        size = self._ask(lambda: self._window(window).get_geometry())
        origin = self._ask(lambda: self._window(self.root).translate_coords(
            self._window(window), 0, 0))
        if size is None or origin is None:
            return None
        return origin.x, origin.y, size.width, size.height

    def clipboard_owner(self):
        """The window that owns the clipboard selection, or 0."""
        owner = self._display.get_selection_owner(self.atom("CLIPBOARD"))
        return owner if isinstance(owner, int) else owner.id

    def _send(self, to, window, message, data, mask=0):
        message = event.ClientMessage(window=self._window(window), client_type=self.atom(message),
                                      data=(32, (list(data) + [0] * 5)[:5]))
        self._checked(lambda: self._window(to).send_event(message, event_mask=mask))

    def request_close(self, window):
        """Sends WM_DELETE_WINDOW, as a window manager does for the close control."""
        self._send(window, window, "WM_PROTOCOLS", [self.atom("WM_DELETE_WINDOW"), X.CurrentTime])

    def activate(self, window):
        """Asks the window manager to activate the window, as a task bar does (source 2)."""
        self._send(self.root, window, "_NET_ACTIVE_WINDOW", [2, X.CurrentTime, 0],
                   X.SubstructureRedirectMask | X.SubstructureNotifyMask)

    def input_focus(self):
        """The window that has the keyboard focus (or 0, or 1 for PointerRoot)."""
        focus = self._display.get_input_focus().focus
        return focus if isinstance(focus, int) else focus.id

    def set_input_focus(self, window):
        self._checked(lambda: self._display.set_input_focus(
            self._window(window), X.RevertToPointerRoot, X.CurrentTime))

    def create_window(self, title, rect):
        """A plain top-level window of this connection's own, mapped; it lives until destroyed
        or until the connection closes."""
        x, y, width, height = rect
        window = self._screen.root.create_window(x, y, width, height, 0, self._screen.root_depth,
                                                 background_pixel=self._screen.white_pixel)
        window.set_wm_name(title)
        window.map()
        self._display.sync()
        return window.id

    def destroy_window(self, window):
        self._checked(lambda: self._window(window).destroy())

    def resize(self, window, width, height):
        """Asks for a new size of the window's inside, as a client does: a window manager gets
        the request and decides."""
        self._checked(lambda: self._window(window).configure(width=width, height=height))

    def pixel_values(self, rect, window=None):
        """The screen's pixels in the rectangle (x, y, width, height), or the window's own in the
        rectangle of it, row after row, each as one number 0xRRGGBB."""
        x, y, width, height = rect
        image = self._window(window or self.root).get_image(x, y, width, height, X.ZPixmap,
                                                            0xFFFFFFFF)
        data = memoryview(image.data).cast("I")  # B, G, R, X in the server's byte order
        stride = len(data) // height
        return [value & 0xFFFFFF for row in range(height)
                for value in data[row * stride:row * stride + width]]

    def pixels(self, rect, window=None):
        """The screen's pixels in the rectangle (x, y, width, height), or the window's own, as
        rows of (r, g, b)."""
        width = rect[2]
        values = self.pixel_values(rect, window)
        return [[(v >> 16, (v >> 8) & 255, v & 255) for v in values[row:row + width]]
                for row in range(0, len(values), width)]

    def window_pixels(self, window):
        """The window's own contents, all of it, as rows of (r, g, b): what its client drew,
        which under a compositing manager is the window's own pixmap, not the screen's picture
        of it. None if the window has gone, or changed its size while being read."""
        size = self._ask(lambda: self._window(window).get_geometry())
        if size is None:
            return None
        return self._ask(lambda: self.pixels((0, 0, size.width, size.height), window))

    def screenshot(self, path, rect=None):
        """Writes what the screen shows in the rectangle (x, y, width, height), or all of it, to
        a PNG file: windows standing in front, such as an alert, included."""
        screen = self.geometry(self.root)
        rect = rect or screen
        # Only what lies on the screen: a window manager may put part of a window beyond it.
        left, top = max(rect[0], 0), max(rect[1], 0)
        right = min(rect[0] + rect[2], screen[2])
        bottom = min(rect[1] + rect[3], screen[3])
        rows = self.pixels((left, top, right - left, bottom - top))
        with open(path, "wb") as out:
            png.Writer(right - left, bottom - top, greyscale=False).write(
                out, ([channel for pixel in row for channel in pixel] for row in rows))
