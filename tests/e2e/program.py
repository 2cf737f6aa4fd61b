"""The program under test as the end-to-end tests know it: its facts (texts, limits, frames), as
the program's own facts tool prints them, and the private desktop it runs in (its own HOME, XDG
folders and runtime folder, and a recording handler registered for things: URLs)."""

import glob
import json
import os
import shutil
import subprocess
import tempfile
import time
from types import SimpleNamespace

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.normpath(os.path.join(HERE, "..", ".."))
RECORDER = os.path.join(SOURCE, "tests", "support", "record-url")
ICON_FOLDER = os.path.join(SOURCE, "share", "icons")

# AppKit's autoresizing bits, as the facts give a view's mask.
MIN_X_MARGIN, WIDTH_SIZABLE = 1, 2
MIN_Y_MARGIN, HEIGHT_SIZABLE = 8, 16


def add_facts_argument(parser):
    parser.add_argument("--facts", default=os.environ.get("BRINDLEPAD_FACTS"),
                        help="the program's facts tool, brindlepad-facts (default: "
                             "$BRINDLEPAD_FACTS)")


def _namespace(value):
    if isinstance(value, dict):
        return SimpleNamespace(**{key: _namespace(item) for key, item in value.items()})
    return value


class Facts:
    """What the program says of itself, from its facts tool. Frames are in points with the
    origin at the bottom left, as AppKit has them."""

    def __init__(self, tool):
        if not tool:
            raise SystemExit("the program's facts tool is needed: --facts or BRINDLEPAD_FACTS")
        output = subprocess.run([tool], capture_output=True, check=True, timeout=30).stdout
        facts = json.loads(output)
        self.application_name = facts["applicationName"]
        self.title = facts["title"]
        self.hint = facts["hint"]
        self.maximum_title_count = facts["maximumTitleCount"]
        self.maximum_joined_length = facts["maximumJoinedLength"]
        self.handler_start_grace_period_ms = facts["handlerStartGracePeriodMs"]
        self.alerts = _namespace(facts["alerts"])
        self.buttons = _namespace(facts["buttons"])
        # The buttons' names in the window's tab order, the order the facts tool lists them in.
        self.tab_order = list(facts["buttons"])
        # The letter that presses each button with Alt; empty where the system has no mnemonics.
        self.mnemonics = _namespace(facts["mnemonics"])
        self.content = tuple(facts["window"]["content"][2:])
        self.min_size = tuple(facts["window"]["minSize"])
        self.views = {name: _namespace(view) for name, view in facts["views"].items()}
        # The desktop knows the program by its desktop entry's name.
        entries = glob.glob(os.path.join(SOURCE, "share", "*.desktop"))
        assert len(entries) == 1, entries
        self.app_id = os.path.basename(entries[0])[:-len(".desktop")]

    def margins(self, view):
        """The view's distances to the content area's left, right, bottom and top edges."""
        x, y, width, height = self.views[view].frame
        return x, self.content[0] - x - width, y, self.content[1] - y - height

    def centre(self, view, grown=(0, 0)):
        """The middle of the view, in points from the content area's bottom-left corner, once the
        content area has grown by `grown`: a view whose left or bottom margin is the flexible one
        keeps its distance to the right or top edge."""
        x, y, width, height = self.views[view].frame
        mask = self.views[view].mask
        assert not mask & (WIDTH_SIZABLE | HEIGHT_SIZABLE), f"{view} changes size"
        x += grown[0] if mask & MIN_X_MARGIN else 0
        y += grown[1] if mask & MIN_Y_MARGIN else 0
        return x + width / 2, y + height / 2


class PrivateDesktop:
    """A fresh folder with a home, the XDG folders, a runtime folder of mode 0700 (Qt warns
    without one, and the accessibility bus's socket would be shared) and, unless told not to,
    the recorder registered as the things: handler. The folders exist before the program
    starts, so that the desktop notices a handler registered later."""

    def __init__(self, prefix="brindlepad-e2e-", register=True):
        self.folder = tempfile.mkdtemp(prefix=prefix)
        for sub in ("data/applications", "config", "home", "runtime"):
            os.makedirs(self.path(sub))
        os.chmod(self.path("runtime"), 0o700)
        self.urls_file = self.path("urls")
        if register:
            self.register_handler()
        self.env = {k: v for k, v in os.environ.items()
                    if not k.startswith(("QT_", "XDG_", "DBUS_", "AT_SPI"))}
        self.env.pop("DISPLAY", None)
        self.env.update(
            HOME=self.path("home"),
            XDG_DATA_HOME=self.path("data"), XDG_DATA_DIRS=self.path("data"),
            XDG_CONFIG_HOME=self.path("config"), XDG_CONFIG_DIRS=self.path("config"),
            XDG_RUNTIME_DIR=self.path("runtime"), BROWSER="false")

    def path(self, sub):
        return os.path.join(self.folder, sub)

    def register_handler(self, exec_line=None):
        """Registers the handler with this Exec line, by default the recorder's."""
        with open(self.path("data/applications/recorder.desktop"), "w") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\n"
                        f"Exec={exec_line or f'{RECORDER} {self.urls_file} %u'}\n"
                        "MimeType=x-scheme-handler/things;\n")
        with open(self.path("config/mimeapps.list"), "w") as defaults:
            defaults.write("[Default Applications]\nx-scheme-handler/things=recorder.desktop\n")

    def urls(self):
        """The URLs the handler has been given so far."""
        try:
            with open(self.urls_file) as f:
                return f.read().splitlines()
        except FileNotFoundError:
            return []

    def wait_for_urls(self, count, timeout=10):
        deadline = time.monotonic() + timeout
        while len(self.urls()) < count and time.monotonic() < deadline:
            time.sleep(0.02)
        return self.urls()

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def url(titles):
    """The URL the program hands over for the encoded titles."""
    return "things:///add?titles=" + titles + "&reveal=true"
