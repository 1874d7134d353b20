"""The eight host commands through __HOST_IPC__, with the files on disk checked
after each change, and the messages the channel must leave unanswered."""

import http.server
import json
import os
import shlex
import signal
import subprocess
import threading
import unittest

from harness import BINARY, START_URL, ProgramTest, invoke

# Posts a message straight to the handler (no key added) from the top-level
# document or from its first frame, and reports whether either answer
# function was called within the wait.
POST_SCRIPT = """
const [message, fromFrame, done] = arguments;
const ok = 1000001, err = 1000002;
let answered = false;
window['_' + ok] = () => { answered = true; };
window['_' + err] = () => { answered = true; };
const target = fromFrame ? document.querySelector('iframe').contentWindow : window;
target.webkit.messageHandlers.ipc.postMessage(JSON.stringify(
    Object.assign({cmd: 'get_profiles', callback: ok, error: err}, message)));
setTimeout(() => done(answered), 1500);
"""


class CommandTest(ProgramTest):
    def setUp(self):
        super().setUp()
        self.session = self.start_session()
        self.assertTrue(self.session.wait_for_start_page())

    def read_store(self):
        with open(os.path.join(self.folders.store, "profiles.json"), encoding="utf-8") as f:
            profiles = json.load(f)
        active = None  # written only by a switch or a deletion
        if os.path.exists(os.path.join(self.folders.store, "active_profile")):
            with open(os.path.join(self.folders.store, "active_profile"), encoding="utf-8") as f:
                active = f.read()
        return profiles, active

    def call(self, cmd, args=None):
        answer = invoke(self.session, cmd, args)
        self.assertTrue(answer["ok"], answer)
        return answer["value"]

    def test_the_eight_commands_change_the_files_on_disk(self):
        profiles = self.call("get_profiles")
        self.assertEqual([p["id"] for p in profiles], ["default"])

        created = self.call("create_profile", {"name": "Work"})
        self.assertTrue(created["id"].startswith("profile_"))
        on_disk, _ = self.read_store()
        self.assertEqual([p["name"] for p in on_disk], [profiles[0]["name"], "Work"])
        self.assertTrue(os.path.isdir(created["data_path"]))

        self.call("switch_profile", {"id": created["id"]})
        on_disk, active = self.read_store()
        self.assertEqual(active, created["id"])
        self.assertEqual(self.call("get_active_profile")["id"], created["id"])

        renamed = self.call("rename_profile", {"id": created["id"], "name": "Job"})
        self.assertEqual(renamed["name"], "Job")
        on_disk, _ = self.read_store()
        self.assertEqual(on_disk[1]["name"], "Job")

        path = self.call("get_profile_data_path", {"id": created["id"]})
        self.assertEqual(path, os.path.join(self.folders.store, "profiles", created["id"]))

        guest = self.call("open_guest_profile")
        self.assertTrue(guest["is_guest"])
        on_disk, _ = self.read_store()
        self.assertEqual([p["id"] for p in on_disk if p["is_guest"]], [guest["id"]])

        self.assertIsNone(self.call("delete_profile", {"id": created["id"]}))
        on_disk, _ = self.read_store()
        self.assertNotIn(created["id"], [p["id"] for p in on_disk])
        self.assertFalse(os.path.exists(created["data_path"]))

    def test_failures_reach_the_error_function(self):
        self.assertEqual(invoke(self.session, "no_such_command"),
                         {"ok": False, "value": "command no_such_command not found"})
        answer = invoke(self.session, "switch_profile")
        self.assertFalse(answer["ok"])
        self.assertIn("command switch_profile missing required key id", answer["value"])

    def test_messages_without_the_key_or_with_a_wrong_key_get_no_answer(self):
        self.assertFalse(self.session.execute_async(POST_SCRIPT, {}, False))
        self.assertFalse(self.session.execute_async(
            POST_SCRIPT, {"__HOST_INVOKE_KEY__": "00000000000000000000"}, False))
        # The page itself is unharmed: a proper call is still answered.
        self.assertTrue(invoke(self.session, "get_profiles")["ok"])
        self.assertFalse(os.path.exists(os.path.join(self.folders.store, "profiles.json")))

    def test_frames_hold_no_channel_and_get_no_answer(self):
        for source in ("srcdoc='<p>frame</p>'", "src='" + START_URL + "'"):
            with self.subTest(frame=source):
                self.session.execute_async(
                    "const [source, done] = arguments;"
                    "document.querySelectorAll('iframe').forEach((f) => f.remove());"
                    "document.body.insertAdjacentHTML('beforeend', '<iframe ' + source + '></iframe>');"
                    "document.querySelector('iframe').onload = () => done(true);", source)
                frame_has_channel = self.session.execute(
                    "const w = document.querySelector('iframe').contentWindow;"
                    "return typeof w.__HOST_IPC__ !== 'undefined' || typeof w.__HOST_INVOKE__ !== 'undefined'")
                self.assertFalse(frame_has_channel)
                self.assertFalse(self.session.execute_async(POST_SCRIPT, {}, True))


