"""Start-up and exit of the real program: launch URLs, exit statuses, the
remote inspector."""

import os
import select
import signal
import socket
import subprocess
import time
import unittest

from harness import (IDENTIFIER, TITLE, ProgramTest, child_processes, free_port, invoke,
                     kill_group, quit_signals_taken, still_running, wait_until)

HOSTILE_URL = ("velmora-browser://oauth/callback?code=a'b\"c\\'; window.__pwned = 1; '"
               "\\\n\r\u2028\u2029</script><script>window.__pwned = 2</script>\\")


class LaunchUrlTest(ProgramTest):
    def test_a_hostile_launch_url_leaves_start_up_and_the_page_unharmed(self):
        session = self.start_session(args=[HOSTILE_URL])
        self.assertTrue(session.wait_for_start_page())
        self.assertEqual(session.title(), TITLE)
        self.assertIsNone(session.execute("return window.__pwned === undefined ? null : window.__pwned"))
        self.assertTrue(invoke(session, "get_profiles")["ok"])


class GroupSignalTest(ProgramTest):
    """Ctrl+C in a terminal, a closed terminal, a logout and a service stop
    signal the program's whole process group, WebKit's helpers with it."""

    def started(self, **extra_env):
        session = self.start_session(extra_env=extra_env)
        self.assertTrue(session.wait_for_start_page())
        pid = session.program_pid()
        helpers = child_processes(pid)
        self.assertTrue(helpers, "the program has started no helper")
        return session, pid, helpers

    def test_a_quit_signal_to_the_group_ends_the_program_as_closing_its_window_does(self):
        for number, delay in ((signal.SIGINT, 0.05), (signal.SIGTERM, 0.15), (signal.SIGHUP, 0.3)):
            with self.subTest(signal=number):
                value = "kept through signal %d" % number
                session, pid, helpers = self.started()
                program = os.pidfd_open(pid)
                self.addCleanup(os.close, program)
                session.execute("localStorage.setItem('velmora_e2e', arguments[0])", value)
                time.sleep(delay)
                os.killpg(pid, number)
                # The helpers have ended by the moment the program ends: it
                # waited for them to write what the page stored.
                self.assertTrue(select.select([program], [], [], 20)[0])
                self.assertEqual(still_running(helpers), [])
                self.assertEqual(session.program_status(), 0)
                session.close()
                again = self.start_session()
                self.assertTrue(again.wait_for_start_page())
                self.assertEqual(again.execute("return localStorage.getItem('velmora_e2e')"), value)
                again.close()

    def test_helpers_end_within_a_second_of_the_program_being_killed(self):
        _, pid, helpers = self.started()
        os.kill(pid, signal.SIGKILL)
        self.assertTrue(wait_until(lambda: not still_running(helpers), 1.0), still_running(helpers))

    def test_a_quit_signal_ignored_at_start_stays_ignored(self):
        for name, number in (("HUP", signal.SIGHUP), ("INT", signal.SIGINT)):
            with self.subTest(signal=name):
                session, pid, helpers = self.started(VELMORA_E2E_IGNORE=name)
                os.killpg(pid, number)
                time.sleep(0.5)
                self.assertEqual(still_running(helpers), helpers)
                self.assertTrue(invoke(session, "get_profiles")["ok"])
                os.kill(pid, signal.SIGTERM)
                self.assertEqual(session.program_status(), 0)
                session.close()


