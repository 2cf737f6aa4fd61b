"""A few Xlib calls through ctypes: the window tree and the properties on it, names and
geometry, asking a window to close as a window manager would, and screenshots as PNG files."""

import ctypes
import ctypes.util
import struct
import time
import zlib

_x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")

Window = ctypes.c_ulong
Atom = ctypes.c_ulong

_ClientMessage = 33
_ZPixmap = 2
_AnyPropertyType = 0
_IsViewable = 2
_SubstructureNotifyMask = 1 << 19
_SubstructureRedirectMask = 1 << 20


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", _XClientMessageEvent),
                ("pad", ctypes.c_long * 24)]


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int), ("depth", ctypes.c_int),
                ("visual", ctypes.c_void_p), ("root", Window), ("class_", ctypes.c_int),
                ("bit_gravity", ctypes.c_int), ("win_gravity", ctypes.c_int),
                ("backing_store", ctypes.c_int), ("backing_planes", ctypes.c_ulong),
                ("backing_pixel", ctypes.c_ulong), ("save_under", ctypes.c_int),
                ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


_x.XOpenDisplay.restype = ctypes.c_void_p
_x.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x.XDefaultRootWindow.restype = Window
_x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x.XFetchName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.c_char_p)]
_x.XFree.argtypes = [ctypes.c_void_p]
_x.XInternAtom.restype = Atom
_x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x.XSendEvent.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_long,
                          ctypes.POINTER(_XEvent)]
_x.XFlush.argtypes = [ctypes.c_void_p]
_x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_x.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(_XWindowAttributes)]
_x.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                          ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
_x.XGetImage.restype = ctypes.POINTER(_XImage)
_x.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                         ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x.XGetSelectionOwner.restype = Window
_x.XGetSelectionOwner.argtypes = [ctypes.c_void_p, Atom]
_x.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(Window), ctypes.POINTER(ctypes.c_int)]
_x.XSetInputFocus.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_ulong]
_x.XCreateSimpleWindow.restype = Window
_x.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int,
                                   ctypes.c_uint, ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong,
                                   ctypes.c_ulong]
_x.XStoreName.argtypes = [ctypes.c_void_p, Window, ctypes.c_char_p]
_x.XMapWindow.argtypes = [ctypes.c_void_p, Window]
_x.XDestroyWindow.argtypes = [ctypes.c_void_p, Window]
_x.XResizeWindow.argtypes = [ctypes.c_void_p, Window, ctypes.c_uint, ctypes.c_uint]


_x.XGetWindowProperty.argtypes = [
    ctypes.c_void_p, Window, Atom, ctypes.c_long, ctypes.c_long, ctypes.c_int, Atom,
    ctypes.POINTER(Atom), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
    ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte))]
_x.XTranslateCoordinates.argtypes = [
    ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int, ctypes.POINTER(ctypes.c_int),
    ctypes.POINTER(ctypes.c_int), ctypes.POINTER(Window)]

# The windows looked at belong to other clients and may be destroyed between two requests; the
# default handler would end this process on the BadWindow that follows. Errors are counted instead,
# and a request that fails answers "nothing".
_ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_errors = 0


@_ErrorHandler
def _count_error(display, event):
    global _errors
    _errors += 1
    return 0


_x.XSetErrorHandler.argtypes = [_ErrorHandler]
_x.XSetErrorHandler(_count_error)


