#!/usr/bin/env python3
"""Checks that what the README and the developers' page (docs/DEVELOPING.md)
tell a reader to type or to look at exists: every preset their cmake and ctest
commands name (as CMake itself lists them), every file or folder of the
project they name, for every path under build/ a configure preset that builds
into that folder, and for every link a file and, where it names one, a
heading of it. The README must link every other page and give the two
commands that set everything up each on a line of its own.

With --build, also builds the program the way the developers' page says needs
nothing but a compiler, CMake and Ninja: the `program` presets into a fresh folder,
with every optional package hidden from CMake, and checks that CMake says the
manifest is left out, that no other package was looked for, that only the
program was built, and that it runs."""

import glob
import json
import os
import re
import subprocess
import sys
import tempfile

# What each command names after --preset, and the heading under which
# `cmake --list-presets=all` lists presets of that kind.
COMMANDS = [
    (re.compile(r"cmake --workflow --preset[ =]([\w-]+)"), "workflow"),
    (re.compile(r"cmake --build --preset[ =]([\w-]+)"), "build"),
    (re.compile(r"cmake --preset[ =]([\w-]+)"), "configure"),
    (re.compile(r"ctest --preset[ =]([\w-]+)"), "test"),
]

# Folders of the project's own files that the pages may name; a name ends
# where a link's text, target or heading does.
PROJECT_FOLDERS = r"\.ci|tools|tests|docs|fuzz|bench|samples|builder|files|frame|script|module|writers|pack"
PROJECT_PATH = re.compile(r"(?<![\w/.-])((?:" + PROJECT_FOLDERS + r")/[^\s`()\[\]#|,:;]*)")
BUILD_PATH = re.compile(r"(?<![\w/.-])build/([\w-]+)/")
LINK = re.compile(r"\]\(([^)\s]+)\)")

# The README first: it is the page every other one is reached from.
PAGES = ["README.md", "docs/DEVELOPING.md"]
# The two commands that set everything up, each a line of the README.
SET_UP_COMMANDS = ["tools/demo.sh", "tools/check.sh"]


def listed_presets(cmake, source):
    listing = subprocess.run([cmake, "--list-presets=all"], cwd=source, capture_output=True, text=True,
                             check=True).stdout
    presets, kind = {}, None
    for line in listing.splitlines():
        heading = re.match(r"Available (\w+) presets:", line)
        if heading:
            kind = heading.group(1)
            presets[kind] = set()
        elif kind and re.match(r'\s+"([^"]+)"', line):
            presets[kind].add(re.match(r'\s+"([^"]+)"', line).group(1))
    return presets


def heading_anchors(text):
    """The anchors a Markdown renderer such as GitHub's gives the headings:
    lower case, punctuation dropped, blanks made hyphens, repeats numbered."""
    anchors, seen, fenced = set(), {}, False
    for line in text.splitlines():
        if line.startswith("```"):
            fenced = not fenced
        heading = None if fenced else re.match(r"#{1,6} (.*)", line)
        if heading:
            anchor = re.sub(r"[^\w\- ]", "", heading.group(1).strip().lower()).replace(" ", "-")
            count = seen.get(anchor, 0)
            seen[anchor] = count + 1
            anchors.add(anchor if count == 0 else f"{anchor}-{count}")
    return anchors


def read_page(source, page):
    with open(os.path.join(source, page), encoding="utf-8") as file:
        return file.read()


def link_faults(source, page, text):
    """Each link of a page, relative to the page's folder, leads to a file of
    the project and to a heading of it; returns the faults and the pages the
    links reach."""
    faults, reached = [], set()
    for target in LINK.findall(text):
        if re.match(r"[a-z]+:", target):
            continue
        path, _, anchor = target.partition("#")
        linked = os.path.normpath(os.path.join(os.path.dirname(page), path)) if path else page
        if not os.path.exists(os.path.join(source, linked)):
            faults.append(f"{page} links {target}, which does not exist")
            continue
        reached.add(linked)
        if anchor and anchor not in heading_anchors(read_page(source, linked)):
            faults.append(f"{page} links {target}, a heading {linked} lacks")
    return faults, reached


