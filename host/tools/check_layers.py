#!/usr/bin/env python3
"""Fails when an include in host/src runs against the layers.

Top to bottom: main.cpp, the GTK shell, app/, profiles/, json/ beside os/,
base/; inside app/, its concern folders rank the same way (APP_LAYERS). A file
may include its own folder and any folder below it, never one above it or one
beside it, whether it names the header in quotes, in angle brackets or in
__has_include. An include that names no file (#include MACRO) is refused, as
the layer of what it reaches cannot be known.

In angle brackets, any layer may include the C++ standard library, with the C
library in its <cstdio> form; the libraries in LIBRARIES belong to the layers
listed with them; every other system header (POSIX, Linux, C's <stdio.h>
forms) belongs to os/ alone.

Every file under host/src is read, whatever its suffix. Each fault is printed
as file:line.
"""

import bisect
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

# Headers of the libraries beyond the standard one, with the layers that may
# include them: GTK, GLib and WebKit the shell alone (no other library gets
# their include paths), the others the layer that links them and those above.
LIBRARIES = [
    (
        re.compile(
            r"(gtk|gdk|gdk-pixbuf|glib|gobject|gio|webkit2|jsc|libsoup|pango|cairo|atk)"
            r"(-[\w-]+)?(/.+)?\.h$"
        ),
        ("gtk",),
    ),
    (re.compile(r"nlohmann/"), ("json", "profiles", "app", "gtk", MAIN)),
    (re.compile(r"brotli/"), ("app", "gtk", MAIN)),
]

# The C library headers; C++ includes each as <cname> in place of <name.h>.
C_HEADERS = {
    "assert", "ctype", "errno", "fenv", "float", "inttypes", "limits", "locale",
    "math", "setjmp", "signal", "stdarg", "stddef", "stdint", "stdio", "stdlib",
    "string", "time", "uchar", "wchar", "wctype",
}
STANDARD_HEADERS = {"c" + name for name in C_HEADERS} | {
    "algorithm", "any", "array", "atomic", "barrier", "bit", "bitset", "charconv",
    "chrono", "compare", "complex", "concepts", "condition_variable", "coroutine",
    "deque", "exception", "execution", "expected", "filesystem", "flat_map",
    "flat_set", "format", "forward_list", "fstream", "functional", "future",
    "generator", "initializer_list", "iomanip", "ios", "iosfwd", "iostream",
    "istream", "iterator", "latch", "limits", "list", "locale", "map", "mdspan",
    "memory", "memory_resource", "mutex", "new", "numbers", "numeric", "optional",
    "ostream", "print", "queue", "random", "ranges", "ratio", "regex",
    "scoped_allocator", "semaphore", "set", "shared_mutex", "source_location",
    "span", "spanstream", "sstream", "stack", "stacktrace", "stdexcept",
    "stdfloat", "stop_token", "streambuf", "string", "string_view", "syncstream",
    "system_error", "thread", "tuple", "type_traits", "typeindex", "typeinfo",
    "unordered_map", "unordered_set", "utility", "valarray", "variant", "vector",
    "version",
}

# The preprocessor's view of a source: after lines are spliced, a comment is
# one space, and string literals (raw ones too) hide what looks like code.
TOKEN = re.compile(
    r"""
      (?P<comment>//[^\n]*|/\*.*?(?:\*/|\Z))
    | (?P<raw>(?:u8|[uUL])?R"(?P<delimiter>[^\s()\\]{0,16})\(.*?\)(?P=delimiter)")
    | (?P<literal>(?:u8|[uUL])?(?:"(?:[^"\\\n]|\\.)*"?|'(?:[^'\\\n]|\\.)*'?))
    | (?P<number>\.?\d(?:[eEpP][+-]|'\w|[\w.])*)
    | (?P<word>[A-Za-z_]\w*)
    | (?P<newline>\n)
    | (?P<space>[ \t\v\f]+)
    | (?P<punctuation>%:|.)
    """,
    re.VERBOSE | re.DOTALL,
)
SPLICE = re.compile(r"(\\[ \t]*\n|\n)")
INCLUDES = {"include", "include_next", "import"}
HAS_INCLUDES = {"__has_include", "__has_include_next"}
HEADER = re.compile(r'\s*(?:<([^>\n]+)>|"([^"\n]+)")')
MACRO = re.compile(r"\s*[A-Za-z_]")
HAS_INCLUDE_ARGUMENT = re.compile(r'\s*\(\s*(?:<([^>\n]+)>|"([^"\n]+)")\s*\)')


