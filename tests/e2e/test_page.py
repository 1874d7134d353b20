"""The page from the private origin: title, assets, fallbacks, storage."""

import base64
import os
import unittest

from harness import IDENTIFIER, ORIGIN, START_URL, TITLE, ProgramTest

DIST = os.environ.get("VELMORA_DIST", os.path.join(os.path.dirname(__file__), "..", "..", "dist"))

FETCH_SCRIPT = """
const [path, done] = arguments;
fetch(path).then(async (response) => {
  const bytes = new Uint8Array(await response.arrayBuffer());
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  done({status: response.status, type: response.headers.get('Content-Type'),
        allow: response.headers.get('Access-Control-Allow-Origin'), body: btoa(binary)});
}, (error) => done({error: String(error)}));
"""

EXPECTED_TYPES = {".html": "text/html", ".js": "text/javascript", ".css": "text/css",
                  ".png": "image/png"}


def dist_files():
    for directory, _, names in os.walk(DIST):
        for name in sorted(names):
            full = os.path.join(directory, name)
            yield "/" + os.path.relpath(full, DIST).replace(os.sep, "/"), full


class PageTest(ProgramTest):
    def test_start_page_loads_from_the_private_origin(self):
        session = self.start_session()
        self.assertTrue(session.wait_for_start_page(), session.url())
        self.assertEqual(session.title(), TITLE)
        self.assertEqual(session.execute("return location.origin"), ORIGIN)
        # The private origin is a secure context, so the web crypto works.
        self.assertTrue(session.execute("return isSecureContext && !!crypto.subtle"))
        # Document scripts hold the channel in the top-level document.
        self.assertEqual(session.execute("return typeof __HOST_IPC__"), "function")

    def test_every_asset_is_served_with_its_bytes_and_type(self):
        session = self.start_session()
        self.assertTrue(session.wait_for_start_page())
        files = list(dist_files())
        self.assertTrue(any(path == "/index.html" for path, _ in files), DIST)
        for path, full in files:
            with self.subTest(path=path):
                answer = session.execute_async(FETCH_SCRIPT, path)
                self.assertEqual(answer.get("status"), 200, answer)
                with open(full, "rb") as f:
                    self.assertEqual(base64.b64decode(answer["body"]), f.read())
                self.assertEqual(answer["type"], EXPECTED_TYPES[os.path.splitext(path)[1]])
                self.assertEqual(answer["allow"], ORIGIN)

    def test_unknown_paths_fall_back_to_the_start_page(self):
        session = self.start_session()
        self.assertTrue(session.wait_for_start_page())
        with open(os.path.join(DIST, "index.html"), "rb") as f:
            start_page = f.read()
        for path, line in (("/no/such/page", "no/such/page"), ("/index", "index"),
                           ("/INDEX.HTML", "INDEX.HTML")):
            with self.subTest(path=path):
                answer = session.execute_async(FETCH_SCRIPT, path)
                self.assertEqual(answer["status"], 200)
                self.assertEqual(base64.b64decode(answer["body"]), start_page)
                self.assertEqual(answer["type"], "text/html")
                self.assertIn("Asset `%s` not found; fallback to %s.html" % (line, line),
                              session.program_stderr())

    def test_local_storage_persists_across_runs(self):
        first = self.start_session()
        self.assertTrue(first.wait_for_start_page())
        first.execute("localStorage.setItem('velmora_e2e', 'kept')")
        first.close()
        second = self.start_session()
        self.assertTrue(second.wait_for_start_page())
        self.assertEqual(second.execute("return localStorage.getItem('velmora_e2e')"), "kept")
        self.assertTrue(os.path.isdir(os.path.join(self.folders.data, IDENTIFIER)))


if __name__ == "__main__":
    unittest.main()
