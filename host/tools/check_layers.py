#!/usr/bin/env python3
"""Fails when an include in host/src runs against the layers.

Top to bottom: main.cpp, the GTK shell, app/, profiles/, json/ beside os/,
base/. A file may include its own folder and any folder below it, never one
above it or one beside it, whether it names the header in quotes or in angle
brackets. main.cpp is the only file directly in host/src. GTK, GLib and WebKit
headers belong to the shell alone, POSIX headers to os/ alone. Every C and C++
file is read, whatever its suffix. Each fault is printed as file:line.
"""

import pathlib
import re
import sys

# The layer of each folder of host/src; main.cpp stands above them all.
RANKS = {"gtk": 5, "app": 4, "profiles": 3, "json": 2, "os": 2, "base": 1}
MAIN_RANK = 6

# System headers that only one folder may include, by their first path part.
FENCED_SYSTEM_HEADERS = {
    "gtk": re.compile(r"(gtk|gdk|glib|gio|webkit2|jsc)[/-]|(glib|gio)\.h$"),
    "os": re.compile(
        r"(sys|netinet|arpa)/|(unistd|fcntl|dirent|signal|pthread|poll|errno|spawn)\.h$"
    ),
}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]')
# Every suffix a C or C++ source or header may carry; .in marks a header that
# the build fills in.
SOURCE_SUFFIXES = {
    ".c", ".cc", ".cpp", ".cxx", ".c++", ".h", ".hh", ".hpp", ".hxx", ".h++",
    ".inc", ".inl", ".ipp", ".tcc", ".tpp", ".in",
}


def folder_of(source: pathlib.Path, src: pathlib.Path) -> str:
    parts = source.relative_to(src).parts
    return parts[0] if len(parts) > 1 else ""


def faults_in(src: pathlib.Path):
    for source in sorted(src.rglob("*")):
        if source.suffix not in SOURCE_SUFFIXES or not source.is_file():
            continue
        folder = folder_of(source, src)
        shown = source.relative_to(src.parent)
        if folder == "" and source.name == "main.cpp":
            rank = MAIN_RANK
        elif folder == "":
            yield f"{shown}: only main.cpp stands directly in src/, above the layers"
            continue
        elif folder in RANKS:
            rank = RANKS[folder]
        else:
            yield f"{shown}: the folder {folder}/ has no place among the layers"
            continue
        for number, line in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, header = match.groups()
            where = f"{shown}:{number}"
            written = f"<{header}>" if quote == "<" else f'"{header}"'
            first = header.split("/")[0] if "/" in header else ""
            if quote == "<":
                fences = [o for o, fence in FENCED_SYSTEM_HEADERS.items() if fence.match(header)]
                for owner in fences:
                    if folder != owner:
                        yield f"{where}: <{header}> belongs to {owner}/ alone"
                # The build puts src/ on the include path, so <app/composition/config.hpp>
                # reaches the tree as surely as "app/composition/config.hpp" does.
                if fences or first not in RANKS:
                    continue
            target = first or folder
            if target == folder:
                continue
            if target not in RANKS:
                yield f"{where}: {written} is in no layer"
            elif RANKS[target] > rank:
                yield f'{where}: {written} is above {folder or "main.cpp"}'
            elif RANKS[target] == rank:
                yield f"{where}: {written} is beside {folder}/, not below it"


def main() -> int:
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "host/src").resolve()
    faults = list(faults_in(src))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) against the layers")
        return 1
    print("every include runs downwards")
    return 0


if __name__ == "__main__":
    sys.exit(main())
