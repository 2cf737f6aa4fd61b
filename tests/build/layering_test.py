#!/usr/bin/env python3
"""Checks the one-way layering of the sources: the task list core, the application layer, the text
foundation and the desktop's Qt-free interfaces include no Qt or GLib header, the core nothing of
the layers above it, the application layer nothing of the toolkit-bound platform, and the platform
nothing of the program's own layers. With --self-check it proves on a scratch tree that
each kind of breach is caught."""

import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)
TOOLKIT = re.compile(r"^(Q[A-Z]\w*|Qt\w*/|Qt\w*$|glib|gio/|gobject/|gmodule|gtk/|gdk/|X11/|xcb/)")

# folder: the program's folders it may not include from, and whether toolkit headers are barred.
PROGRAM = {"core", "app", "ui", "program"}
RULES = {
    "platform/foundation": ({"platform/desktop", "platform/appkit"} | PROGRAM, True),
    "platform/desktop": ({"platform/appkit"} | PROGRAM, True),
    "core": ({"platform/desktop", "platform/appkit", "app", "ui", "program"}, True),
    "app": ({"platform/appkit", "ui", "program"}, True),
    "platform/appkit": (PROGRAM, False),
    "ui": ({"program"}, False),
    "program": (set(), False),
}


def layer_of(path):
    for folder in sorted(RULES, key=len, reverse=True):
        if path == folder or path.startswith(folder + "/"):
            return folder
    return None


def breaches(root):
    found = []
    for folder in RULES:
        for directory, _, names in os.walk(os.path.join(root, folder)):
            for name in sorted(names):
                if not name.endswith((".h", ".cpp", ".mm")):
                    continue
                path = os.path.relpath(os.path.join(directory, name), root)
                barred, no_toolkit = RULES[layer_of(path)]
                with open(os.path.join(root, path), encoding="utf-8") as source:
                    text = source.read()
                for kind, header in INCLUDE.findall(text):
                    if no_toolkit and TOOLKIT.match(header):
                        found.append(f"{path}: includes the toolkit header <{header}>")
                        continue
                    if kind != '"':
                        continue
                    local = os.path.normpath(os.path.join(os.path.dirname(path), header))
                    relative = header.startswith(".") or os.path.exists(os.path.join(root, local))
                    target = local if relative else header
                    target_layer = layer_of(os.path.normpath(target))
                    if target_layer in barred:
                        found.append(f'{path}: includes "{header}" from {target_layer}/')
    return found


def self_check():
    cases = {
        "core/A.cpp": '#include "app/Controller.h"\n',
        "core/B.cpp": '#include "../ui/EntryView.h"\n',
        "core/C.h": '#include "platform/appkit/Window.h"\n',
        "app/D.cpp": "#include <QWidget>\n",
        "app/E.cpp": '#include "ui/LaunchSequence.h"\n',
        "platform/foundation/F.cpp": "#include <glib.h>\n",
        "platform/foundation/G.cpp": "#include <QtCore/QString>\n",
        "platform/foundation/H.cpp": "  #  include <gio/gio.h>\n",
        "platform/appkit/I.cpp": '#include "app/Controller.h"\n',
        "app/J.cpp": '#include "platform/appkit/Window.h"\n',
        "platform/desktop/K.h": "#include <QObject>\n",
        "platform/desktop/L.h": '#include "platform/appkit/Event.h"\n',
        "ui/M.cpp": '#include "program/Anything.h"\n',
    }
    allowed = {
        "program/main.cpp": '#include "ui/LaunchSequence.h"\n#include "platform/appkit/Application.h"\n',
        "app/Uses.cpp": '#include "platform/desktop/Desktop.h"\n',
        "app/Fine.cpp": '#include "core/Titles.h"\n#include <cstdio>\n#include <queue>\n',
        "ui/Fine.cpp": "#include <QWidget>\n#include \"app/Controller.h\"\n",
        "platform/appkit/Fine.cpp": "#include <gio/gio.h>\n#include <QWidget>\n",
    }
    with tempfile.TemporaryDirectory() as root:
        for folder in ("ui", "app", "program", "platform/appkit", "platform/desktop"):
            os.makedirs(os.path.join(root, folder), exist_ok=True)
        for path, text in {**cases, **allowed}.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as out:
                out.write(text)
        reported = {line.split(":")[0] for line in breaches(root)}
    missed = sorted(set(cases) - reported)
    wrong = sorted(reported - set(cases))
    for path in missed:
        print(f"not caught: {path}: {cases[path].strip()}")
    for path in wrong:
        print(f"wrongly reported: {path}")
    return 1 if missed or wrong else 0


def main():
    if sys.argv[1:] == ["--self-check"]:
        return self_check()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    found = breaches(root)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
