#!/usr/bin/env python3
"""Writes the text files of the Windows archive as tools/package.sh does and
checks them as Notepad would show them: README.md and LICENSE unchanged but
for CRLF line ends; the manual page in plain ASCII with CRLF line ends, no
byte-order mark, no word split across two lines, and the program's name and
version where the page names its system."""

import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77


def line_end_faults(name, data):
    faults = []
    if not data.endswith(b"\r\n"):
        faults.append(f"{name}: the last line does not end in CRLF")
    if re.search(rb"(?<!\r)\n", data):
        faults.append(f"{name}: a line ends in LF alone")
    if re.search(rb"\r(?!\n)", data):
        faults.append(f"{name}: a CR stands alone")
    return faults


def windows_readme_faults(source, version):
    """The users' README of the Windows archive, written as the archive has it:
    plain ASCII in CRLF, the program as tarnex.exe run from cmd and PowerShell,
    Windows's names and statuses."""
    faults = []
    with tempfile.TemporaryDirectory() as folder:
        readme = os.path.join(folder, "users-README.md")
        with open(os.path.join(source, "tools", "users-README-windows.md")) as template, open(readme, "w") as out:
            out.write(template.read().replace("@VERSION@", version).replace("@SYSTEM@", "64-bit Windows"))
        texts = os.path.join(folder, "texts")
        os.mkdir(texts)
        subprocess.run([os.path.join(source, "tools", "windows-texts.sh"), version, texts, readme], check=True)
        with open(os.path.join(texts, "README.md"), "rb") as f:
            data = f.read()
    faults += line_end_faults("the Windows README.md", data)
    if any(byte > 0x7e for byte in data):
        faults.append("the Windows README.md holds bytes outside ASCII")
    text = data.decode("ascii", "replace")
    for expected in ("tarnex.exe extract -C D:\\extracted", "cmd", "PowerShell", ".\\tarnex.exe", "130, 149 and 129",
                     "%errorlevel%", "tarnex.txt", version):
        if expected not in text:
            faults.append(f"the Windows README.md lacks {expected!r}")
    for absent in ("./", "man ", "tarnex.1", "SIG", "/*.SI", "143"):
        if absent in text:
            faults.append(f"the Windows README.md has {absent!r}, which Windows does not")
    return faults


def main():
    source, version = sys.argv[1:3]
    if shutil.which("groff") is None:
        if os.environ.get("CI") == "true":
            print("groff is required under CI but is missing")
            return 1
        print("SKIPPED: groff not installed; install groff-base to write the manual as text")
        return SKIP

    failures = []
    with tempfile.TemporaryDirectory() as folder:
        ran = subprocess.run([os.path.join(source, "tools", "windows-texts.sh"), version, folder],
                             capture_output=True)
        if ran.returncode != 0 or ran.stderr:
            print(f"windows-texts.sh: status {ran.returncode}, {ran.stderr!r}")
            return 1
        if sorted(os.listdir(folder)) != ["LICENSE", "README.md", "tarnex.txt"]:
            failures.append(f"files written: {sorted(os.listdir(folder))}")

        for name in ("README.md", "LICENSE"):
            with open(os.path.join(folder, name), "rb") as written, open(os.path.join(source, name), "rb") as original:
                data = written.read()
                failures += line_end_faults(name, data)
                if data.replace(b"\r\n", b"\n") != original.read():
                    failures.append(f"{name}: text differs from the project's")

        with open(os.path.join(folder, "tarnex.txt"), "rb") as page:
            data = page.read()
        failures += line_end_faults("tarnex.txt", data)
        if data.startswith(b"\xef\xbb\xbf"):
            failures.append("tarnex.txt: starts with a byte-order mark")
        outside = sorted({byte for byte in data if byte > 0x7e or (byte < 0x20 and byte not in b"\r\n")})
        if outside:
            failures.append(f"tarnex.txt: bytes outside printable ASCII: {[hex(b) for b in outside]}")
        lines = data.decode("utf-8", "replace").replace("\r\n", "\n").split("\n")
        for number, (line, after) in enumerate(zip(lines, lines[1:]), 1):
            if re.search(r"[A-Za-z][-\u2010]$", line) and re.match(r"\s*[a-z]", after):
                failures.append(f"tarnex.txt line {number}: a word split across lines: {line.strip()!r}")
        text = "\n".join(lines)
        if "BSD" in text:
            failures.append("tarnex.txt names BSD")
        named = f"tarnex {version}"
        head = lines[0].split()
        if head != ["TARNEX(1)", "tarnex", version, "General", "Commands", "Manual", "TARNEX(1)"]:
            failures.append(f"tarnex.txt head: {lines[0]!r}")
        foot = [line for line in lines if line.strip()][-1]
        if not (foot.startswith(named) and foot.endswith(named)):
            failures.append(f"tarnex.txt foot: {foot!r}")
        # What Windows has: its statuses and names, no signals or symbolic links.
        for expected in ("130, 149, 129", "Ctrl+Break", "C:\\> tarnex.exe extract -C out Scripts\\*.SI", ".\\list"):
            if expected not in text:
                failures.append(f"tarnex.txt lacks {expected!r}")
        for absent in ("SIGINT", "SIGTERM", "signal", "symbolic link", "$ tarnex", "./list", "143"):
            if absent in text:
                failures.append(f"tarnex.txt names {absent!r}, which Windows does not have")
        # Quotes and angle brackets as ASCII has them.
        for expected in ('"No module could recognize this file: no output"', "<base>-log.txt", "'12,40..45,-3..-1'"):
            if expected not in text:
                failures.append(f"tarnex.txt lacks {expected!r}")

    failures += windows_readme_faults(source, version)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
