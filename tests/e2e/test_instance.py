"""One program per profile folder: a later start hands its first argument to
the program that runs on the folder and ends, opening no window."""

import json
import os
import signal
import socket
import struct
import subprocess
import time
import unittest

from harness import (BINARY, TITLE, Folders, ProgramTest, base_env, invoke, kill_group,
                     quit_signals_taken, wait_until)

ACKNOWLEDGEMENT = b"\x06"
HOSTILE_URL = ("velmora-browser://oauth/callback?code=a'b\"c\\'; window.__pwned = 1; '"
               "\\\n\r\u2028</script><script>window.__pwned = 2</script>\\&state=s")
LISTEN_SCRIPT = ("window.__heard = [];"
                 "window.addEventListener('oauth-callback', (e) => window.__heard.push(e.detail))")


def handover_message(argument):
    return b"VZB\x01" + struct.pack(">I", len(argument)) + argument


class InstanceTest(ProgramTest):
    def start(self, args=(), env=None):
        """Starts the program directly, its standard error kept in a file."""
        stderr = open(os.path.join(self.folders.root, "start-%d.stderr" % time.monotonic_ns()), "w+b")
        self.addCleanup(stderr.close)
        process = subprocess.Popen([BINARY, *args], env=env or self.program_env(),
                                   stdout=subprocess.DEVNULL, stderr=stderr,
                                   start_new_session=True)
        process.stderr_file = stderr
        self.addCleanup(kill_group, process)
        return process

    def window_pids(self):
        """The process ids behind the program's shown windows on this display."""
        def x(*command):
            return subprocess.run([*command, "-display", self.xvfb.display], capture_output=True,
                                  text=True, timeout=10).stdout
        pids = []
        for line in x("xwininfo", "-root", "-children").splitlines():
            if '"%s"' % TITLE not in line:
                continue
            window = line.split()[0]
            if "IsViewable" not in x("xwininfo", "-id", window):
                continue
            owner = x("xprop", "-id", window, "_NET_WM_PID").rsplit("=", 1)
            if len(owner) == 2 and owner[1].strip().isdigit():
                pids.append(int(owner[1]))
        return sorted(pids)

    def assert_runs_with_a_window(self, process, folders=None):
        """Waits until the process shows its window and has built its store."""
        store = os.path.join((folders or self.folders).store, "profiles", "default")
        shown = wait_until(lambda: process.poll() is not None or (
            os.path.isdir(store) and process.pid in self.window_pids()), 30)
        self.assertTrue(shown)
        self.assertIsNone(process.poll(), self.stderr_of(process))

    def stop(self, process):
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(20), 0)

    @staticmethod
    def stderr_of(process):
        process.stderr_file.seek(0)
        return process.stderr_file.read().decode(errors="replace")

    def later_start(self, args=(), env=None):
        return self.run_program(args, env=env or self.program_env(), timeout=30)

    def store_snapshot(self):
        """Every path in the store folder with its content, for files, or its
        target, for links."""
        snapshot = {}
        for directory, _, files in os.walk(self.folders.store):
            snapshot[directory] = None
            for name in files:
                path = os.path.join(directory, name)
                if os.path.islink(path):
                    snapshot[path] = os.readlink(path)
                    continue
                with open(path, "rb") as f:
                    snapshot[path] = f.read()
        return snapshot

    def socket_path(self):
        """The holder's socket, as the link in the profile folder names it."""
        link = os.path.join(self.folders.store, "instance.socket")
        self.assertTrue(wait_until(lambda: os.path.islink(link), 10))
        return os.readlink(link)


