#!/usr/bin/python3
# press_button.py PID NAME
# Presses the first showing push button named NAME of the application with that process id,
# through its accessibility action, as a screen reader's user would. Exits 0 when it was
# pressed, 1 when there is no such button.
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# A program busy laying out a window answers late: at the default 0.8 s a call would give up and
# leave the rest of its tree unread. The caller bounds the whole read.
Atspi.set_timeout(10000, 15000)

pid = int(sys.argv[1])
name = sys.argv[2]


def press(node, depth):
    if node is None or depth > 40:
        return False
    try:
        states = node.get_state_set()
        if (node.get_role() == Atspi.Role.PUSH_BUTTON and node.get_name() == name
                and states.contains(Atspi.StateType.SHOWING)):
            action = node.get_action_iface() if hasattr(node, "get_action_iface") else node
            if action is not None and action.get_n_actions() > 0:
                return action.do_action(0)
        for i in range(min(node.get_child_count(), 500)):
            if press(node.get_child_at_index(i), depth + 1):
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
    if press(app, 0):
        sys.exit(0)
sys.exit(1)
