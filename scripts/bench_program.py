"""The whole-program benchmark: start-up, command round trip and memory of the
real program, each beside WebKitGTK's own floor measured on the same machine.
It reports figures and never fails on them.

- Start-up: from launching the process to the page's load event (the page's
  own performance.timeOrigin plus loadEventEnd, on the wall clock), median of
  several launches with fresh folders; the floor is MiniBrowser loading the
  same built page from a loopback HTTP server, its load time reported by a
  small script the server adds to the page.
- Round trip: 1,000 sequential get_profiles calls from the page through
  __HOST_IPC__, median and p99; the floor is the bare message-and-evaluate
  path of the same program (an empty message, answered by a console.error
  script that the page intercepts).
- Memory: resident and proportional set size of the program and the WebKit
  processes it started, beside MiniBrowser's, after the page has loaded.
"""

import functools
import http.server
import json
import os
import statistics
import subprocess
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
import harness  # noqa: E402

MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
LAUNCHES = int(os.environ.get("VELMORA_BENCH_LAUNCHES", "7"))
CALLS = 1000

LOAD_TIME_SCRIPT = ("return performance.timeOrigin + "
                    "performance.getEntriesByType('navigation')[0].loadEventEnd")

ROUND_TRIPS = """
const [count, bare, done] = arguments;
const times = [performance.now()];
let i = 0;
const next = () => {
  if (i++ === count) { done(times); return; }
  const finish = () => { times.push(performance.now()); next(); };
  if (bare) {
    console.error = () => { console.error = original; finish(); };
    window.webkit.messageHandlers.ipc.postMessage('');
  } else {
    const ok = 2 * i, err = 2 * i + 1;
    window['_' + ok] = () => { delete window['_' + err]; finish(); };
    window['_' + err] = (e) => done({error: e});
    window.__HOST_IPC__({cmd: 'get_profiles', callback: ok, error: err});
  }
};
const original = console.error;
next();
"""


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    found, stack = [], [pid]
    while stack:
        current = stack.pop()
        found.append(current)
        stack.extend(children.get(current, []))
    return found


def memory_of_tree(pid):
    """Summed RSS and PSS in MiB of pid and its descendants, with their names."""
    rss = pss = 0
    names = []
    for p in descendants(pid):
        try:
            with open("/proc/%d/comm" % p) as f:
                names.append(f.read().strip())
            with open("/proc/%d/smaps_rollup" % p) as f:
                for line in f:
                    if line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Pss:"):
                        pss += int(line.split()[1])
        except OSError:
            pass
    return rss / 1024, pss / 1024, names


def per_call(stamps, group=10):
    """Per-call times from the page's clock, which WebKit coarsens to whole
    milliseconds: each figure is the mean of a window of `group` calls."""
    return [(stamps[i + group] - stamps[i]) / group for i in range(len(stamps) - group)]


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


class BeaconServer:
    """Serves the built page and records the load time that the page reports."""

    def __init__(self, dist):
        self.load_times = []
        outer = self

        class Handler(http.server.SimpleHTTPRequestHandler):
            def do_GET(self):
                if self.path.startswith("/__loaded?"):
                    outer.load_times.append(float(urllib.parse.unquote(self.path.split("?", 1)[1])))
                    self.send_response(204)
                    self.end_headers()
                    return
                if self.path in ("/", "/index.html"):
                    with open(os.path.join(dist, "index.html"), "rb") as f:
                        body = f.read().replace(b"</head>", (
                            b"<script>addEventListener('load', () => setTimeout(() => fetch("
                            b"'/__loaded?' + (performance.timeOrigin + performance.getEntriesByType"
                            b"('navigation')[0].loadEventEnd))))</script></head>"))
                    self.send_response(200)
                    self.send_header("Content-Type", "text/html")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                    return
                super().do_GET()

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Handler, directory=dist))
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def measure_program(display):
    startups, memory = [], None
    trips = bare = None
    for launch in range(LAUNCHES):
        folders = harness.Folders()
        try:
            session = harness.Session.__new__(harness.Session)
            # Start the driver first, so that only the launch is timed.
            started = {}
            original_request = harness.Session._request

            def timed_request(self, method, path, body=None, timeout=harness.HTTP_TIMEOUT):
                if method == "POST" and path == "/session":
                    started["t"] = time.time()
                return original_request(self, method, path, body, timeout)

            harness.Session._request = timed_request
            try:
                session.__init__(display, folders)
            finally:
                harness.Session._request = original_request
            if not session.wait_for_start_page(30):
                raise RuntimeError("the start page did not load")
            startups.append(session.execute(LOAD_TIME_SCRIPT) - started["t"] * 1000)
            if launch == 0:
                time.sleep(2)
                memory = memory_of_tree(session.program_pid())
                trips = session.execute_async(ROUND_TRIPS, CALLS, False, timeout=120)
                bare = session.execute_async(ROUND_TRIPS, CALLS, True, timeout=120)
            session.close()
        finally:
            folders.close()
    return startups, trips, bare, memory


