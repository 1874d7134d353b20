"""One program per profile folder, however the folder or the environment is
set up: read-only, with files planted in it or deleted from it, reached
with another runtime folder, with none, or by a long path. In every case
exactly one program runs with one window, and a later start's launch URL
reaches its page."""

import os
import shutil
import stat
import subprocess
import unittest

from harness import BINARY, IDENTIFIER, Folders, Session, wait_until
from test_instance import LISTEN_SCRIPT, InstanceTest

URL = "velmora-browser://oauth/callback?code=places"
FOREIGN_UID = 65534  # nobody


def can_unshare_mounts():
    try:
        return os.geteuid() == 0 and subprocess.run(
            ["unshare", "-m", "true"], capture_output=True, timeout=10).returncode == 0
    except (OSError, subprocess.TimeoutExpired):
        return False


class Case:
    """One way of setting the folder up. `prepare` runs before the first
    start and gives the first start's extra environment; `meanwhile` runs
    once it shows its page; `later` gives the later start's command line
    and environment changes."""

    def __init__(self, name, prepare=None, meanwhile=None, later=None, may_refuse=False,
                 needs_mounts=False):
        self.name = name
        self.prepare = prepare or (lambda folders: {})
        self.meanwhile = meanwhile or (lambda folders: None)
        self.later = later or (lambda folders, pid: ([BINARY, URL], {}))
        self.may_refuse = may_refuse
        self.needs_mounts = needs_mounts


def lock_file(folders):
    return os.path.join(folders.store, "instance.lock")


def plant_link(folders):
    os.makedirs(folders.store)
    target = os.path.join(folders.root, "target")
    with open(target, "w") as f:
        f.write("untouched")
    os.symlink(target, lock_file(folders))
    return {}


def plant_foreign_file(folders):
    os.makedirs(folders.store)
    with open(lock_file(folders), "w"):
        pass
    os.chmod(lock_file(folders), 0o600)
    os.chown(lock_file(folders), FOREIGN_UID, FOREIGN_UID)
    return {}


def read_only_store(folders):
    """The first start runs in a mount namespace of its own in which the
    store folder is a read-only bind mount; the later start joins it."""
    os.makedirs(folders.store)
    wrapper = os.path.join(folders.root, "read-only.sh")
    with open(wrapper, "w") as f:
        f.write('#!/bin/sh\nexec unshare -m sh -c \'mount --bind "$0" "$0" && '
                'mount -o remount,bind,ro "$0" "$0" && exec "$1" "$@"\' "%s" "%s" "$@"\n'
                % (folders.store, os.path.abspath(BINARY)))
    os.chmod(wrapper, 0o755)
    return {"VELMORA_BINARY": wrapper}


def shared_runtime_with_foreign_files(folders):
    """A runtime folder that every user may write, where another user has
    made files with the program's names first."""
    os.chmod(folders.root, 0o1777)
    for name in ("%s-%d" % (IDENTIFIER, os.geteuid()), IDENTIFIER + "-", "instance.socket"):
        path = os.path.join(folders.root, name)
        os.mkdir(path, 0o755)
        os.chown(path, FOREIGN_UID, FOREIGN_UID)
    return {}


def as_unprivileged_user():
    """The command that runs the program as FOREIGN_UID when this is root."""
    if os.geteuid() != 0:
        return []
    return ["setpriv", "--reuid=%d" % FOREIGN_UID, "--regid=%d" % FOREIGN_UID, "--clear-groups"]


def unreadable_store(folders):
    """A store folder that its user may write and enter but not read (mode
    0300). As root the bits would not count, so both starts run as another
    user, who owns every folder of the run."""
    os.makedirs(folders.store)
    if os.geteuid() == 0:
        for directory, names, files in os.walk(folders.root):
            for name in [directory] + [os.path.join(directory, n) for n in names + files]:
                os.lchown(name, FOREIGN_UID, FOREIGN_UID)
    os.chmod(folders.store, 0o300)
    if os.geteuid() != 0:
        return {}
    wrapper = os.path.join(folders.root, "unprivileged.sh")
    with open(wrapper, "w") as f:
        f.write('#!/bin/sh\nexec %s "%s" "$@"\n'
                % (" ".join(as_unprivileged_user()), os.path.abspath(BINARY)))
    os.chmod(wrapper, 0o755)
    return {"VELMORA_BINARY": wrapper}


