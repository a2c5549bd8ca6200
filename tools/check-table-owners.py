#!/usr/bin/env python3
"""Fails when a folder names, in a string of its code, a table that another folder owns.

SQL on another subsystem's tables is an edge between libraries that no include rule sees:
the owner's functions are the way to its data. Tests and benchmarks reach everywhere on purpose.
Usage: check-table-owners.py SOURCE_DIR
"""
import pathlib
import re
import sys

# Table -> the folders whose code may name it.
OWNERS = {
    "AccList": {"accounts"},
    "T_ClientLog": {"clientservice"},
    "DBVersion": {"database"},
    "T_Options": {"database", "wizard"},  # the base-data copy carries the options along
}

# Files outside the owner that make the table itself, with the reason.
MAKERS = {
    ("database/Provisioning.cpp", "AccList"): "seeds the sample's row when it provisions",
}

SKIPPED = {"tests", "bench", "build", "shipped", "scripts", "packaging", "tools"}
STRING = re.compile(r'"(?:[^"\\\n]|\\.)*"')


def folder_of(relative: pathlib.PurePath) -> str:
    parts = relative.parts[:-1]
    # A folder's forms and fuzz targets belong to it.
    return parts[0] if parts else ""


def main() -> int:
    root = pathlib.Path(sys.argv[1])
    words = {table: re.compile(r"\b" + re.escape(table) + r"\b") for table in OWNERS}
    faults = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in (".cpp", ".h") or not path.is_file():
            continue
        relative = path.relative_to(root)
        if relative.parts[0] in SKIPPED or relative.parts[0].startswith("build"):
            continue
        if "fuzz" in relative.parts:
            continue  # seed statements of the fuzz targets, never run against a store
        folder = folder_of(relative)
        text = path.read_text(encoding="utf-8", errors="replace")
        for number, line in enumerate(text.splitlines(), 1):
            for literal in STRING.findall(line):
                for table, word in words.items():
                    if folder in OWNERS[table] or (relative.as_posix(), table) in MAKERS:
                        continue
                    if word.search(literal):
                        owners = ", ".join(sorted(OWNERS[table]))
                        faults.append(f"{relative}:{number}: names {table}, owned by {owners}")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
