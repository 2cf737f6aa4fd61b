"""A few Xlib calls through ctypes: waiting for windows to map, their names and geometry,
asking a window to close as a window manager would, and screenshots as PNG files."""

import ctypes
import ctypes.util
import select
import struct
import time
import zlib

_x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")

Window = ctypes.c_ulong
Atom = ctypes.c_ulong

_SubstructureNotifyMask = 1 << 19
_MapNotify = 19
_ClientMessage = 33
_ZPixmap = 2


class _XAnyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", Window), ("window", Window)]


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", Atom),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xany", _XAnyEvent),
                ("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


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
_x.XSelectInput.argtypes = [ctypes.c_void_p, Window, ctypes.c_long]
_x.XConnectionNumber.argtypes = [ctypes.c_void_p]
_x.XPending.argtypes = [ctypes.c_void_p]
_x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_XEvent)]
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


class Display:
    """One connection to the X server, watching the root window for windows being mapped."""

    def __init__(self, name):
        self._display = _x.XOpenDisplay(name.encode())
        if not self._display:
            raise RuntimeError(f"cannot open X display {name}")
        self._root = _x.XDefaultRootWindow(self._display)
        _x.XSelectInput(self._display, self._root, _SubstructureNotifyMask)
        _x.XSync(self._display, 0)
        self._mapped = []

    def close(self):
        _x.XCloseDisplay(self._display)

    def _drain(self, timeout):
        """Reads the events that are waiting, or else those that arrive within `timeout`."""
        if not _x.XPending(self._display) and timeout > 0:
            select.select([_x.XConnectionNumber(self._display)], [], [], timeout)
        while _x.XPending(self._display):
            event = _XEvent()
            _x.XNextEvent(self._display, ctypes.byref(event))
            if event.type == _MapNotify:
                self._mapped.append(event.xany.window)

    def forget_mapped(self):
        self._drain(0)
        self._mapped.clear()

    def wait_for_window(self, accept, timeout=10.0):
        """The next window mapped whose name (WM_NAME, or None) `accept` takes, waiting at most
        `timeout` seconds."""
        deadline = time.monotonic() + timeout
        while True:
            for window in list(self._mapped):
                self._mapped.remove(window)
                if accept(self.name(window)):
                    return window
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            self._drain(min(left, 0.5))

    def name(self, window):
        text = ctypes.c_char_p()
        if not _x.XFetchName(self._display, window, ctypes.byref(text)) or not text.value:
            return None
        value = text.value.decode("utf-8", "replace")
        _x.XFree(text)
        return value

    def viewable_top_levels(self):
        """The names of the root's viewable children, the program's windows among them."""
        root, parent = Window(), Window()
        children = ctypes.POINTER(Window)()
        count = ctypes.c_uint()
        _x.XQueryTree(self._display, self._root, ctypes.byref(root), ctypes.byref(parent),
                      ctypes.byref(children), ctypes.byref(count))
        names = []
        for i in range(count.value):
            attributes = _XWindowAttributes()
            _x.XGetWindowAttributes(self._display, children[i], ctypes.byref(attributes))
            if attributes.map_state == 2:  # IsViewable
                names.append(self.name(children[i]))
        if children:
            _x.XFree(children)
        return names

    def geometry(self, window):
        attributes = _XWindowAttributes()
        _x.XGetWindowAttributes(self._display, window, ctypes.byref(attributes))
        return attributes.x, attributes.y, attributes.width, attributes.height

    def clipboard_owner(self):
        """The window that owns the clipboard selection, or 0."""
        return _x.XGetSelectionOwner(self._display, _x.XInternAtom(self._display, b"CLIPBOARD", 0))

    def request_close(self, window):
        """Sends WM_DELETE_WINDOW, as a window manager does for the close control."""
        event = _XEvent()
        event.xclient.type = _ClientMessage
        event.xclient.window = window
        event.xclient.message_type = _x.XInternAtom(self._display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = _x.XInternAtom(self._display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        _x.XSendEvent(self._display, window, 0, 0, ctypes.byref(event))
        _x.XFlush(self._display)

    def pixels(self, rect):
        """The screen's pixels in the rectangle (x, y, width, height), four bytes each (BGRX)."""
        x, y, width, height = rect
        image = _x.XGetImage(self._display, self._root, x, y, width, height, 0xFFFFFFFF, _ZPixmap)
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
        rect = rect or self.geometry(self._root)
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