class UnwritableStoreTest(ProgramTest):
    def test_a_change_that_cannot_be_saved_fails_and_is_not_shown(self):
        # A plain file where the configuration folder should be: no file of
        # the store can be written, whoever runs the program.
        blocker = os.path.join(self.folders.root, "config-file")
        with open(blocker, "w") as f:
            f.write("not a folder")
        session = self.start_session(extra_env={"XDG_CONFIG_HOME": blocker})
        self.assertTrue(session.wait_for_start_page())

        self.assertEqual(invoke(session, "create_profile", {"name": "Work"}),
                         {"ok": False,
                          "value": "Cannot write profiles.json: Not a directory (os error 20)"})
        profiles = invoke(session, "get_profiles")
        self.assertTrue(profiles["ok"], profiles)
        self.assertEqual([p["id"] for p in profiles["value"]], ["default"])
        with open(blocker) as f:
            self.assertEqual(f.read(), "not a folder")


class FileSizeLimitTest(ProgramTest):
    def test_a_save_past_the_file_size_limit_fails_and_the_program_runs_on(self):
        session = self.start_session()
        self.assertTrue(session.wait_for_start_page())
        # The limit that `ulimit -f` sets, far below the size of the list
        # that create_profile writes. Past it the kernel sends SIGXFSZ, whose
        # default action would end the program in the middle of the command.
        # It is set on the running program alone: the limit bounds shared
        # memory as well, and WebKit's helpers cannot show a page under it.
        pid = session.program_pid()
        self.assertIsNotNone(pid)
        subprocess.run(["prlimit", "--pid", str(pid), "--fsize=64"], check=True, timeout=10)

        self.assertEqual(invoke(session, "create_profile", {"name": "Work"}),
                         {"ok": False,
                          "value": "Cannot write profiles.json: File too large (os error 27)"})
        profiles = invoke(session, "get_profiles")
        self.assertTrue(profiles["ok"], profiles)
        self.assertEqual([p["id"] for p in profiles["value"]], ["default"])
        # Nothing saved and no temporary file left; the link to the running
        # program stands until it ends, and goes with it.
        self.assertEqual(sorted(os.listdir(self.folders.store)), ["instance.socket", "profiles"])
        self.assertEqual(os.listdir(os.path.join(self.folders.store, "profiles")), ["default"])
        os.kill(pid, signal.SIGTERM)
        self.assertEqual(session.program_status(), 0)
        self.assertEqual(os.listdir(self.folders.store), ["profiles"])


class UnreadableListTest(ProgramTest):
    def test_a_list_that_cannot_be_read_is_never_replaced(self):
        # A profiles.json that the program's user may not read, as one run
        # under sudo leaves it. Root reads every file, so as root the program
        # runs without the capabilities that let it pass file permissions.
        os.makedirs(self.folders.store)
        path = os.path.join(self.folders.store, "profiles.json")
        content = b'[{"id": "work", "name": "Work"}]'
        with open(path, "wb") as f:
            f.write(content)
        os.chmod(path, 0o000)
        extra_env = {}
        if os.geteuid() == 0:
            wrapper = os.path.join(self.folders.root, "without-file-capabilities.sh")
            with open(wrapper, "w") as f:
                f.write("#!/bin/sh\nexec setpriv --inh-caps=-dac_override,-dac_read_search "
                        "--bounding-set=-dac_override,-dac_read_search %s \"$@\"\n"
                        % shlex.quote(os.path.abspath(BINARY)))
            os.chmod(wrapper, 0o755)
            extra_env["VELMORA_BINARY"] = wrapper
        session = self.start_session(extra_env=extra_env)
        self.assertTrue(session.wait_for_start_page())

        self.assertEqual(invoke(session, "create_profile", {"name": "Home"}),
                         {"ok": False,
                          "value": "Cannot write profiles.json: it could not be read at start: "
                                   "Permission denied (os error 13)"})
        # Neither set aside nor replaced: no backup, the same bytes and mode.
        self.assertEqual([name for name in os.listdir(self.folders.store)
                          if name.startswith("profiles.json")], ["profiles.json"])
        self.assertEqual(os.stat(path).st_mode & 0o7777, 0)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), content)


class Page(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = b"<!doctype html><title>other</title><p>another origin</p>"
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


class OtherOriginTest(ProgramTest):
    def test_a_document_of_another_origin_is_refused(self):
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        url = "http://127.0.0.1:%d/page.html" % server.server_address[1]

        session = self.start_session()
        self.assertTrue(session.wait_for_start_page())
        session.navigate(url)
        self.assertEqual(session.url(), url)
        for cmd, args in (("get_profiles", {}), ("create_profile", {"name": "Intruder"})):
            with self.subTest(cmd=cmd):
                answer = invoke(session, cmd, args)
                self.assertFalse(answer["ok"])
                self.assertIn("main", answer["value"])
                self.assertIn(url, answer["value"])
        self.assertFalse(os.path.exists(os.path.join(self.folders.store, "profiles.json")))


if __name__ == "__main__":
    unittest.main()
