"""Runs the real program for the end-to-end tests.

Each test gets its own Xvfb (chosen race-free through -displayfd), its own
temporary XDG folders and, when it drives the page, its own WebKitWebDriver
on a free port. The driver is spoken to over raw WebDriver HTTP, and every
wait has a limit: a session request to a program that never starts
automation would otherwise hang for ever.
"""

import json
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest
import urllib.error
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
BINARY = os.environ.get("VELMORA_BINARY", os.path.join(HERE, "..", "..", "build", "host", "velmora-browser"))
DRIVER = os.environ.get("VELMORA_WEBDRIVER", "/usr/bin/WebKitWebDriver")
# The identity the program was built with, as the build wrote it down.
IDENTITY_FILE = os.environ.get("VELMORA_IDENTITY",
                               os.path.join(os.path.dirname(BINARY), "generated", "identity.json"))
with open(IDENTITY_FILE) as _identity_file:
    _IDENTITY = json.load(_identity_file)
IDENTIFIER = _IDENTITY["identifier"]
ORIGIN = "velmora://app.localhost"
START_URL = ORIGIN + "/"
TITLE = _IDENTITY["product_name"]

HTTP_TIMEOUT = 30  # seconds for one WebDriver request
START_TIMEOUT = 45  # seconds for a session to start


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_until(predicate, timeout, interval=0.05):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    return predicate()


