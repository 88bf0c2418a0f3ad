#!/usr/bin/python3
# do_action.py PID ROLE NAME
# Performs the first accessibility action (the one a screen reader performs on Enter) of the first
# showing element of that role (as accessible_tree.py prints it, e.g. "page tab") and name of the
# application with that process id. Exits 0 when it was performed, 1 when there is no such element.
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# A program busy laying out a window answers late; the caller bounds the whole run.
Atspi.set_timeout(10000, 15000)

pid = int(sys.argv[1])
role = sys.argv[2]
name = sys.argv[3]


def perform(node, depth):
    if node is None or depth > 40:
        return False
    try:
        if (node.get_role_name() == role and node.get_name() == name
                and node.get_state_set().contains(Atspi.StateType.SHOWING)):
            return node.get_n_actions() > 0 and node.do_action(0)
        for i in range(min(node.get_child_count(), 500)):
            if perform(node.get_child_at_index(i), depth + 1):
                return True
    except Exception:  # an element that went away while it was read
        return False
    return False


desktop = Atspi.get_desktop(0)
for index in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(index)
    try:
        if app is None or app.get_process_id() != pid:
            continue
    except Exception:
        continue
    if perform(app, 0):
        sys.exit(0)
sys.exit(1)
