#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Puts the licence line `SPDX-License-Identifier: GPL-3.0-or-later` at the top of every
source file of ours that git tracks and lacks it (after a script's #! line), as a comment of
the file's language. Files that already carry an SPDX line are left as they are, so running
it again changes nothing. Third-party texts, data, presets, fonts and test inputs are not
source files of ours and are never touched. --check lists the files without the line and
exits 1 when there are any.
"""
import os
import subprocess
import sys

LINE = "SPDX-License-Identifier: GPL-3.0-or-later"

# How a file of each kind comments a line.
COMMENT = {".h": "//", ".cpp": "//", ".c": "//", ".sh": "#", ".py": "#", ".cmake": "#", ".lua": "--"}
# Test inputs and generated or third-party content (cmake/juce-overrides holds JUCE's own
# headers, under JUCE's licence notice).
SKIPPED_FOLDERS = ("resources/presets/", "tests/fuzz/corpus/", "tests/data/", "cmake/juce-overrides/")


def comment_of(path):
    if os.path.basename(path) == "CMakeLists.txt" or path == ".ci/run":
        return "#"
    return COMMENT.get(os.path.splitext(path)[1])


def sources(root):
    listed = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True, capture_output=True).stdout
    for path in listed.decode().split("\0"):
        if path and comment_of(path) and not path.startswith(SKIPPED_FOLDERS):
            yield path


def add_line(text, comment):
    lines = text.splitlines(keepends=True)
    at = 1 if lines and lines[0].startswith("#!") else 0
    lines.insert(at, f"{comment} {LINE}\n")
    return "".join(lines)


def main():
    root = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
    check = "--check" in sys.argv[1:]
    missing = []
    for path in sources(root):
        full = os.path.join(root, path)
        with open(full, encoding="utf-8") as f:
            text = f.read()
        if "SPDX-License-Identifier:" in "".join(text.splitlines(keepends=True)[:3]):
            continue
        missing.append(path)
        if not check:
            with open(full, "w", encoding="utf-8") as f:
                f.write(add_line(text, comment_of(path)))
    if check:
        for path in missing:
            print(path)
        return 1 if missing else 0
    print(f"add-spdx-lines: added the licence line to {len(missing)} files")
    return 0


if __name__ == "__main__":
    sys.exit(main())
