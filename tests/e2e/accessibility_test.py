#!/usr/bin/python3
"""The program as a screen reader meets it: the real build on its own X server with openbox
(see backends.py), in a private D-Bus session with its own accessibility bus, read and driven
through AT-SPI (pyatspi, which belongs to the system's /usr/bin/python3). It hands its list to a
recorder registered as the things: handler in a private desktop."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import traceback

from backends import Openbox

HERE = os.path.dirname(os.path.abspath(__file__))
RECORDER = os.path.join(HERE, "..", "support", "record-url")
WINDOW_TITLE = "Add List to Things"
HINT = "One task per line \u2022 Return adds a line \u2022 Ctrl+Return sends to Inbox"


def private_desktop():
    """A fresh folder with the XDG folders, a private runtime folder (else the accessibility
    bus's socket is shared) and the recorder registered for things: URLs."""
    folder = tempfile.mkdtemp(prefix="brindlepad-a11y-")
    for sub in ("data/applications", "config", "home", "runtime"):
        os.makedirs(os.path.join(folder, sub))
    os.chmod(os.path.join(folder, "runtime"), 0o700)
    urls = os.path.join(folder, "urls")
    with open(os.path.join(folder, "data/applications/recorder.desktop"), "w") as entry:
        entry.write("[Desktop Entry]\nType=Application\nName=Recorder\nNoDisplay=true\n"
                    f"Exec={RECORDER} {urls} %u\nMimeType=x-scheme-handler/things;\n")
    with open(os.path.join(folder, "config/mimeapps.list"), "w") as defaults:
        defaults.write("[Default Applications]\nx-scheme-handler/things=recorder.desktop\n")
    env = {k: v for k, v in os.environ.items()
           if not k.startswith(("QT_", "XDG_", "DBUS_", "AT_SPI"))}
    env.update(HOME=os.path.join(folder, "home"), XDG_DATA_HOME=os.path.join(folder, "data"),
               XDG_DATA_DIRS=os.path.join(folder, "data") + ":/usr/share",
               XDG_CONFIG_HOME=os.path.join(folder, "config"),
               XDG_RUNTIME_DIR=os.path.join(folder, "runtime"), BROWSER="false")
    env.pop("DISPLAY", None)
    return folder, env


# Reading the tree ------------------------------------------------------------------------------

def wait_for(find, what, timeout=20):
    deadline = time.monotonic() + timeout
    while True:
        found = find()
        if found is not None:
            return found
        assert time.monotonic() < deadline, f"no {what} appeared"
        time.sleep(0.1)


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find(root, role, name=None):
    import pyatspi
    for node in descendants(root):
        if node.getRole() == getattr(pyatspi, role) and (name is None or node.name == name):
            return node
    return None


def application(pid):
    import pyatspi
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def focused(node):
    import pyatspi
    node.clear_cache()  # pyatspi keeps the states it read until told otherwise
    return node.getState().contains(pyatspi.STATE_FOCUSED)


def targets(node, relation_type):
    return [relation.getTarget(i) for relation in node.getRelationSet()
            if relation.getRelationType() == relation_type
            for i in range(relation.getNTargets())]


def press(node):
    """Does the node's "Press" action, as a screen reader's activation does."""
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    assert "Press" in names, f"{node.name} has the actions {names}"
    action.doAction(names.index("Press"))


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def check(program):
    import pyatspi
    folder, env = private_desktop()
    desktop = Openbox().start()
    process = None
    try:
        env.update(desktop.program_environment(),
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   DBUS_SESSION_BUS_ADDRESS=os.environ["DBUS_SESSION_BUS_ADDRESS"])
        process = subprocess.Popen([program], env=env, cwd=env["HOME"],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        app = wait_for(lambda: application(process.pid), "application on the accessibility bus")
        window = wait_for(lambda: find(app, "ROLE_FRAME", WINDOW_TITLE), "window")

        # The window's controls, by role and name.
        label = find(window, "ROLE_LABEL", HINT)
        editor = find(window, "ROLE_TEXT", "Tasks")
        add = find(window, "ROLE_PUSH_BUTTON", "Add to Things")
        cancel = find(window, "ROLE_PUSH_BUTTON", "Cancel")
        assert label and editor and add and cancel, [
            (n.getRoleName(), n.name) for n in descendants(window)]
        wait_for(lambda: focused(editor) or None, "focus in the editor")
        assert editor.getState().contains(pyatspi.STATE_EDITABLE)
        assert editor.description in ("", None), editor.description  # the label says it

        # The hint labels the editor, both ways round.
        assert targets(label, pyatspi.RELATION_LABEL_FOR) == [editor], \
            targets(label, pyatspi.RELATION_LABEL_FOR)
        assert targets(editor, pyatspi.RELATION_LABELLED_BY) == [label], \
            targets(editor, pyatspi.RELATION_LABELLED_BY)

        # The menus as they read, with their mnemonics and the items' shortcuts.
        bar = find(window, "ROLE_MENU_BAR")
        assert bar, "no menu bar"

        def keys(node):
            return node.name, node.queryAction().getKeyBinding(0)
        menus = [(keys(menu), [keys(item) for item in menu[0]]) for menu in bar]
        assert menus == [
            (("Brindlepad", "Alt+B"), [("Quit", "Ctrl+Q")]),
            (("Edit", "Alt+E"), [("Undo", "Ctrl+Z"), ("Cut", "Ctrl+X"), ("Copy", "Ctrl+C"),
                                 ("Paste", "Ctrl+V"), ("Select All", "Ctrl+A")]),
        ], menus

        # An alert: its role and texts. The editor's text comes in through AT-SPI too.
        editor.queryEditableText().setTextContents("x\n" * 251)
        press(add)
        alert = wait_for(lambda: find(app, "ROLE_ALERT"), "alert")
        texts = {node.name for node in descendants(alert) if node.getRole() == pyatspi.ROLE_LABEL}
        assert {"Please use a shorter list",
                "Up to 250 tasks and 4,000 characters per batch."} <= texts, texts
        press(find(alert, "ROLE_PUSH_BUTTON"))
        wait_for(lambda: None if find(app, "ROLE_ALERT") else True, "end of the alert")
        assert process.poll() is None, "the program ended"
        wait_for(lambda: focused(editor) or None, "focus back in the editor")
        assert text_of(editor) == "x\n" * 251, "the text changed"

        # Pressing the button through its action hands the list over, and the program ends.
        editor.queryEditableText().setTextContents("Buy milk\nCall Anna")
        press(add)
        assert process.wait(10) == 0
        with open(os.path.join(folder, "urls")) as urls:
            assert urls.read().splitlines() == [
                "things:///add?titles=Buy%20milk%0ACall%20Anna&reveal=true"]
    except BaseException:
        if process and process.poll() is not None:
            print(process.stderr.read().decode(errors="replace"), file=sys.stderr)
        raise
    finally:
        if process and process.poll() is None:
            process.kill()
            process.wait(10)
        desktop.stop()  # the display server last: the program must not outlive it
        shutil.rmtree(folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("program")
    parser.add_argument("--in-session", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    if not args.in_session:
        # A session bus of our own, which ends with this script's second half; the accessibility
        # bus it starts on demand ends with it. Its runtime folder is private as well.
        runtime = tempfile.mkdtemp(prefix="brindlepad-a11y-runtime-")
        env = {k: v for k, v in os.environ.items() if not k.startswith(("DBUS_", "AT_SPI"))}
        env["XDG_RUNTIME_DIR"] = runtime
        try:
            return subprocess.run(["dbus-run-session", "--", "/usr/bin/python3",
                                   os.path.abspath(__file__), "--in-session", program],
                                  env=env, timeout=240).returncode
        finally:
            shutil.rmtree(runtime, ignore_errors=True)
    try:
        check(program)
    except Exception as error:
        traceback.print_exc()
        print(f"FAILED {error or type(error).__name__}")
        return 1
    print("ok     the tree, the label relation, an alert and the Press action")
    return 0


if __name__ == "__main__":
    sys.exit(main())