class ExitTest(ProgramTest):
    def start_directly(self, args=(), **env_changes):
        env = self.program_env(**env_changes)
        process = subprocess.Popen([os.environ.get("VELMORA_BINARY", "velmora-browser"), *args],
                                   env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                   start_new_session=True)
        self.addCleanup(kill_group, process)
        # The store's directory appears when the start-up hook has run.
        ready = wait_until(lambda: process.poll() is not None or os.path.isdir(
            os.path.join(self.folders.store, "profiles", "default")), 30)
        self.assertTrue(ready)
        self.assertIsNone(process.poll(), process.stderr.read() if process.poll() is not None else "")
        time.sleep(0.5)
        return process

    def test_closing_the_window_exits_with_status_0(self):
        session = self.start_session()
        self.assertTrue(session.wait_for_start_page())
        session.command("DELETE", "/window")
        self.assertEqual(session.program_status(), 0)

    def test_quit_signals_exit_with_status_0(self):
        for signal_number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal=signal_number):
                process = self.start_directly()
                process.send_signal(signal_number)
                self.assertEqual(process.wait(20), 0)

    def test_a_quit_signal_during_start_up_exits_with_status_0(self):
        # The program blocks the quit signals first thing in main; before
        # that, the dynamic loader is still at work and nothing can catch
        # them. The delays fall before, during and after the window's making.
        for signal_number in (signal.SIGTERM, signal.SIGHUP):
            for delay in (0, 0.1, 0.3, 0.8):
                with self.subTest(signal=signal_number, delay=delay):
                    process = subprocess.Popen(
                        [os.environ.get("VELMORA_BINARY", "velmora-browser")],
                        env=self.program_env(), stdout=subprocess.DEVNULL,
                        stderr=subprocess.PIPE, start_new_session=True)
                    self.addCleanup(kill_group, process)
                    self.assertTrue(wait_until(
                        lambda: process.poll() is not None or quit_signals_taken(process.pid), 20, 0.002))
                    time.sleep(delay)
                    process.send_signal(signal_number)
                    _, stderr = process.communicate(timeout=20)
                    self.assertEqual(process.returncode, 0, stderr)

    def test_no_display_exits_with_101(self):
        result = self.run_program(env=self.program_env(DISPLAY=None, WAYLAND_DISPLAY=None))
        self.assertEqual(result.returncode, 101)
        self.assertIn(b"error while running the application", result.stderr)

    def test_unresolvable_config_folder_exits_with_101(self):
        for home in (None, "", "relative/home"):
            with self.subTest(home=home):
                result = self.run_program(env=self.program_env(XDG_CONFIG_HOME=None, HOME=home))
                self.assertEqual(result.returncode, 101)
                self.assertIn(b"Failed to resolve app data dir", result.stderr)

    def test_first_argument_that_is_not_utf8_exits_with_101(self):
        result = self.run_program(args=[b"velmora-browser://\xff"])
        self.assertEqual(result.returncode, 101)
        self.assertTrue(result.stderr)
        self.assertFalse(os.path.exists(self.folders.store))

    def test_data_folder_that_cannot_be_made_exits_with_101(self):
        with open(os.path.join(self.folders.root, "blocker"), "w") as f:
            f.write("a file where a folder should be")
        result = self.run_program(env=self.program_env(
            XDG_DATA_HOME=os.path.join(self.folders.root, "blocker")))
        self.assertEqual(result.returncode, 101)
        self.assertIn(b"error while running the application", result.stderr)

    def test_an_unusable_cache_folder_leaves_the_program_running(self):
        blocker = os.path.join(self.folders.root, "blocker")
        with open(blocker, "w") as f:
            f.write("a file where a folder should be")
        session = self.start_session(extra_env={"XDG_CACHE_HOME": blocker})
        self.assertTrue(session.wait_for_start_page())
        self.assertTrue(invoke(session, "get_profiles")["ok"])
        session.command("DELETE", "/window")
        self.assertEqual(session.program_status(), 0)
        lines = [line for line in session.program_stderr().splitlines() if "cache folder" in line]
        self.assertEqual(len(lines), 1, session.program_stderr())
        self.assertIn(blocker, lines[0])

    def test_the_webview_data_folder_is_made_under_the_identifier(self):
        process = self.start_directly()
        self.assertTrue(os.path.isdir(os.path.join(self.folders.data, IDENTIFIER)))
        self.assertTrue(os.path.isdir(os.path.join(self.folders.cache, IDENTIFIER)))
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(20), 0)

    def test_no_inspector_listens_outside_automation(self):
        port = free_port()
        process = self.start_directly(WEBKIT_INSPECTOR_SERVER="127.0.0.1:%d" % port)
        with self.assertRaises(OSError):
            socket.create_connection(("127.0.0.1", port), timeout=2).close()
        process.send_signal(signal.SIGTERM)
        self.assertEqual(process.wait(20), 0)


if __name__ == "__main__":
    unittest.main()
