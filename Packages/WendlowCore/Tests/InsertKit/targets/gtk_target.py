#!/usr/bin/python3
# A small GTK 3 window for the insertion tests: an entry, a text view and a button. It reads one
# command a line on standard input and answers one line (see QtTarget.cpp for the commands);
# texts are percent-encoded. "ready" is printed once the window is shown.
import sys
import urllib.parse

import gi

gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk  # noqa: E402


def reply(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


# An entry that takes focus keeps its caret instead of selecting its text.
Gtk.Settings.get_default().set_property("gtk-entry-select-on-focus", False)
window = Gtk.Window(title=sys.argv[1] if len(sys.argv) > 1 else "GTK target")
box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=4)
entry = Gtk.Entry()
view = Gtk.TextView()
view.set_size_request(400, 160)
button = Gtk.Button(label="Button")
for child in (entry, view, button):
    box.pack_start(child, False, False, 0)
window.add(box)
window.connect("destroy", Gtk.main_quit)
widgets = {"line": entry, "text": view, "button": button}


def handle(line):
    words = line.split(" ")
    command = words[0]
    target = widgets.get(words[1]) if len(words) > 1 else None
    if command == "focus" and target is not None:
        window.present()
        target.grab_focus()
        reply("ok")
    elif command == "set" and target is not None:
        value = urllib.parse.unquote(words[2] if len(words) > 2 else "")
        if target is entry:
            entry.set_text(value)
            entry.set_position(-1)
        elif target is view:
            buffer = view.get_buffer()
            buffer.set_text(value)
            buffer.place_cursor(buffer.get_end_iter())
        reply("ok")
    elif command == "get" and target is not None:
        if target is entry:
            value = entry.get_text()
        elif target is view:
            buffer = view.get_buffer()
            value = buffer.get_text(buffer.get_start_iter(), buffer.get_end_iter(), True)
        else:
            value = ""
        reply("value " + urllib.parse.quote(value, safe=""))
    else:
        reply("error")


def on_input(source, condition):
    line = sys.stdin.readline()
    if not line:
        Gtk.main_quit()
        return False
    handle(line.rstrip("\n"))
    return True


GLib.io_add_watch(sys.stdin, GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, on_input)
window.show_all()
GLib.idle_add(lambda: reply("ready") and False)
Gtk.main()