def logical_lines(text: str):
    """Yields each line as the preprocessor reads it: its text, with comments
    as spaces, and its tokens as (kind, text, column in the line, line number
    in the file)."""
    text = re.sub(r"\r\n?", "\n", text)
    pieces = SPLICE.split(text)
    spliced, starts, offset = [], [0], 0
    for index, piece in enumerate(pieces):
        if index % 2 == 0 or piece == "\n":
            spliced.append(piece)
            offset += len(piece)
        if index % 2 == 1:
            starts.append(offset)
    line, tokens, column = [], [], 0
    for match in TOKEN.finditer("".join(spliced)):
        kind = match.lastgroup
        if kind == "newline":
            yield "".join(line), tokens
            line, tokens, column = [], [], 0
            continue
        value = " " if kind == "comment" else match.group()
        if kind not in ("comment", "space"):
            tokens.append((kind, value, column, bisect.bisect_right(starts, match.start())))
        line.append(value)
        column += len(value)
    yield "".join(line), tokens


def named_headers(text: str):
    """Yields (line number, quote, header) for each include and __has_include
    in a source; where a macro stands for the file, quote is None and header
    the directive as written."""
    for line, tokens in logical_lines(text):
        if len(tokens) < 2 or tokens[0][1] not in ("#", "%:") or tokens[1][0] != "word":
            continue
        _, directive, column, _ = tokens[1]
        if directive in INCLUDES:
            rest = line[column + len(directive):]
            yield from header_in(tokens[0][3], HEADER.match(rest), rest, f"#{directive}{rest}")
        for kind, word, column, number in tokens[2:]:
            rest = line[column + len(word):]
            if kind == "word" and word in HAS_INCLUDES and rest.lstrip().startswith("("):
                argument = rest[: rest.find(")") + 1] if ")" in rest else rest
                match = HAS_INCLUDE_ARGUMENT.match(rest)
                yield from header_in(number, match, argument.lstrip(" (\t"), word + argument)


def header_in(number, match, rest: str, written: str):
    if match:
        yield (number, "<", match[1]) if match[1] is not None else (number, '"', match[2])
    elif MACRO.match(rest):
        yield number, None, " ".join(written.split())
    # Anything else cannot name a file even once expanded, and the compiler
    # refuses it; in a script, `#include = 1` is a private field.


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


def owners_named(owners):
    names = [owner if owner == MAIN else f"{owner}/" for owner in owners]
    return names[0] if len(names) == 1 else ", ".join(names[:-1]) + " and " + names[-1]


def include_faults(where, place, folder: pathlib.Path, quote, header):
    written = f"<{header}>" if quote == "<" else f'"{header}"'
    parts = header.split("/")
    if "." in parts or ".." in parts:
        yield f"{where}: {written} steps through . or ..; name it from src/"
        return
    if quote == '"' and len(parts) == 1:
        if (folder / header).is_file():
            return
        # Not beside the file: the compiler looks for it as for <header>.
        quote = "<"
    if quote == "<":
        for pattern, owners in LIBRARIES:
            if pattern.match(header):
                if place[0] not in owners:
                    yield f"{where}: {written} belongs to {owners_named(owners)} alone"
                return
        # The build puts src/ on the include path, so <app/composition/config.hpp>
        # reaches the tree as surely as "app/composition/config.hpp" does.
        if parts[0] not in RANKS or len(parts) == 1:
            if header in STANDARD_HEADERS or place[0] == "os":
                return
            stem = header.removesuffix(".h")
            hint = f"; elsewhere <c{stem}>" if stem in C_HEADERS else ""
            yield f"{where}: {written} belongs to os/ alone{hint}"
            return
    target = place_of(parts)
    if target is None:
        yield f"{where}: {written} is in no layer"
        return
    way, name = against(place, target)
    if way == "above":
        yield f"{where}: {written} is above {name}"
    elif way == "beside":
        yield f"{where}: {written} is beside {name}/, not below it"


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
        if not source.is_file():
            continue
        shown = source.relative_to(src.parent)
        place, fault = source_place(source.relative_to(src).parts)
        if fault:
            yield f"{shown}: {fault}"
            continue
        # Not every file is C++ (document scripts, lists, templates); none of
        # them may hold an include, and a stray byte must not stop the check.
        text = source.read_bytes().decode("utf-8", errors="replace")
        for number, quote, header in named_headers(text):
            where = f"{shown}:{number}"
            if quote is None:
                yield f"{where}: {header} names no file"
            else:
                yield from include_faults(where, place, source.parent, quote, header)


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
