#!/usr/bin/env python3
"""Installs the build into a fresh prefix, as a user would, and checks what
lands there: the program alone with its manual page, a program that runs from
its new place, and a page that man renders without a warning and that names
every option the program's help describes."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


def main():
    cmake, build_dir, version = sys.argv[1:4]
    if shutil.which("man") is None:
        if os.environ.get("CI") == "true":
            print("man is required under CI but is missing")
            return 1
        print("SKIPPED: man not installed; install man-db to check the manual page")
        return SKIP

    failures = []
    with tempfile.TemporaryDirectory() as prefix:
        subprocess.run([cmake, "--install", build_dir, "--prefix", prefix], check=True, capture_output=True)
        installed = sorted(os.path.relpath(os.path.join(folder, name), prefix)
                           for folder, _, names in os.walk(prefix) for name in names)
        if installed != ["bin/tarnex", "share/man/man1/tarnex.1"]:
            failures.append(f"installed files: {installed}")

        program = os.path.join(prefix, "bin", "tarnex")
        ran = subprocess.run([program, "--version"], capture_output=True, text=True)
        if (ran.returncode, ran.stdout, ran.stderr) != (0, f"tarnex {version}\n", ""):
            failures.append(f"--version: status {ran.returncode}, {ran.stdout!r}, {ran.stderr!r}")

        page = os.path.join(prefix, "share", "man", "man1", "tarnex.1")
        environment = dict(os.environ, MANWIDTH="80", MANPAGER="cat", PAGER="cat", LC_ALL="C.UTF-8")
        shown = subprocess.run(["man", "--warnings", "-l", page], capture_output=True, text=True, env=environment)
        if shown.returncode != 0 or shown.stderr != "":
            failures.append(f"man: status {shown.returncode}, warnings:\n{shown.stderr}")
        if not shown.stdout.startswith("TARNEX(1)"):
            failures.append(f"man shows no page:\n{shown.stdout[:400]}")

        # Every option of the usage text and of the help block after it:
        # "\t-o <outfile>\t...", "\t--help, -h\t...", "\t--smackeronly".
        helped = subprocess.run([program, "--help"], capture_output=True, text=True, check=True).stdout
        options = set()
        for line in helped.splitlines():
            match = re.match(r"\t(-[^\t]*)", line)
            if match:
                options.update(name.split(" ")[0] for name in match.group(1).split(", "))
        words = set(re.findall(r"(?<![\w-])-[-\w]+", shown.stdout))
        missing = sorted(options - words)
        if not options or missing:
            failures.append(f"options of --help missing from the page: {missing} (of {sorted(options)})")

    for failure in failures:
        print(failure)
    print(f"{len(installed)} files installed, {len(options)} options of --help on the page"
          if not failures else f"{len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
