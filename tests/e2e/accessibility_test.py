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
from program import Facts, PrivateDesktop, add_facts_argument, url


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


def check(program, facts):
    import pyatspi
    private = PrivateDesktop(prefix="brindlepad-a11y-")
    env = dict(private.env)
    desktop = Openbox().start()
    process = None
    try:
        env.update(desktop.program_environment(),
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   DBUS_SESSION_BUS_ADDRESS=os.environ["DBUS_SESSION_BUS_ADDRESS"])
        process = subprocess.Popen([program], env=env, cwd=env["HOME"],
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        app = wait_for(lambda: application(process.pid), "application on the accessibility bus")
        window = wait_for(lambda: find(app, "ROLE_FRAME", facts.title), "window")

        # The window's controls, by role and name.
        label = find(window, "ROLE_LABEL", facts.hint)
        editor = find(window, "ROLE_TEXT", "Tasks")
        buttons = {name: find(window, "ROLE_PUSH_BUTTON", getattr(facts.buttons, name))
                   for name in facts.tab_order}
        add = buttons["add"]
        assert label and editor and all(buttons.values()), [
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
            ((facts.application_name, "Alt+B"), [("Quit", "Ctrl+Q")]),
            (("Edit", "Alt+E"), [("Undo", "Ctrl+Z"), ("Cut", "Ctrl+X"), ("Copy", "Ctrl+C"),
                                 ("Paste", "Ctrl+V"), ("Select All", "Ctrl+A")]),
        ], menus

        # An alert: its role and texts. The editor's text comes in through AT-SPI too.
        too_many = "x\n" * (facts.maximum_title_count + 1)
        editor.queryEditableText().setTextContents(too_many)
        press(add)
        alert = wait_for(lambda: find(app, "ROLE_ALERT"), "alert")
        texts = {node.name for node in descendants(alert) if node.getRole() == pyatspi.ROLE_LABEL}
        assert {facts.alerts.limits.message, facts.alerts.limits.informative} <= texts, texts
        press(find(alert, "ROLE_PUSH_BUTTON"))
        wait_for(lambda: None if find(app, "ROLE_ALERT") else True, "end of the alert")
        assert process.poll() is None, "the program ended"
        wait_for(lambda: focused(editor) or None, "focus back in the editor")
        assert text_of(editor) == too_many, "the text changed"

        # Pressing the button through its action hands the list over, and the program ends.
        editor.queryEditableText().setTextContents("Buy milk\nCall Anna")
        press(add)
        assert process.wait(10) == 0
        assert private.wait_for_urls(1) == [url("Buy%20milk%0ACall%20Anna")], private.urls()
    except BaseException:
        if process and process.poll() is not None:
            print(process.stderr.read().decode(errors="replace"), file=sys.stderr)
        raise
    finally:
        if process and process.poll() is None:
            process.kill()
            process.wait(10)
        desktop.stop()  # the display server last: the program must not outlive it
        private.remove()


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("program")
    add_facts_argument(parser)
    parser.add_argument("--in-session", action="store_true", help=argparse.SUPPRESS)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    if not args.facts:
        parser.error("the program's facts tool is needed: --facts or BRINDLEPAD_FACTS")
    if not args.in_session:
        # A session bus of our own, which ends with this script's second half; the accessibility
        # bus it starts on demand ends with it. Its runtime folder is private as well.
        runtime = tempfile.mkdtemp(prefix="brindlepad-a11y-runtime-")
        env = {k: v for k, v in os.environ.items() if not k.startswith(("DBUS_", "AT_SPI"))}
        env["XDG_RUNTIME_DIR"] = runtime
        try:
            return subprocess.run(["dbus-run-session", "--", "/usr/bin/python3",
                                   os.path.abspath(__file__), "--in-session", program,
                                   "--facts", os.path.abspath(args.facts)],
                                  env=env, timeout=240).returncode
        finally:
            shutil.rmtree(runtime, ignore_errors=True)
    try:
        check(program, Facts(args.facts))
    except Exception as error:
        traceback.print_exc()
        print(f"FAILED {error or type(error).__name__}")
        return 1
    print("ok     the tree, the label relation, an alert and the Press action")
    return 0


if __name__ == "__main__":
    sys.exit(main())
