#!/usr/bin/python3
# accessible_tree.py PID
# Prints the accessibility tree of the application with that process id, as the AT-SPI bus
# shows it to a screen reader: one element a line, "role<TAB>name<TAB>description<TAB>states".
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# A program busy laying out a window answers late: at the default 0.8 s a call would give up and
# leave the rest of its tree unread. The caller bounds the whole read.
Atspi.set_timeout(10000, 15000)

pid = int(sys.argv[1])


def clean(text):
    return (text or "").replace("\t", " ").replace("\n", " ")


def walk(node, depth):
    if node is None or depth > 40:
        return
    try:
        states = node.get_state_set().get_states()
        names = ",".join(sorted(Atspi.StateType(s).value_nick for s in states))
        print("\t".join([node.get_role_name(), clean(node.get_name()), clean(node.get_description()), names]))
        for i in range(min(node.get_child_count(), 500)):
            walk(node.get_child_at_index(i), depth + 1)
    except Exception:  # an element that went away while it was read
        return


desktop = Atspi.get_desktop(0)
for index in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(index)
    try:
        if app is None or app.get_process_id() != pid:
            continue
    except Exception:
        continue
    walk(app, 0)
