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

    def test_downward_includes_pass(self):
        self.assertEqual(
            self.faults(
                {
                    "main.cpp": '#include "gtk/run.hpp"\n#include "os/folders.hpp"\n',
                    "gtk/run.cpp": "#include <gtk/gtk.h>\n#include \"app/application.hpp\"\n",
                    "app/application.cpp": '#include "app/shell.hpp"\n#include "profiles/store.hpp"\n',
                    "os/files.cpp": "#include <sys/stat.h>\n#include <unistd.h>\n#include \"base/result.hpp\"\n",
                    "json/reader.cc": "#include <base/result.hpp>\n#include <nlohmann/json.hpp>\n",
                    "gtk/shell.cpp": "#include <gtk/gtk.h>\n#include <app/shell.hpp>\n",
                }
            ),
            [],
        )

    def test_each_fault_is_named_with_its_line(self):
        faults = self.faults(
            {
                "app/setup.cpp": '#include <vector>\n#include "gtk/host_window.hpp"\n',
                "profiles/store.cpp": "\n\n#include \"app/config.hpp\"\n",
                "json/reader.cpp": '#include "os/files.hpp"\n',
                "profiles/lock.cpp": "#include <fcntl.h>\n",
                "app/window.cpp": "#include <glib.h>\n",
                "platform/old.cpp": "",
            }
        )
        self.assertEqual(
            sorted(faults),
            sorted(
                [
                    'src/app/setup.cpp:2: "gtk/host_window.hpp" is above app',
                    'src/profiles/store.cpp:3: "app/config.hpp" is above profiles',
                    'src/json/reader.cpp:1: "os/files.hpp" is beside json/, not below it',
                    "src/profiles/lock.cpp:1: <fcntl.h> belongs to os/ alone",
                    "src/app/window.cpp:1: <glib.h> belongs to gtk/ alone",
                    "src/platform/old.cpp: the folder platform/ has no place among the layers",
                ]
            ),
        )

    def test_angle_brackets_other_suffixes_and_loose_files_are_checked_too(self):
        faults = self.faults(
            {
                "profiles/store.cpp": "#include <app/config.hpp>\n",
                "json/reader.cpp": "#include <string>\n#include <os/files.hpp>\n",
                "base/utf8.hpp": "#include <json/quoted.hpp>\n",
                "app/dispatch.cc": '#include "gtk/shell.hpp"\n',
                "os/random.hh": "#include <gtk/gtk.h>\n",
                "loose.cpp": '#include "gtk/run_application.hpp"\n',
            }
        )
        self.assertEqual(
            sorted(faults),
            sorted(
                [
                    "src/profiles/store.cpp:1: <app/config.hpp> is above profiles",
                    "src/json/reader.cpp:2: <os/files.hpp> is beside json/, not below it",
                    "src/base/utf8.hpp:1: <json/quoted.hpp> is above base",
                    'src/app/dispatch.cc:1: "gtk/shell.hpp" is above app',
                    "src/os/random.hh:1: <gtk/gtk.h> belongs to gtk/ alone",
                    "src/loose.cpp: only main.cpp stands directly in src/, above the layers",
                ]
            ),
        )


if __name__ == "__main__":
    unittest.main()