def measure_minibrowser(display, dist):
    startups, memory = [], None
    server = BeaconServer(dist)
    try:
        for launch in range(LAUNCHES):
            folders = harness.Folders()
            env = harness.base_env(display, folders)
            before = len(server.load_times)
            started = time.time()
            process = subprocess.Popen([MINIBROWSER, server.url], env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, start_new_session=True)
            try:
                if not harness.wait_until(lambda: len(server.load_times) > before, 30):
                    raise RuntimeError("MiniBrowser did not load the page")
                startups.append(server.load_times[-1] - started * 1000)
                if launch == 0:
                    time.sleep(2)
                    memory = memory_of_tree(process.pid)
            finally:
                harness.kill_group(process)
                folders.close()
    finally:
        server.close()
    return startups, memory


def main():
    dist = os.environ.get("VELMORA_DIST", os.path.join(harness.HERE, "..", "..", "dist"))
    xvfb = harness.Xvfb()
    try:
        startups, trips, bare, memory = measure_program(xvfb.display)
        floor_startups, floor_memory = measure_minibrowser(xvfb.display, dist)
    finally:
        xvfb.close()

    def ratio(a, b):
        return "%.2f" % (a / b) if b else "n/a"

    print("Whole-program benchmark (%d launches, %d calls; Xvfb, software rendering)" % (LAUNCHES, CALLS))
    s, f = statistics.median(startups), statistics.median(floor_startups)
    print("start-up to load event: velmora-browser median %.0f ms (min %.0f, max %.0f); "
          "MiniBrowser median %.0f ms (min %.0f, max %.0f); ratio %s (goal <= 1.10)"
          % (s, min(startups), max(startups), f, min(floor_startups), max(floor_startups), ratio(s, f)))
    if isinstance(trips, dict) or isinstance(bare, dict):
        print("round trip: failed: %s %s" % (trips, bare))
    else:
        t, b = per_call(trips), per_call(bare)
        tm, tp, tmean = statistics.median(t), percentile(t, 0.99), (trips[-1] - trips[0]) / CALLS
        bm, bp, bmean = statistics.median(b), percentile(b, 0.99), (bare[-1] - bare[0]) / CALLS
        print("command round trip (get_profiles, 10-call windows): median %.3f ms, p99 %.3f ms, "
              "mean %.3f ms; bare message-and-evaluate: median %.3f ms, p99 %.3f ms, mean %.3f ms; "
              "ratio of medians %s (goal <= 1.10)" % (tm, tp, tmean, bm, bp, bmean, ratio(tm, bm)))
    print("memory after load: velmora-browser RSS %.0f MiB, PSS %.0f MiB (%s); "
          "MiniBrowser RSS %.0f MiB, PSS %.0f MiB (%s); PSS ratio %s (goal <= 1.00)"
          % (memory[0], memory[1], ", ".join(memory[2]), floor_memory[0], floor_memory[1],
             ", ".join(floor_memory[2]), ratio(memory[1], floor_memory[1])))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception as error:  # a benchmark reports, it never fails the run
        print("benchmark could not complete: %s" % error)
        sys.exit(0)