class LaterStartTest(InstanceTest):
    def test_a_launch_url_reaches_the_running_window_and_its_profiles_stay(self):
        session = self.start_session()
        self.assertTrue(session.wait_for_start_page())
        for name in ("Work", "Home"):
            self.assertTrue(invoke(session, "create_profile", {"name": name})["ok"])
        session.execute(LISTEN_SCRIPT)
        before = self.store_snapshot()

        for count, url in enumerate((HOSTILE_URL, "velmora-browser://oauth/callback?code=2"), 1):
            result = self.later_start([url])
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stderr, b"")
            heard = wait_until(lambda: session.execute(
                "return window.__heard.length >= %d ? window.__heard : null" % count), 10)
            self.assertEqual(heard[-1], url)
            self.assertEqual(session.execute("return window.__DEEP_LINK__"), url)
        self.assertIsNone(session.execute("return window.__pwned === undefined ? null : window.__pwned"))

        # The later starts never touched the store.
        self.assertEqual(self.store_snapshot(), before)
        with open(os.path.join(self.folders.store, "profiles.json"), encoding="utf-8") as f:
            names = [p["name"] for p in json.load(f)]
        self.assertEqual(names[1:], ["Work", "Home"])
        self.assertTrue(invoke(session, "get_profiles")["ok"])

    def test_a_later_start_without_an_argument_opens_no_window(self):
        first = self.start()
        self.assert_runs_with_a_window(first)
        before = self.store_snapshot()
        for args in ((), ("https://example.com",)):
            with self.subTest(args=args):
                started = time.monotonic()
                result = self.later_start(args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                self.assertLess(time.monotonic() - started, 10)
                self.assertEqual(self.window_pids(), [first.pid])
        self.assertEqual(self.store_snapshot(), before)
        self.stop(first)

    def test_two_starts_at_the_same_moment_leave_one_window(self):
        for _ in range(3):
            # Both wait on their standard input, then start as one.
            processes = []
            for _ in range(2):
                process = subprocess.Popen(["/bin/sh", "-c", 'read go; exec "$0"', BINARY],
                                           env=self.program_env(), stdin=subprocess.PIPE,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                           start_new_session=True)
                self.addCleanup(kill_group, process)
                processes.append(process)
            for process in processes:
                process.stdin.write(b"\n")
                process.stdin.close()
                process.stdin = None
            self.assertTrue(wait_until(lambda: any(p.poll() is not None for p in processes), 20))
            ended = [p for p in processes if p.poll() is not None]
            self.assertEqual(len(ended), 1)
            self.assertEqual(ended[0].returncode, 0, ended[0].stderr.read())
            ended[0].stderr.close()
            survivor = next(p for p in processes if p is not ended[0])
            self.assertTrue(wait_until(lambda: survivor.pid in self.window_pids(), 30))
            self.assertEqual(self.window_pids(), [survivor.pid])
            survivor.send_signal(signal.SIGTERM)
            _, stderr = survivor.communicate(timeout=20)
            self.assertEqual(survivor.returncode, 0, stderr)

    def test_programs_on_two_folders_both_run(self):
        other = Folders()
        self.addCleanup(other.close)
        env = base_env(self.xvfb.display, other)
        # The same runtime folder: only the profile folders differ.
        env["XDG_RUNTIME_DIR"] = self.folders.root
        first = self.start()
        second = self.start(env=env)
        self.assert_runs_with_a_window(first)
        self.assert_runs_with_a_window(second, other)
        self.assertEqual(self.window_pids(), sorted([first.pid, second.pid]))
        self.stop(first)
        self.stop(second)


class HolderTest(InstanceTest):
    def test_after_kill_9_the_next_start_runs_normally(self):
        first = self.start()
        self.assert_runs_with_a_window(first)
        stale = self.socket_path()
        first.kill()
        first.wait(10)
        self.assertTrue(os.path.exists(stale))

        second = self.start()
        self.assert_runs_with_a_window(second)
        # It took the folder over: a later start hands over to it.
        self.assertEqual(self.later_start().returncode, 0)
        self.assertEqual(self.window_pids(), [second.pid])
        self.stop(second)
        self.assertFalse(os.path.exists(stale))

    def test_a_start_right_after_the_window_closes_opens_its_own_window(self):
        session = self.start_session()
        self.assertTrue(session.wait_for_start_page())
        session.command("DELETE", "/window")
        # The closed program still waits for its last storage commit.
        second = self.start()
        self.assertEqual(session.program_status(), 0)
        self.assert_runs_with_a_window(second)
        self.assertEqual(self.window_pids(), [second.pid])
        self.stop(second)

    def test_a_holder_that_never_takes_the_argument_ends_the_later_start_with_101(self):
        first = self.start()
        self.assert_runs_with_a_window(first)
        before = self.store_snapshot()
        os.kill(first.pid, signal.SIGSTOP)
        try:
            started = time.monotonic()
            result = self.later_start(["velmora-browser://x"])
            waited = time.monotonic() - started
        finally:
            os.kill(first.pid, signal.SIGCONT)
        self.assertEqual(result.returncode, 101)
        self.assertLess(waited, 15)
        lines = result.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn("another program holds the profile folder %s" % self.folders.store, lines[0])
        self.assertEqual(self.store_snapshot(), before)

        # A quit signal ends a start that waits for the holder at once.
        os.kill(first.pid, signal.SIGSTOP)
        try:
            waiting = self.start(["velmora-browser://y"])
            self.assertTrue(wait_until(lambda: quit_signals_taken(waiting.pid), 10, 0.002))
            time.sleep(0.5)
            waiting.send_signal(signal.SIGTERM)
            self.assertEqual(waiting.wait(3), 0)
        finally:
            os.kill(first.pid, signal.SIGCONT)
        # Woken up, the holder serves the next start again.
        self.assertEqual(self.later_start().returncode, 0)
        self.stop(first)

    def test_garbage_on_the_socket_leaves_the_program_answering(self):
        session = self.start_session()
        self.assertTrue(session.wait_for_start_page())
        session.execute(LISTEN_SCRIPT)
        path = self.socket_path()
        self.assertEqual(os.stat(path).st_mode & 0o777, 0o600)

        def connect():
            client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            client.settimeout(8)
            client.connect(path)
            self.addCleanup(client.close)
            return client

        garbage = [
            b"GET / HTTP/1.1\r\nHost: x\r\n\r\n",
            os.urandom(300 * 1024),
            b"VZB\x01\xff\xff\xff\xff",
            handover_message(b"velmora-browser://trailing") + b"!",
            # Refused from the command line, and so from the socket too.
            handover_message(b"velmora-browser://not-utf-8-\xff"),
            b"VZB\x01" + struct.pack(">I", 128 * 1024 + 1) + b"x" * 1024,
        ]
        for bytes_ in garbage:
            with self.subTest(start=bytes_[:16]):
                client = connect()
                try:
                    client.sendall(bytes_)
                    answer = client.recv(1)
                except OSError:  # closed while we wrote: refused as well
                    answer = b""
                self.assertNotEqual(answer, ACKNOWLEDGEMENT)

        # Two that stall, half a message and nothing at all, stay open while
        # a proper start hands its URL over.
        connect().sendall(handover_message(b"velmora-browser://never")[:12])
        silent = connect()
        url = "velmora-browser://oauth/callback?code=after-garbage"
        result = self.later_start([url])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(wait_until(lambda: session.execute(
            "return window.__heard.length ? window.__heard : null"), 10), [url])
        self.assertTrue(invoke(session, "get_profiles")["ok"])
        # The stalled connection is closed unanswered in time.
        self.assertEqual(silent.recv(1), b"")


if __name__ == "__main__":
    unittest.main()
