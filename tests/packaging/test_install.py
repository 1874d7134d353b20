"""The installed tree: `cmake --install --strip` into a fresh prefix gives
the program, its desktop entry, its metainfo and its icons, all named after
the identifier, and AppStream's tree validator accepts them together (the
metainfo's launchable, the desktop entry and the icon that it names)."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

BUILD = os.environ["VELMORA_BUILD_DIR"]
with open(os.environ["VELMORA_IDENTITY"]) as identity_file:
    IDENTIFIER = json.load(identity_file)["identifier"]


class InstallTest(unittest.TestCase):
    def setUp(self):
        self.prefix = tempfile.mkdtemp(prefix="velmora-install-")
        self.addCleanup(shutil.rmtree, self.prefix, ignore_errors=True)

    def test_the_stripped_install_holds_every_file_and_validates_as_a_tree(self):
        subprocess.run(["cmake", "--install", BUILD, "--strip", "--prefix", self.prefix],
                       check=True, capture_output=True, timeout=120)
        installed = sorted(os.path.relpath(os.path.join(d, f), self.prefix)
                           for d, _, files in os.walk(self.prefix) for f in files)
        icon = "share/icons/hicolor/%s/apps/" + IDENTIFIER + ".png"
        self.assertEqual(installed, sorted([
            "bin/velmora-browser",
            "share/applications/%s.desktop" % IDENTIFIER,
            "share/metainfo/%s.metainfo.xml" % IDENTIFIER,
            icon % "32x32", icon % "128x128", icon % "128x128@2", icon % "256x256"]))
        self.assertTrue(os.access(os.path.join(self.prefix, "bin", "velmora-browser"), os.X_OK))
        result = subprocess.run(["appstreamcli", "validate-tree", "--no-net", self.prefix],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
