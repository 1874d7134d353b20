"""What the desktop sees of the program: start-up notification, which a
launcher begins and the program must complete, and the window's class, which
the desktop entry names.

The X server is read through libX11 directly, since the tests need no X
library for Python."""

import ctypes
import os
import select
import subprocess
import time
import unittest

from harness import BINARY, IDENTIFIER, ProgramTest, kill_group

PROPERTY_CHANGE_MASK = 1 << 22
CLIENT_MESSAGE = 33


class XClientData(ctypes.Union):
    # The longs give the union its alignment in the event, as in C.
    _fields_ = [("b", ctypes.c_char * 20), ("l", ctypes.c_long * 5)]


class XClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", XClientData)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("client", XClientMessage), ("pad", ctypes.c_long * 24)]


class XClassHint(ctypes.Structure):
    # Raw pointers: Xlib's strings are freed with XFree.
    _fields_ = [("res_name", ctypes.c_void_p), ("res_class", ctypes.c_void_p)]


def load_xlib():
    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.c_ulong),
                             ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                             ctypes.POINTER(ctypes.c_uint)]
    x.XGetClassHint.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XClassHint)]
    x.XFree.argtypes = [ctypes.c_void_p]
    return x


class RootWatcher:
    """A connection that collects the start-up notification messages sent to
    the root window: each is split over 20-byte client messages, the first of
    type _NET_STARTUP_INFO_BEGIN, and ends at a NUL byte."""

    def __init__(self, display):
        self.x = load_xlib()
        self.display = self.x.XOpenDisplay(display.encode())
        if not self.display:
            raise RuntimeError("cannot open display " + display)
        self.root = self.x.XDefaultRootWindow(self.display)
        self.begin = self.x.XInternAtom(self.display, b"_NET_STARTUP_INFO_BEGIN", 0)
        self.more = self.x.XInternAtom(self.display, b"_NET_STARTUP_INFO", 0)
        self.x.XSelectInput(self.display, self.root, PROPERTY_CHANGE_MASK)
        self.x.XFlush(self.display)
        self.partial = {}
        self.messages = []

    def close(self):
        self.x.XCloseDisplay(self.display)

    def _read(self):
        event = XEvent()
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, ctypes.byref(event))
            message = event.client
            if event.type != CLIENT_MESSAGE or message.format != 8:
                continue
            if message.message_type == self.begin:
                self.partial[message.window] = b""
            elif message.message_type != self.more or message.window not in self.partial:
                continue
            chunk = ctypes.string_at(ctypes.addressof(message.data), 20)
            text = self.partial[message.window] + chunk.split(b"\0")[0]
            if b"\0" in chunk:
                self.messages.append(text.decode(errors="replace"))
                del self.partial[message.window]
            else:
                self.partial[message.window] = text

    def wait_for(self, predicate, timeout):
        deadline = time.monotonic() + timeout
        fd = self.x.XConnectionNumber(self.display)
        while True:
            self._read()
            found = [m for m in self.messages if predicate(m)]
            left = deadline - time.monotonic()
            if found or left <= 0:
                return found
            select.select([fd], [], [], min(left, 0.2))

    def window_classes(self):
        """The (instance, class) pairs of the top-level windows."""
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children = ctypes.POINTER(ctypes.c_ulong)()
        count = ctypes.c_uint()
        if not self.x.XQueryTree(self.display, self.root, ctypes.byref(root), ctypes.byref(parent),
                                 ctypes.byref(children), ctypes.byref(count)):
            return []
        classes = []
        for i in range(count.value):
            hint = XClassHint()
            if self.x.XGetClassHint(self.display, children[i], ctypes.byref(hint)):
                classes.append((ctypes.string_at(hint.res_name).decode(),
                                ctypes.string_at(hint.res_class).decode()))
                self.x.XFree(hint.res_name)
                self.x.XFree(hint.res_class)
        if children:
            self.x.XFree(children)
        return classes


class DesktopIntegrationTest(ProgramTest):
    def test_the_shown_window_completes_the_launchers_start_up_notification(self):
        watcher = RootWatcher(self.xvfb.display)
        self.addCleanup(watcher.close)
        startup_id = "velmora-e2e-%d_TIME%d" % (os.getpid(), int(time.time()))
        process = subprocess.Popen([BINARY], env=self.program_env(DESKTOP_STARTUP_ID=startup_id),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        self.addCleanup(kill_group, process)

        removed = watcher.wait_for(lambda m: m.startswith("remove:") and startup_id in m, 45)
        self.assertEqual(removed, ['remove: ID="%s"' % startup_id], watcher.messages)
        # The desktop entry's StartupWMClass is the identifier.
        self.assertIn(IDENTIFIER, [name for name, _ in watcher.window_classes()])
        self.assertIsNone(process.poll())


if __name__ == "__main__":
    unittest.main()