def check_pages(cmake, source):
    presets = listed_presets(cmake, source)
    failures, checked = [], 0
    for page in PAGES:
        text = read_page(source, page)
        for pattern, kind in COMMANDS:
            for name in pattern.findall(text):
                checked += 1
                if name not in presets.get(kind, set()):
                    failures.append(f"{page} names the {kind} preset {name!r}, which CMakePresets.json lacks")
        for path in PROJECT_PATH.findall(text):
            checked += 1
            # A placeholder such as <target> stands for any name.
            pattern = re.sub(r"<[^>]*>", "*", path.rstrip("."))
            if not glob.glob(os.path.join(glob.escape(source), pattern)):
                failures.append(f"{page} names {path}, which does not exist")
        for folder in BUILD_PATH.findall(text):
            checked += 1
            if folder not in presets.get("configure", set()):
                failures.append(f"{page} names build/{folder}/, which no configure preset builds")
        faults, reached = link_faults(source, page, text)
        checked += len(LINK.findall(text))
        failures += faults
        if page == PAGES[0]:
            failures += [f"README.md does not link {other}" for other in PAGES[1:] if other not in reached]
            lines = {line.strip() for line in text.splitlines()}
            failures += [f"README.md lacks {command} on a line of its own" for command in SET_UP_COMMANDS
                         if command not in lines]
    return failures, checked


def check_program_alone(cmake, source):
    with open(os.path.join(source, "CMakePresets.json"), encoding="utf-8") as file:
        build_preset = next(p for p in json.load(file)["buildPresets"] if p["name"] == "program")
    failures = []
    with tempfile.TemporaryDirectory() as binary:
        hidden = [f"-DCMAKE_DISABLE_FIND_PACKAGE_{package}=ON" for package in
                  ("nlohmann_json", "GTest", "Python3", "benchmark")]
        configured = subprocess.run([cmake, "--preset", "program", "-B", binary, *hidden], cwd=source,
                                    capture_output=True, text=True)
        if configured.returncode != 0:
            return [f"configure failed:\n{configured.stdout}{configured.stderr}"]
        if "building tarnex without the JSON manifest" not in configured.stdout:
            failures.append(f"configure does not say the manifest is left out:\n{configured.stdout}")
        with open(os.path.join(binary, "CMakeCache.txt"), encoding="utf-8") as cache:
            looked_for = sorted(set(re.findall(r"^(GTest|Python3|benchmark)_\w+", cache.read(), re.MULTILINE)))
        if looked_for:
            failures.append(f"configure looked for {looked_for}")
        built = subprocess.run([cmake, "--build", binary, "--target", *build_preset["targets"]],
                               capture_output=True, text=True)
        if built.returncode != 0:
            return failures + [f"build failed:\n{built.stdout}{built.stderr}"]
        paths = {name: os.path.join(binary, name) for name in os.listdir(binary)}
        programs = sorted(name for name, path in paths.items() if os.path.isfile(path) and os.access(path, os.X_OK))
        if programs != ["tarnex"]:
            failures.append(f"programs built: {programs}")
        ran = subprocess.run([os.path.join(binary, "tarnex"), "--version"], capture_output=True, text=True)
        if ran.returncode != 0 or not ran.stdout.startswith("tarnex "):
            failures.append(f"the program built does not run: {ran.returncode} {ran.stdout!r} {ran.stderr!r}")
        # Without the JSON library the manifest is refused before anything is read or written.
        refused = subprocess.run([os.path.join(binary, "tarnex"), os.path.join(source, "samples", "demo.si"),
                                  "-o", os.path.join(binary, "out"), "--manifest"], capture_output=True, text=True)
        expected = "This build of tarnex has no manifest support (it was built without nlohmann/json)\n"
        if (refused.returncode, refused.stdout, refused.stderr) != (1, "", expected):
            failures.append(f"--manifest without the JSON library: {refused.returncode} {refused.stdout!r} "
                            f"{refused.stderr!r}")
        if any(name.startswith("out") for name in os.listdir(binary)):
            failures.append("--manifest without the JSON library wrote files")
    return failures


def main():
    cmake, source = sys.argv[1], sys.argv[2]
    if "--build" in sys.argv[3:]:
        failures = check_program_alone(cmake, source)
        summary = "the program alone built and ran"
    else:
        failures, checked = check_pages(cmake, source)
        summary = f"{checked} presets, paths and links of {' and '.join(PAGES)} found"
    for failure in failures:
        print(failure)
    print(summary if not failures else f"{len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
