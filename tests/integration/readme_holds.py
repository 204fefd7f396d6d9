#!/usr/bin/env python3
"""Checks that what the README tells a reader to type or to look at exists:
every preset its cmake and ctest commands name (as CMake itself lists them),
every file or folder of the project it names, and for every path under build/
a configure preset that builds into that folder.

With --build, also builds the program the way the README says needs nothing
but a compiler, CMake and Ninja: the `program` presets into a fresh folder,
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

# Folders of the project's own files that the README may name.
PROJECT_FOLDERS = r"\.ci|tools|tests|docs|fuzz|bench|samples|builder|files|frame|script|module|writers"
PROJECT_PATH = re.compile(r"(?<![\w/.-])((?:" + PROJECT_FOLDERS + r")/[^\s`)|,:;]*)")
BUILD_PATH = re.compile(r"(?<![\w/.-])build/([\w-]+)/")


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


def check_readme(cmake, source):
    with open(os.path.join(source, "README.md"), encoding="utf-8") as readme:
        text = readme.read()
    presets = listed_presets(cmake, source)
    failures, checked = [], 0
    for pattern, kind in COMMANDS:
        for name in pattern.findall(text):
            checked += 1
            if name not in presets.get(kind, set()):
                failures.append(f"README names the {kind} preset {name!r}, which CMakePresets.json lacks")
    for path in PROJECT_PATH.findall(text):
        checked += 1
        # A placeholder such as <target> stands for any name.
        pattern = re.sub(r"<[^>]*>", "*", path.rstrip("."))
        if not glob.glob(os.path.join(glob.escape(source), pattern)):
            failures.append(f"README names {path}, which does not exist")
    for folder in BUILD_PATH.findall(text):
        checked += 1
        if folder not in presets.get("configure", set()):
            failures.append(f"README names build/{folder}/, which no configure preset builds")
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
        failures, checked = check_readme(cmake, source)
        summary = f"{checked} presets and paths of the README found"
    for failure in failures:
        print(failure)
    print(summary if not failures else f"{len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
