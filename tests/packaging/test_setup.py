"""The set-up script's Node.js check, against fake node, npm and apt
commands: it must refuse a Node.js that cannot build the page before it
installs anything, and say what to do. Nothing here installs anything or
touches the network."""

import os
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SETUP = os.path.join(ROOT, "scripts", "setup.sh")
RUN = os.path.join(ROOT, "scripts", "run.sh")
CHECK_NODE = os.path.join(ROOT, "scripts", "check_node.sh")
NODE_COMMANDS = ("node", "nodejs", "npm", "npx", "corepack")


class FakeCommands:
    """A directory of stand-ins that log their calls and fail (apt-get
    update and apt-cache aside), plus a node that reports a given version."""

    def __init__(self, node_version=None, offered_nodejs="(none)"):
        self.dir = tempfile.mkdtemp(prefix="velmora-setup-")
        self.log = os.path.join(self.dir, "calls.log")
        open(self.log, "w").close()
        bin_dir = os.path.join(self.dir, "bin")
        os.makedirs(bin_dir)
        for name in ("sudo", "npm", "npx"):
            self._script(bin_dir, name, 'echo "%s $*" >>"%s"\nexit 1\n' % (name, self.log))
        # Refreshing the package lists is harmless; installing is not.
        self._script(bin_dir, "apt-get", 'echo "apt-get $*" >>"%s"\n[ "$1" = update ]\n' % self.log)
        self._script(bin_dir, "apt-cache",
                     'echo "apt-cache $*" >>"%s"\necho "nodejs:"\necho "  Candidate: %s"\n'
                     % (self.log, offered_nodejs))
        if node_version is not None:
            self._script(bin_dir, "node", 'echo "%s"\n' % node_version)
        self.path = bin_dir

    @staticmethod
    def _script(bin_dir, name, body):
        path = os.path.join(bin_dir, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + body)
        os.chmod(path, 0o755)

    def without_real_node(self):
        """A PATH with the system's commands but no Node.js at all."""
        farm = os.path.join(self.dir, "system")
        os.makedirs(farm)
        for name in os.listdir("/usr/bin"):
            if name not in NODE_COMMANDS and not os.path.exists(os.path.join(self.path, name)):
                os.symlink(os.path.join("/usr/bin", name), os.path.join(farm, name))
        return self.path + os.pathsep + farm

    def calls(self):
        with open(self.log) as f:
            return f.read().splitlines()

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def run(command, path):
    env = {k: v for k, v in os.environ.items() if k != "PATH"}
    env["PATH"] = path
    return subprocess.run(["/bin/bash", *command], env=env, capture_output=True, text=True,
                          timeout=60, stdin=subprocess.DEVNULL)


class SetupRefusesOldNodeTest(unittest.TestCase):
    def fake(self, **kwargs):
        fake = FakeCommands(**kwargs)
        self.addCleanup(fake.close)
        return fake

    def test_a_node_that_reports_18_stops_the_set_up_before_anything_is_installed(self):
        fake = self.fake(node_version="v18.20.4")
        result = run([SETUP], fake.path + os.pathsep + os.environ["PATH"])
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("Node.js v18.20.4 (%s/node) is too old" % fake.path, result.stderr)
        self.assertIn("20.19.0 or a later 20.x", result.stderr)
        self.assertIn("nodejs.org", result.stderr)
        self.assertEqual(fake.calls(), [])

    def test_the_message_names_the_script_that_was_run(self):
        fake = self.fake(node_version="v18.20.4")
        for script, name in ((SETUP, "scripts/setup.sh"), (RUN, "scripts/run.sh")):
            with self.subTest(name):
                result = run([script], fake.path + os.pathsep + os.environ["PATH"])
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn("run %s again." % name, result.stderr)

    def test_without_node_and_with_only_debians_18_offered_nothing_is_installed(self):
        fake = self.fake(offered_nodejs="18.19.0+dfsg-6~deb12u2")
        result = run([SETUP], fake.without_real_node())
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("offer nodejs 18.19.0+dfsg-6~deb12u2, which cannot build the page",
                      result.stderr)
        self.assertIn("Node.js is not installed", result.stderr)
        self.assertFalse([c for c in fake.calls() if " install" in c], fake.calls())


class NodeVersionRangeTest(unittest.TestCase):
    def test_versions_against_the_range_in_package_json(self):
        # The page's tools accept 20.19+, 22.13+ and 24+ (odd and early 22
        # releases lack what they use).
        cases = [("v18.20.4", False), ("18.19.0+dfsg-6~deb12u2", False), ("v20.18.3", False),
                 ("v20.19.0", True), ("v20.20.2", True), ("1:20.19.1-1", True),
                 ("v21.7.3", False), ("v22.12.0", False), ("v22.13.0", True), ("v23.11.1", False),
                 ("v24.0.0", True), ("v25.2.1", True), ("v100.0.0", True),
                 ("garbage", False), ("", False)]
        for version, accepted in cases:
            with self.subTest(version=version):
                result = run([CHECK_NODE, "--accepts", version], os.environ["PATH"])
                self.assertEqual(result.returncode == 0, accepted, result.stderr)

    def test_a_supported_node_passes_silently_and_an_unsupported_one_is_named(self):
        for version, status, text in [("v20.19.0", 0, ""), ("v21.7.3", 1, "is not supported"),
                                      ("", 1, "does not tell its version")]:
            with self.subTest(version=version):
                fake = FakeCommands(node_version=version)
                self.addCleanup(fake.close)
                result = run([CHECK_NODE], fake.path + os.pathsep + os.environ["PATH"])
                self.assertEqual(result.returncode, status)
                self.assertIn(text, result.stderr)
                self.assertEqual(result.stderr == "", status == 0)


if __name__ == "__main__":
    unittest.main()
