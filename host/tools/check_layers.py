#!/usr/bin/env python3
"""Fails when an include in host/src runs against the layers.

Top to bottom: main.cpp, the GTK shell, app/, profiles/, json/ beside os/,
base/; inside app/, its concern folders rank the same way (APP_LAYERS). A file
may include its own folder and any folder below it, never one above it or one
beside it, whether it names the header in quotes or in angle brackets.
main.cpp is the only file directly in host/src. GTK, GLib and WebKit headers
belong to the shell alone, POSIX headers to os/ alone. Every C and C++ file is
read, whatever its suffix. Each fault is printed as file:line.
"""

import pathlib
import re
import sys

# The layers of host/src, top to bottom; the folders of one row stand beside
# each other. main.cpp stands above them all, the only file directly in src/.
LAYERS = [
    ["gtk"],
    ["app"],
    ["profiles"],
    ["json", "os"],
    ["base"],
]

# app/ keeps every file in one of its concern folders, ranked in the same form.
APP_LAYERS = [
    ["composition"],
    ["channel", "handover", "origin"],
    ["window", "program"],
]
SUBLAYERS = {"app": APP_LAYERS}

MAIN = "main.cpp"


def ranks_of(rows):
    return {name: len(rows) - row for row, names in enumerate(rows) for name in names}


RANKS = ranks_of(LAYERS)
RANKS[MAIN] = len(LAYERS) + 1
SUBRANKS = {folder: ranks_of(rows) for folder, rows in SUBLAYERS.items()}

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


def place_of(parts):
    """The layer of a path from src/: (folder, concern folder or ""), or None."""
    if len(parts) < 2 or parts[0] not in RANKS or parts[0] == MAIN:
        return None
    if parts[0] not in SUBRANKS:
        return parts[0], ""
    if len(parts) < 3 or parts[1] not in SUBRANKS[parts[0]]:
        return None
    return parts[0], parts[1]


def against(source, target):
    """How an include from one place to another runs against the layers:
    "above", "beside" or None; and the name of the including level."""
    if source[0] != target[0]:
        ranks, mine, theirs, name = RANKS, source[0], target[0], source[0]
    elif source[1] != target[1]:
        ranks, mine, theirs = SUBRANKS[source[0]], source[1], target[1]
        name = f"{source[0]}/{source[1]}"
    else:
        return None, ""
    if ranks[theirs] > ranks[mine]:
        return "above", name
    if ranks[theirs] == ranks[mine]:
        return "beside", name
    return None, name


def source_place(parts):
    """The place of a file of src/, or the fault that it has none."""
    if len(parts) == 1:
        if parts[0] == MAIN:
            return (MAIN, ""), None
        return None, "only main.cpp stands directly in src/, above the layers"
    if parts[0] not in RANKS or parts[0] == MAIN:
        return None, f"the folder {parts[0]}/ has no place among the layers"
    if parts[0] in SUBRANKS and len(parts) == 2:
        return None, f"{parts[0]}/ keeps its files in its concern folders, not directly"
    place = place_of(parts)
    if place is None:
        folder = f"{parts[0]}/{parts[1]}/"
        return None, f"the folder {folder} has no place among the layers of {parts[0]}/"
    return place, None


def faults_in(src: pathlib.Path):
    for source in sorted(src.rglob("*")):
        if source.suffix not in SOURCE_SUFFIXES or not source.is_file():
            continue
        shown = source.relative_to(src.parent)
        place, fault = source_place(source.relative_to(src).parts)
        if fault:
            yield f"{shown}: {fault}"
            continue
        for number, line in enumerate(source.read_text(encoding="utf-8").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            quote, header = match.groups()
            where = f"{shown}:{number}"
            written = f"<{header}>" if quote == "<" else f'"{header}"'
            parts = header.split("/")
            if quote == "<":
                fences = [o for o, fence in FENCED_SYSTEM_HEADERS.items() if fence.match(header)]
                for owner in fences:
                    if place[0] != owner:
                        yield f"{where}: <{header}> belongs to {owner}/ alone"
                # The build puts src/ on the include path, so <app/composition/config.hpp>
                # reaches the tree as surely as "app/composition/config.hpp" does.
                if fences or len(parts) == 1 or parts[0] not in RANKS:
                    continue
            if len(parts) == 1:
                continue
            target = place_of(parts)
            if target is None:
                yield f"{where}: {written} is in no layer"
                continue
            way, name = against(place, target)
            if way == "above":
                yield f"{where}: {written} is above {name}"
            elif way == "beside":
                yield f"{where}: {written} is beside {name}/, not below it"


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