class Display:
    """One connection to the X server."""

    def __init__(self, name):
        self._display = _x.XOpenDisplay(name.encode())
        if not self._display:
            raise RuntimeError(f"cannot open X display {name}")
        self.root = _x.XDefaultRootWindow(self._display)
        self._atoms = {}

    def close(self):
        _x.XCloseDisplay(self._display)

    def atom(self, name):
        if name not in self._atoms:
            self._atoms[name] = _x.XInternAtom(self._display, name.encode(), 0)
        return self._atoms[name]

    def _checked(self, request):
        """Runs `request` and tells whether the server accepted it."""
        before = _errors
        result = request()
        _x.XSync(self._display, 0)
        return result, _errors == before

    def name(self, window):
        text = ctypes.c_char_p()
        status, ok = self._checked(
            lambda: _x.XFetchName(self._display, window, ctypes.byref(text)))
        if not status or not ok or not text.value:
            return None
        value = text.value.decode("utf-8", "replace")
        _x.XFree(text)
        return value

    def children(self, window):
        """The window's children, bottom first; none if it has gone."""
        root, parent = Window(), Window()
        children = ctypes.POINTER(Window)()
        count = ctypes.c_uint()
        status, ok = self._checked(lambda: _x.XQueryTree(
            self._display, window, ctypes.byref(root), ctypes.byref(parent),
            ctypes.byref(children), ctypes.byref(count)))
        found = [children[i] for i in range(count.value)] if status and ok else []
        if children:
            _x.XFree(children)
        return found

    def _attributes(self, window):
        attributes = _XWindowAttributes()
        status, ok = self._checked(lambda: _x.XGetWindowAttributes(
            self._display, window, ctypes.byref(attributes)))
        return attributes if status and ok else None

    def is_viewable(self, window):
        attributes = self._attributes(window)
        return attributes is not None and attributes.map_state == _IsViewable

    def property(self, window, name):
        """The window's property as a list of its items (format 32 as unsigned ints, else bytes),
        or None if the window lacks it or has gone."""
        kind, format_ = Atom(), ctypes.c_int()
        count, after = ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.POINTER(ctypes.c_ubyte)()
        status, ok = self._checked(lambda: _x.XGetWindowProperty(
            self._display, window, self.atom(name), 0, 1 << 24, 0, _AnyPropertyType,
            ctypes.byref(kind), ctypes.byref(format_), ctypes.byref(count), ctypes.byref(after),
            ctypes.byref(data)))
        try:
            if status != 0 or not ok or kind.value == 0:
                return None
            if format_.value == 32:  # Xlib hands 32-bit items over as longs
                return list(ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong))[:count.value])
            if format_.value == 16:
                return list(ctypes.cast(data, ctypes.POINTER(ctypes.c_ushort))[:count.value])
            return ctypes.string_at(data, count.value)
        finally:
            if data:
                _x.XFree(data)

    def geometry(self, window):
        """The window's inside as (x, y, width, height) on the screen: under a window manager the
        window's own x and y are relative to its frame."""
        attributes = self._attributes(window)
        if attributes is None:
            return None
        x, y, child = ctypes.c_int(), ctypes.c_int(), Window()
        status, ok = self._checked(lambda: _x.XTranslateCoordinates(
            self._display, window, self.root, 0, 0, ctypes.byref(x), ctypes.byref(y),
            ctypes.byref(child)))
        if not status or not ok:
            return None
        return x.value, y.value, attributes.width, attributes.height

    def clipboard_owner(self):
        """The window that owns the clipboard selection, or 0."""
        return _x.XGetSelectionOwner(self._display, self.atom("CLIPBOARD"))

    def _send(self, to, window, message, data, mask=0):
        event = _XEvent()
        event.xclient.type = _ClientMessage
        event.xclient.window = window
        event.xclient.message_type = self.atom(message)
        event.xclient.format = 32
        for i, value in enumerate(data):
            event.xclient.data[i] = value
        _x.XSendEvent(self._display, to, 0, mask, ctypes.byref(event))
        _x.XFlush(self._display)

    def request_close(self, window):
        """Sends WM_DELETE_WINDOW, as a window manager does for the close control."""
        self._send(window, window, "WM_PROTOCOLS", [self.atom("WM_DELETE_WINDOW"), 0])

    def activate(self, window):
        """Asks the window manager to activate the window, as a task bar does (source 2)."""
        self._send(self.root, window, "_NET_ACTIVE_WINDOW", [2, 0, 0],
                   _SubstructureRedirectMask | _SubstructureNotifyMask)

    def input_focus(self):
        """The window that has the keyboard focus (or 0, or 1 for PointerRoot)."""
        window, revert = Window(), ctypes.c_int()
        _x.XGetInputFocus(self._display, ctypes.byref(window), ctypes.byref(revert))
        return window.value

    def set_input_focus(self, window):
        self._checked(lambda: _x.XSetInputFocus(self._display, window, 1, 0))  # RevertToPointerRoot

    def create_window(self, title, rect):
        """A plain top-level window of this connection's own, mapped; it lives until destroyed
        or until the connection closes."""
        x, y, width, height = rect
        window = _x.XCreateSimpleWindow(self._display, self.root, x, y, width, height, 0, 0,
                                        0xFFFFFF)
        _x.XStoreName(self._display, window, title.encode())
        _x.XMapWindow(self._display, window)
        _x.XSync(self._display, 0)
        return window

    def destroy_window(self, window):
        self._checked(lambda: _x.XDestroyWindow(self._display, window))

    def resize(self, window, width, height):
        """Asks for a new size of the window's inside, as a client does: a window manager gets
        the request and decides."""
        self._checked(lambda: _x.XResizeWindow(self._display, window, width, height))

    def pixels(self, rect):
        """The screen's pixels in the rectangle (x, y, width, height), four bytes each (BGRX)."""
        x, y, width, height = rect
        image = _x.XGetImage(self._display, self.root, x, y, width, height, 0xFFFFFFFF, _ZPixmap)
        if not image:
            raise RuntimeError("XGetImage failed")
        stride = image.contents.bytes_per_line
        data = ctypes.string_at(image.contents.data, stride * height)
        _x.XFree(image.contents.data)
        _x.XFree(image)
        return b"".join(data[row * stride: row * stride + width * 4] for row in range(height))

    def screenshot(self, path, rect=None):
        """Writes what the screen shows in the rectangle (x, y, width, height), or all of it, to
        a PNG file: windows standing in front, such as an alert, included."""
        screen = self.geometry(self.root)
        rect = rect or screen
        # Only what lies on the screen: a window manager may put part of a window beyond it.
        left, top = max(rect[0], 0), max(rect[1], 0)
        right = min(rect[0] + rect[2], screen[2])
        bottom = min(rect[1] + rect[3], screen[3])
        rect = (left, top, right - left, bottom - top)
        width, height = rect[2], rect[3]
        data = self.pixels(rect)
        rows = bytearray()
        for y in range(height):
            row = data[y * width * 4: (y + 1) * width * 4]
            rows.append(0)
            pixels = bytearray(width * 3)
            pixels[0::3], pixels[1::3], pixels[2::3] = row[2::4], row[1::4], row[0::4]
            rows += pixels

        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n")
            out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
            out.write(chunk(b"IDAT", zlib.compress(bytes(rows), 6)))
            out.write(chunk(b"IEND", b""))
