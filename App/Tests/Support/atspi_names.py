#!/usr/bin/python3
# Prints what a screen reader finds in one process over AT-SPI: "role<TAB>name<TAB>tooltip", one
# line per object, depth first. Usage: atspi_names.py PID
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def walk(node):
    try:
        role = node.get_role_name()
        name = node.get_name() or ""
        description = node.get_description() or ""
    except Exception:
        return
    print(f"{role}\t{name}\t{description}", flush=True)
    for index in range(node.get_child_count()):
        child = node.get_child_at_index(index)
        if child is not None:
            walk(child)


def main():
    pid = int(sys.argv[1])
    desktop = Atspi.get_desktop(0)
    for index in range(desktop.get_child_count()):
        application = desktop.get_child_at_index(index)
        if application is not None and application.get_process_id() == pid:
            walk(application)
            return 0
    print("no such application", file=sys.stderr)
    return 1


sys.exit(main())