def long_config(folders):
    """No runtime folder at all, and a profile folder path of 200 bytes."""
    config = os.path.join(folders.root, "c")
    config += "x" * (200 - len(config) - 1 - len(IDENTIFIER))
    folders.config = config
    assert len(folders.store) == 200
    return {"XDG_CONFIG_HOME": config, "XDG_RUNTIME_DIR": ""}


def later_with_runtime(runtime):
    def later(folders, pid):
        if runtime is not None:
            os.makedirs(runtime(folders), mode=0o700, exist_ok=True)
        return [BINARY, URL], {"XDG_RUNTIME_DIR": runtime(folders) if runtime else ""}
    return later


CASES = [
    Case("a read-only store folder", prepare=read_only_store, needs_mounts=True,
         later=lambda folders, pid: (["nsenter", "-t", str(pid), "-m", "--", BINARY, URL], {})),
    Case("a link planted at the old lock's place", prepare=plant_link),
    Case("another user's lock file of mode 0600", prepare=plant_foreign_file),
    Case("the old lock file deleted while the program runs", prepare=plant_foreign_file,
         meanwhile=lambda folders: os.unlink(lock_file(folders))),
    Case("the published link deleted while the program runs", may_refuse=True,
         meanwhile=lambda folders: os.unlink(os.path.join(folders.store, "instance.socket"))),
    Case("a later start with another runtime folder",
         later=later_with_runtime(lambda folders: os.path.join(folders.root, "other-run"))),
    Case("a later start without a runtime folder", later=later_with_runtime(None)),
    Case("a shared runtime folder with another user's files",
         prepare=shared_runtime_with_foreign_files),
    Case("a store folder that can be written but not read (0300)", prepare=unreadable_store,
         later=lambda folders, pid: ([*as_unprivileged_user(), BINARY, URL], {})),
    Case("a profile folder path of 200 bytes", prepare=long_config,
         later=lambda folders, pid: ([BINARY, URL],
                                     {"XDG_CONFIG_HOME": folders.config, "XDG_RUNTIME_DIR": ""})),
]


class ProfileFolderPlacesTest(InstanceTest):
    def test_one_program_runs_on_the_folder_and_takes_the_launch_url(self):
        for case in CASES:
            with self.subTest(case.name):
                if case.needs_mounts and not can_unshare_mounts():
                    self.skipTest("needs root and mount namespaces")
                if os.geteuid() != 0 and case.prepare in (plant_foreign_file,
                                                          shared_runtime_with_foreign_files):
                    self.skipTest("needs root to make another user's files")
                self.run_case(case)

    def run_case(self, case):
        folders = Folders()
        self.addCleanup(folders.close)
        self.folders = folders
        session = Session(self.xvfb.display, folders, extra_env=case.prepare(folders))
        try:
            self.assertTrue(session.wait_for_start_page())
            session.execute(LISTEN_SCRIPT)
            pid = session.program_pid()
            self.assertTrue(wait_until(lambda: self.window_pids() == [pid], 20),
                            self.window_pids())
            case.meanwhile(folders)

            command, changes = case.later(folders, pid)
            env = self.program_env()
            env.update(changes)
            result = subprocess.run(command, env=env, capture_output=True, timeout=30)
            if case.may_refuse and result.returncode == 101:
                lines = result.stderr.decode().splitlines()
                self.assertEqual(len(lines), 1, lines)
                self.assertIn("another program holds the profile folder", lines[0])
            else:
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(wait_until(lambda: session.execute(
                    "return window.__heard.length ? window.__heard : null"), 10), [URL])
            self.assertEqual(self.window_pids(), [pid])
            self.assertIsNone(session.program_status(timeout=0))

            # What was planted stays as it was.
            if case.prepare is plant_link:
                self.assertTrue(os.path.islink(lock_file(folders)))
                with open(os.path.join(folders.root, "target")) as f:
                    self.assertEqual(f.read(), "untouched")
            if case.prepare is plant_foreign_file and os.path.exists(lock_file(folders)):
                self.assertEqual(os.stat(lock_file(folders)).st_uid, FOREIGN_UID)
            if case.prepare is unreadable_store:
                # The claim is the lock file, which the later start found held.
                os.chmod(folders.store, 0o700)
                self.assertTrue(os.path.isfile(lock_file(folders)))
            if case.prepare is read_only_store:
                # The holder could not write there, so it published elsewhere.
                self.assertFalse(os.path.lexists(os.path.join(folders.store, "instance.socket")))
        finally:
            session.close()


if __name__ == "__main__":
    unittest.main()
