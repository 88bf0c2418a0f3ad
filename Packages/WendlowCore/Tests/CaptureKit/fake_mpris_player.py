#!/usr/bin/python3
"""A small MPRIS media player for the tests, on the session bus.

It owns org.mpris.MediaPlayer2.<name>, reports a playback status, follows Play, Pause, PlayPause
and Stop, and records every call it receives (com.pardu.wendlow.FakePlayer.Calls). With --sound
it keeps an output stream open on the sound server as its child process (pacat reading
/dev/zero), its process binary set by --binary, so the player is "sounding". Prints "ready" once
the name is owned. To hang it, stop the process (SIGSTOP): calls then go unanswered.
"""
import argparse
import ctypes
import os
import signal
import subprocess
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

ROOT = "org.mpris.MediaPlayer2"
PLAYER = "org.mpris.MediaPlayer2.Player"
PROPERTIES = "org.freedesktop.DBus.Properties"
TEST = "com.pardu.wendlow.FakePlayer"
PR_SET_PDEATHSIG = 1


def die_with_parent():
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


class Player(dbus.service.Object):
    def __init__(self, bus, options):
        super().__init__(bus, "/org/mpris/MediaPlayer2")
        self.options = options
        self.status = options.status
        self.calls = []

    def properties(self, interface):
        if interface == ROOT:
            return {"Identity": self.options.identity, "DesktopEntry": self.options.desktop_entry,
                    "CanQuit": False, "CanRaise": False, "HasTrackList": False,
                    "SupportedUriSchemes": dbus.Array([], "s"), "SupportedMimeTypes": dbus.Array([], "s")}
        if interface == PLAYER:
            return {"PlaybackStatus": self.status, "CanPlay": True, "CanPause": True, "CanControl": True}
        raise dbus.exceptions.DBusException("No such interface", name="org.freedesktop.DBus.Error.InvalidArgs")

    def set_status(self, status):
        self.status = status
        self.PropertiesChanged(PLAYER, {"PlaybackStatus": status}, dbus.Array([], "s"))

    @dbus.service.method(PROPERTIES, in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        return self.properties(interface)[name]

    @dbus.service.method(PROPERTIES, in_signature="s", out_signature="a{sv}")
    def GetAll(self, interface):
        return self.properties(interface)

    @dbus.service.method(PROPERTIES, in_signature="ssv")
    def Set(self, interface, name, value):
        pass

    @dbus.service.signal(PROPERTIES, signature="sa{sv}as")
    def PropertiesChanged(self, interface, changed, invalidated):
        pass

    @dbus.service.method(PLAYER)
    def Pause(self):
        self.calls.append("Pause")
        if self.status == "Playing":
            self.set_status("Paused")

    @dbus.service.method(PLAYER)
    def Play(self):
        self.calls.append("Play")
        self.set_status("Playing")

    @dbus.service.method(PLAYER)
    def PlayPause(self):
        self.calls.append("PlayPause")
        self.set_status("Paused" if self.status == "Playing" else "Playing")

    @dbus.service.method(PLAYER)
    def Stop(self):
        self.calls.append("Stop")
        self.set_status("Stopped")

    @dbus.service.method(TEST, out_signature="as")
    def Calls(self):
        return dbus.Array(self.calls, "s")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--name", required=True)
    parser.add_argument("--desktop-entry", default="")
    parser.add_argument("--identity", default="Fake Player")
    parser.add_argument("--status", default="Playing")
    parser.add_argument("--sound", action="store_true")
    parser.add_argument("--binary", default="pacat")
    options = parser.parse_args()
    die_with_parent()

    dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    player = Player(bus, options)
    name = dbus.service.BusName(ROOT + "." + options.name, bus, do_not_queue=True)

    child = None
    if options.sound:
        environment = dict(os.environ, PULSE_PROP="application.process.binary=" + options.binary)
        child = subprocess.Popen(["pacat", "--playback", "--raw", "--device=wendlow_null"],
                                 stdin=open("/dev/zero", "rb"),
                                 env=environment, preexec_fn=die_with_parent)

    loop = GLib.MainLoop()
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    print("ready", flush=True)
    try:
        loop.run()
    finally:
        if child:
            child.kill()
            child.wait()
    del name


if __name__ == "__main__":
    sys.exit(main())