def kill_group(process, timeout=10):
    """Ends a process started in its own session, with everything it started."""
    if process.poll() is not None:
        return
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except ProcessLookupError:
        return
    try:
        process.wait(timeout)
    except subprocess.TimeoutExpired:
        try:
            os.killpg(process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        process.wait(timeout)


def quit_signals_taken(pid):
    """Whether the process blocks or catches SIGTERM, as the program's main
    does from its first line on."""
    bit = 1 << (signal.SIGTERM - 1)
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith(("SigBlk:", "SigCgt:")) and int(line.split()[1], 16) & bit:
                    return True
    except OSError:
        pass
    return False


def _start_time(pid):
    """The process's start time in clock ticks, which tells it from a later
    process that reuses its id; None once it is gone or a zombie."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except OSError:
        return None
    return None if fields[0] in ("Z", "X") else fields[19]


def child_processes(pid):
    """The processes that `pid` has started and that run now, as
    (id, start time) pairs: for the program, WebKit's helpers."""
    children = []
    try:
        tasks = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return children
    for task in tasks:
        try:
            with open("/proc/%d/task/%s/children" % (pid, task)) as f:
                children += [int(child) for child in f.read().split()]
        except OSError:
            pass
    return [(child, _start_time(child)) for child in children if _start_time(child)]


def still_running(processes):
    """Those of the (id, start time) pairs whose process still runs."""
    return [(pid, start) for pid, start in processes if _start_time(pid) == start]


class Xvfb:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        os.set_blocking(read_end, False)
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            try:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
            except BlockingIOError:
                time.sleep(0.02)
        os.close(read_end)
        if not number.strip():
            kill_group(self.process)
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def close(self):
        kill_group(self.process)


class Folders:
    """Fresh XDG folders for one run, removed afterwards."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="velmora-e2e-")
        self.home = os.path.join(self.root, "home")
        self.config = os.path.join(self.root, "config")
        self.data = os.path.join(self.root, "data")
        self.cache = os.path.join(self.root, "cache")
        os.makedirs(self.home)

    @property
    def store(self):
        return os.path.join(self.config, IDENTIFIER)

    def env(self):
        return {"HOME": self.home, "XDG_CONFIG_HOME": self.config,
                "XDG_DATA_HOME": self.data, "XDG_CACHE_HOME": self.cache,
                "XDG_RUNTIME_DIR": self.root}

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def base_env(display, folders):
    env = {k: v for k, v in os.environ.items()
           if k not in ("WAYLAND_DISPLAY", "VELMORA_AUTOMATION", "WEBKIT_INSPECTOR_SERVER")}
    env.update(folders.env())
    env["DISPLAY"] = display
    # Software rendering keeps Xvfb runs alike on every machine.
    env["LIBGL_ALWAYS_SOFTWARE"] = "1"
    env["WEBKIT_DISABLE_COMPOSITING_MODE"] = "1"
    return env


class WebDriverError(Exception):
    pass


class Session:
    """One WebDriver session with the program, started through launch.sh."""

    def __init__(self, display, folders, args=(), extra_env=None):
        self.folders = folders
        # Files of this session's own: an earlier session's recorder in the
        # same folders may still write its status after this one starts.
        files = tempfile.mkdtemp(prefix="session-", dir=folders.root)
        self.stderr_path = os.path.join(files, "program.stderr")
        self.status_path = os.path.join(files, "program.status")
        self.pid_path = os.path.join(files, "program.pid")
        open(self.stderr_path, "w").close()
        env = base_env(display, folders)
        env.update({"VELMORA_AUTOMATION": "1", "VELMORA_BINARY": os.path.abspath(BINARY),
                    "VELMORA_E2E_STDERR": self.stderr_path, "VELMORA_E2E_STATUS": self.status_path,
                    "VELMORA_E2E_PID": self.pid_path})
        env.update(extra_env or {})
        self.port = free_port()
        self.base = "http://127.0.0.1:%d" % self.port
        self.driver_log = open(os.path.join(files, "driver.log"), "w")
        self.driver = subprocess.Popen([DRIVER, "--port=%d" % self.port, "--host=127.0.0.1"],
                                       env=env, stdout=self.driver_log, stderr=subprocess.STDOUT,
                                       start_new_session=True)
        self.session_id = None
        try:
            if not wait_until(self._ready, 20):
                raise WebDriverError("WebKitWebDriver did not start")
            capabilities = {"capabilities": {"alwaysMatch": {"webkitgtk:browserOptions": {
                "binary": os.path.join(HERE, "launch.sh"), "args": list(args)}}}}
            value = self._request("POST", "/session", capabilities, timeout=START_TIMEOUT)
            self.session_id = value["sessionId"]
        except BaseException:
            self.close()
            raise

    def _ready(self):
        try:
            with urllib.request.urlopen(self.base + "/status", timeout=2) as response:
                return json.load(response)["value"].get("ready", False)
        except (OSError, ValueError, KeyError):
            return False

    def _request(self, method, path, body=None, timeout=HTTP_TIMEOUT):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.load(response).get("value")
        except urllib.error.HTTPError as error:
            raise WebDriverError("%s %s: %s" % (method, path, error.read().decode(errors="replace")))
        except (socket.timeout, TimeoutError) as error:
            raise WebDriverError("%s %s timed out" % (method, path)) from error

    def command(self, method, path, body=None, timeout=HTTP_TIMEOUT):
        return self._request(method, "/session/%s%s" % (self.session_id, path), body, timeout)

    # Page helpers.
    def execute(self, script, *args):
        return self.command("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args, timeout=20):
        self.command("POST", "/timeouts", {"script": int(timeout * 1000)})
        return self.command("POST", "/execute/async", {"script": script, "args": list(args)},
                            timeout=timeout + HTTP_TIMEOUT)

    def navigate(self, url):
        self.command("POST", "/url", {"url": url})

    def url(self):
        return self.command("GET", "/url")

    def title(self):
        return self.command("GET", "/title")

    def wait_for_start_page(self, timeout=20):
        return wait_until(lambda: self.execute("return document.readyState") == "complete"
                          and self.url() == START_URL, timeout)

    # The program behind the driver.
    def program_pid(self):
        try:
            with open(self.pid_path) as f:
                return int(f.read().strip())
        except (OSError, ValueError):
            return None

    def program_status(self, timeout=15):
        def read():
            try:
                with open(self.status_path) as f:
                    text = f.read().strip()
                    return text if text else None
            except OSError:
                return None
        text = wait_until(read, timeout)
        return None if text is None else int(text)

    def program_stderr(self):
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def close(self):
        if self.session_id is not None:
            try:
                self._request("DELETE", "/session/" + self.session_id, timeout=15)
            except (WebDriverError, OSError):
                pass
            self.session_id = None
        kill_group(self.driver)
        pid = self.program_pid()
        if pid is not None:
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.driver_log.close()


class ProgramTest(unittest.TestCase):
    """A test with its own display and folders."""

    def setUp(self):
        self.xvfb = Xvfb()
        self.addCleanup(self.xvfb.close)
        self.folders = Folders()
        self.addCleanup(self.folders.close)

    def start_session(self, args=(), extra_env=None):
        session = Session(self.xvfb.display, self.folders, args, extra_env)
        self.addCleanup(session.close)
        return session

    def run_program(self, args=(), env=None, timeout=30):
        """Runs the program directly (no driver) to its end."""
        return subprocess.run([BINARY, *args], env=env, capture_output=True, timeout=timeout)

    def program_env(self, **changes):
        env = base_env(self.xvfb.display, self.folders)
        for key, value in changes.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        return env


# A host command call through __HOST_IPC__, as the page's bridge makes it: two
# one-shot answer functions, then the call. Resolves with {ok, value}.
INVOKE_SCRIPT = """
const [cmd, args, done] = arguments;
const ok = Math.floor(Math.random() * 2147483647) * 2, err = ok + 1;
const finish = (result) => { delete window['_' + ok]; delete window['_' + err]; done(result); };
window['_' + ok] = (value) => finish({ok: true, value});
window['_' + err] = (value) => finish({ok: false, value});
window.__HOST_IPC__(Object.assign({cmd, callback: ok, error: err}, args));
"""


def invoke(session, cmd, args=None):
    return session.execute_async(INVOKE_SCRIPT, cmd, args or {})
