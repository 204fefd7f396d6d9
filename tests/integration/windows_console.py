#!/usr/bin/env python3
"""tarnex.exe in a console window, as a Windows user runs it: Wine's cmd in a
terminal that tmux keeps, typed into and read back as a person would see it.

    windows_console.py <tarnex.exe> <demo.si>

Every line shows the names as typed ("café-wav-1.wav", not the console's
old code page reading the UTF-8 bytes), also the lines written last as the
program ends; redirected, the lines are UTF-8; and the console's code page is
the one it had before. Exits 77 (skipped) without tmux or Wine.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

NAME = "caf\u00e9"
PROMPT = re.compile(r"^[A-Z]:\\[^>]*>")


def windows_path(path):
    """The name Wine's drive Z: gives a path of this system."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Console:
    def __init__(self, folder):
        self.socket = f"tarnex-console-{os.getpid()}"
        environment = {"LANG": "C.UTF-8", "WINEDEBUG": "-all", "WINEPREFIX": os.environ["WINEPREFIX"]}
        command = "env " + " ".join(f"{k}={v}" for k, v in environment.items()) + " wine cmd"
        self.tmux("new-session", "-d", "-s", "c", "-x", "200", "-y", "60", "-c", folder, command)
        self.prompts = 0
        self.wait_for_prompt()

    def tmux(self, *arguments):
        return subprocess.run(["tmux", "-L", self.socket, *arguments], check=True, capture_output=True,
                              text=True).stdout

    def screen(self):
        return self.tmux("capture-pane", "-p", "-J", "-S", "-", "-t", "c")

    def wait_for_prompt(self):
        """Waits until one more prompt than before shows: the command typed has ended."""
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            # A prompt is the current folder and ">", the command typed after it.
            prompts = sum(1 for line in self.screen().splitlines() if PROMPT.match(line))
            if prompts > self.prompts:
                self.prompts = prompts
                return
            time.sleep(0.2)
        sys.exit("the console showed no prompt:\n" + self.screen())

    def type(self, line):
        """Types `line` and Enter; returns what the screen shows from the command on."""
        before = len(self.screen().rstrip("\n").splitlines())
        self.tmux("send-keys", "-t", "c", "-l", line)
        self.tmux("send-keys", "-t", "c", "Enter")
        self.wait_for_prompt()
        return "\n".join(self.screen().rstrip("\n").splitlines()[before - 1:])

    def close(self):
        subprocess.run(["tmux", "-L", self.socket, "kill-server"], capture_output=True)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    if shutil.which("tmux") is None or shutil.which("wine") is None:
        print("tmux or Wine missing: skipped")
        sys.exit(77)
    program = windows_path(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        shutil.copyfile(sys.argv[2], os.path.join(folder, NAME + ".si"))
        console = Console(folder)
        try:
            before = console.type("chcp")
            listed = console.type(f"{program} list {NAME}.si")
            extracted = console.type(f"{program} extract -v -C out {NAME}.si")
            console.type(f"{program} list {NAME}.si > listed.txt")
            after = console.type("chcp")
        finally:
            console.close()
        with open(os.path.join(folder, "listed.txt"), "rb") as f:
            redirected = f.read()
    if f"{NAME}-wav-1.wav" not in listed or f"{NAME}-bmp-12.bmp" not in listed:
        failures.append("list does not show the names as typed:\n" + listed)
    # The summary, too, quotes the input as typed.
    summary = f"\n{NAME}.si: 8 files (150.8 KB) in out\\{NAME}\\,"
    if f"out\\{NAME}\\{NAME}-smk-6.smk" not in extracted or summary not in extracted:
        failures.append("extract -v does not show the names as typed:\n" + extracted)
    if f"\t{NAME}-wav-1.wav\t-\tchord\n".encode() not in redirected:
        failures.append(f"the redirected lines are not UTF-8: {redirected[:200]!r}")
    page = [line for line in before.splitlines() if "code page" in line]
    if not page or page != [line for line in after.splitlines() if "code page" in line]:
        failures.append(f"the console's code page was not put back: {before!r} then {after!r}")
    for failure in failures:
        print(failure)
    if failures:
        sys.exit(1)
    print("the console shows every line as typed")


if __name__ == "__main__":
    main()
