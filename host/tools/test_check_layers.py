"""The layer check against small trees: it passes downward includes and
names the file and line of each one that runs up, sideways or over a fence."""

import pathlib
import tempfile
import unittest

import check_layers


class CheckLayersTest(unittest.TestCase):
    def faults(self, files):
        with tempfile.TemporaryDirectory() as root:
            src = pathlib.Path(root) / "src"
            for name, text in files.items():
                path = src / name
                path.parent.mkdir(parents=True, exist_ok=True)
                path.write_text(text)
            return list(check_layers.faults_in(src))

    def assertFaults(self, files, expected):
        self.assertEqual(sorted(self.faults(files)), sorted(expected))

    def test_downward_includes_pass(self):
        self.assertFaults(
            {
                "main.cpp": '#include "gtk/run.hpp"\n#include "os/folders.hpp"\n',
                "gtk/run.cpp": '#include <gtk/gtk.h>\n#include "app/composition/application.hpp"\n',
                "app/composition/application.cpp": (
                    '#include "app/composition/shell.hpp"\n#include "app/channel/channel.hpp"\n'
                    '#include "app/origin/serve.hpp"\n#include "app/program/exit_status.hpp"\n'
                    '#include "profiles/store.hpp"\n'
                ),
                "app/channel/channel.hpp": (
                    '#include "app/window/window.hpp"\n#include "app/program/identity.hpp"\n'
                ),
                "app/origin/serve.cpp": '#include <brotli/decode.h>\n#include "mime.hpp"\n',
                "app/program/identity.hpp.in": "#include <string_view>\n",
                "os/files.cpp": "#include <sys/stat.h>\n#include <unistd.h>\n#include \"base/result.hpp\"\n",
                "json/reader.cc": "#include <base/result.hpp>\n#include <nlohmann/json.hpp>\n",
                "gtk/shell.cpp": "#include <gtk/gtk.h>\n#include <app/composition/shell.hpp>\n",
            },
            [],
        )

    def test_each_fault_is_named_with_its_line(self):
        self.assertFaults(
            {
                "app/composition/setup.cpp": '#include <vector>\n#include "gtk/host_window.hpp"\n',
                "profiles/store.cpp": '\n\n#include "app/composition/config.hpp"\n',
                "json/reader.cpp": '#include "os/files.hpp"\n',
                "profiles/lock.cpp": "#include <fcntl.h>\n",
                "app/composition/window.cpp": "#include <glib.h>\n",
                "platform/old.cpp": "",
            },
            [
                'src/app/composition/setup.cpp:2: "gtk/host_window.hpp" is above app',
                'src/profiles/store.cpp:3: "app/composition/config.hpp" is above profiles',
                'src/json/reader.cpp:1: "os/files.hpp" is beside json/, not below it',
                "src/profiles/lock.cpp:1: <fcntl.h> belongs to os/ alone",
                "src/app/composition/window.cpp:1: <glib.h> belongs to gtk/ alone",
                "src/platform/old.cpp: the folder platform/ has no place among the layers",
            ],
        )

    def test_angle_brackets_other_suffixes_and_loose_files_are_checked_too(self):
        self.assertFaults(
            {
                "profiles/store.cpp": "#include <app/composition/config.hpp>\n",
                "json/reader.cpp": "#include <string>\n#include <os/files.hpp>\n",
                "base/utf8.hpp": "#include <json/quoted.hpp>\n",
                "app/channel/dispatch.cc": '#include "gtk/shell.hpp"\n',
                "os/random.hh": "#include <gtk/gtk.h>\n",
                "loose.cpp": '#include "gtk/run_application.hpp"\n',
            },
            [
                "src/profiles/store.cpp:1: <app/composition/config.hpp> is above profiles",
                "src/json/reader.cpp:2: <os/files.hpp> is beside json/, not below it",
                "src/base/utf8.hpp:1: <json/quoted.hpp> is above base",
                'src/app/channel/dispatch.cc:1: "gtk/shell.hpp" is above app',
                "src/os/random.hh:1: <gtk/gtk.h> belongs to gtk/ alone",
                "src/loose.cpp: only main.cpp stands directly in src/, above the layers",
            ],
        )

    def test_the_folders_of_app_are_layers_too(self):
        cases = [
            (
                "up",
                {"app/origin/a.cpp": '#include "app/composition/application.hpp"\n'},
                ['app/origin/a.cpp:1: "app/composition/application.hpp" is above app/origin'],
            ),
            (
                "up, in angle brackets",
                {"app/window/a.hpp": "\n#include <app/channel/channel.hpp>\n"},
                ["app/window/a.hpp:2: <app/channel/channel.hpp> is above app/window"],
            ),
            (
                "sideways in the middle row",
                {"app/handover/a.cpp": '#include "app/origin/serve.hpp"\n'},
                ['app/handover/a.cpp:1: "app/origin/serve.hpp" is beside app/handover/, not below it'],
            ),
            (
                "sideways in the bottom row",
                {"app/program/a.hpp": '#include "app/window/window.hpp"\n'},
                ['app/program/a.hpp:1: "app/window/window.hpp" is beside app/program/, not below it'],
            ),
            (
                "into a folder not in the table, or directly into app/",
                {"app/composition/a.cpp": '#include "app/setup/a.hpp"\n#include "app/config.hpp"\n'},
                [
                    'app/composition/a.cpp:1: "app/setup/a.hpp" is in no layer',
                    'app/composition/a.cpp:2: "app/config.hpp" is in no layer',
                ],
            ),
            (
                "a file directly in app/",
                {"app/config.cpp": ""},
                ["app/config.cpp: app/ keeps its files in its concern folders, not directly"],
            ),
            (
                "a file in a folder not in the table",
                {"app/setup/a.cpp": ""},
                ["app/setup/a.cpp: the folder app/setup/ has no place among the layers of app/"],
            ),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                self.assertFaults(files, ["src/" + fault for fault in expected])


if __name__ == "__main__":
    unittest.main()
