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
                if isinstance(text, bytes):
                    path.write_bytes(text)
                else:
                    path.write_text(text)
            return list(check_layers.faults_in(src))

    def assertFaults(self, files, expected):
        self.assertEqual(sorted(self.faults(files)), sorted(expected))

    def test_downward_includes_pass(self):
        self.assertFaults(
            {
                "main.cpp": '#include "gtk/run.hpp"\n#include "os/folders.hpp"\n',
                "gtk/run.cpp": '#include <gtk/gtk.h>\n#include "app/composition/application.hpp"\n',
                "gtk/loop.cpp": "#include <glib-unix.h>\n#include <webkit2/webkit2.h>\n",
                "app/composition/application.cpp": (
                    '#include "app/composition/shell.hpp"\n#include "app/channel/channel.hpp"\n'
                    '#include "app/origin/serve.hpp"\n#include "app/program/exit_status.hpp"\n'
                    '#include "profiles/store.hpp"\n'
                ),
                "app/channel/channel.hpp": (
                    '#include "app/window/window.hpp"\n#include "app/program/identity.hpp"\n'
                    '#if __has_include("app/window/shared_state.hpp")\n#endif\n'
                ),
                "app/origin/serve.cpp": (
                    "#include <brotli/decode.h>\n#include <cstdio>\n#include <ctime>\n"
                    '#include "mime.hpp"\n'
                ),
                "app/origin/mime.hpp": "#include <string_view>\n",
                "app/program/identity.hpp.in": "#include <string_view>\n",
                "profiles/store.cpp": "#include <nlohmann/json.hpp>\n#include <filesystem>\n",
                "os/files.cpp": (
                    '#include <sys/stat.h>\n#include <unistd.h>\n#include <time.h>\n'
                    "#if __has_include(<linux/close_range.h>)\n#endif\n"
                    '#include "base/result.hpp"\n'
                ),
                "json/reader.cc": "#include <base/result.hpp>\n#include <nlohmann/json.hpp>\n",
                "gtk/shell.cpp": "#include <gtk/gtk.h>\n#include <app/composition/shell.hpp>\n",
                # What only looks like an include: in a comment, in a string,
                # in a script or a list, in bytes that are no UTF-8.
                "base/result.hpp": (
                    '// #include "gtk/shell.hpp"\n/*\n#include "gtk/shell.hpp"\n*/\n'
                    'auto text = R"(\n#include "gtk/shell.hpp"\n)";\n'
                    "int n = 1'000; /* it's\n#include \"gtk/shell.hpp\"\n*/\n#define SHOWN \"#include <pwd.h>\"\n"
                ),
                "app/channel/scripts/post.js": "class Post {\n  #include = 1;\n}\n",
                "app/channel/scripts/running_order.txt": "post.js\n# init.js\n",
                "os/random.bin": b"\xff\xfe\x00#include <x.h>\x80\n",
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

    def test_angle_brackets_every_suffix_and_loose_files_are_checked_too(self):
        self.assertFaults(
            {
                "profiles/store.cpp": "#include <app/composition/config.hpp>\n",
                "json/reader.cpp": "#include <string>\n#include <os/files.hpp>\n",
                "base/utf8.hpp": "#include <json/quoted.hpp>\n",
                "app/channel/dispatch.cc": '#include "gtk/shell.hpp"\n',
                "os/random.hh": "#include <gtk/gtk.h>\n",
                "os/x.H": '#include "profiles/store.hpp"\n',
                "os/Makefile": '\n#include "json/reader.hpp"\n',
                "app/origin/embedded.hpp.in": '#include "gtk/shell.hpp"\n',
                "base/odd.cpp": b'\xff\xfe\n#include "os/files.hpp"\n',
                "loose.cpp": '#include "gtk/run_application.hpp"\n',
            },
            [
                "src/profiles/store.cpp:1: <app/composition/config.hpp> is above profiles",
                "src/json/reader.cpp:2: <os/files.hpp> is beside json/, not below it",
                "src/base/utf8.hpp:1: <json/quoted.hpp> is above base",
                'src/app/channel/dispatch.cc:1: "gtk/shell.hpp" is above app',
                "src/os/random.hh:1: <gtk/gtk.h> belongs to gtk/ alone",
                'src/os/x.H:1: "profiles/store.hpp" is above os',
                'src/os/Makefile:2: "json/reader.hpp" is beside os/, not below it',
                'src/app/origin/embedded.hpp.in:1: "gtk/shell.hpp" is above app',
                'src/base/odd.cpp:2: "os/files.hpp" is above base',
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

    def test_includes_hidden_from_a_line_by_line_reading(self):
        cases = [
            (
                "__has_include in quotes",
                '#if __has_include("gtk/x.hpp")\n#endif\n',
                ['1: "gtk/x.hpp" is above app'],
            ),
            (
                "__has_include_next in angle brackets, with another test",
                "#if defined(__has_include) && __has_include_next( <sys/stat.h> )\n#endif\n",
                ["1: <sys/stat.h> belongs to os/ alone"],
            ),
            (
                "__has_include on a continued line",
                '#if 1 || \\\n    __has_include("app/composition/a.hpp")\n#endif\n',
                ['2: "app/composition/a.hpp" is above app/origin'],
            ),
            (
                "a macro in place of the header",
                '#define H "profiles/store.hpp"\n#include H\n',
                ["2: #include H names no file"],
            ),
            (
                "a macro in #include_next, #import and __has_include",
                "#include_next NEXT\n#import HEADER(x)\n#if __has_include(H)\n#endif\n",
                [
                    "1: #include_next NEXT names no file",
                    "2: #import HEADER(x) names no file",
                    "3: __has_include(H) names no file",
                ],
            ),
            (
                "a line split by a backslash",
                '#inc\\\nlude "gtk/x.hpp"\n#\\\ninclude <unistd.h>\n',
                ['1: "gtk/x.hpp" is above app', "3: <unistd.h> belongs to os/ alone"],
            ),
            (
                "a comment before the hash or inside the directive",
                '/* opened\n */ #include "gtk/x.hpp"\n# /**/ include /**/ <unistd.h>\n',
                ['2: "gtk/x.hpp" is above app', "3: <unistd.h> belongs to os/ alone"],
            ),
            (
                "the %: spelling of the hash",
                '%:include "gtk/x.hpp"\n',
                ['1: "gtk/x.hpp" is above app'],
            ),
            (
                "a path through . or ..",
                '#include "../composition/a.hpp"\n#include "app/../gtk/x.hpp"\n#include <./unistd.h>\n',
                [
                    '1: "../composition/a.hpp" steps through . or ..; name it from src/',
                    '2: "app/../gtk/x.hpp" steps through . or ..; name it from src/',
                    "3: <./unistd.h> steps through . or ..; name it from src/",
                ],
            ),
            (
                "a system header in quotes, found on the system path",
                '#include "unistd.h"\n#include "vector"\n',
                ['1: "unistd.h" belongs to os/ alone'],
            ),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                self.assertFaults(
                    {"app/origin/a.cpp": text}, ["src/app/origin/a.cpp:" + fault for fault in expected]
                )

    def test_system_headers_outside_the_standard_library_keep_to_their_layers(self):
        cases = [
            ("profiles/a.cpp", "pwd.h", "<pwd.h> belongs to os/ alone"),
            ("app/origin/a.cpp", "sched.h", "<sched.h> belongs to os/ alone"),
            ("base/a.cpp", "linux/limits.h", "<linux/limits.h> belongs to os/ alone"),
            ("json/a.cpp", "netinet/in.h", "<netinet/in.h> belongs to os/ alone"),
            ("gtk/a.cpp", "unistd.h", "<unistd.h> belongs to os/ alone"),
            ("main.cpp", "sys/types.h", "<sys/types.h> belongs to os/ alone"),
            ("json/a.cpp", "time.h", "<time.h> belongs to os/ alone; elsewhere <ctime>"),
            ("base/a.cpp", "errno.h", "<errno.h> belongs to os/ alone; elsewhere <cerrno>"),
            ("app/channel/a.cpp", "gtest/gtest.h", "<gtest/gtest.h> belongs to os/ alone"),
            ("app/channel/a.cpp", "webkit2/webkit2.h", "<webkit2/webkit2.h> belongs to gtk/ alone"),
            ("main.cpp", "gtk/gtk.h", "<gtk/gtk.h> belongs to gtk/ alone"),
            (
                "os/a.cpp",
                "nlohmann/json.hpp",
                "<nlohmann/json.hpp> belongs to json/, profiles/, app/, gtk/ and main.cpp alone",
            ),
            (
                "profiles/a.cpp",
                "brotli/decode.h",
                "<brotli/decode.h> belongs to app/, gtk/ and main.cpp alone",
            ),
            ("os/a.cpp", "pwd.h", None),
            ("os/a.cpp", "sys/signalfd.h", None),
            ("base/a.cpp", "cstdint", None),
            ("base/a.cpp", "ctime", None),
            ("app/channel/a.cpp", "span", None),
            ("main.cpp", "gtk/run_application.hpp", None),
        ]
        for name, header, fault in cases:
            with self.subTest(f"<{header}> in {name}"):
                self.assertFaults(
                    {name: f"#include <{header}>\n"},
                    [f"src/{name}:1: {fault}"] if fault else [],
                )


if __name__ == "__main__":
    unittest.main()
