#!/usr/bin/env python3
"""Every picture under docs/ is the program's own output: extracts the demo
file as tools/docs-pictures.sh does, then compares each PNG, named after the
BMP it was made from, with that BMP (size, palette and every cell's index, so
nothing was dithered or scaled), and each GIF byte for byte with the GIF of
the same name. A file under docs/ that is neither, other than the manual page
and the pages of text (.md), fails, except the screenshot of the demo's page, which is checked for what
can be checked on any machine (fonts differ): a PNG of the size the script
takes it at. Pillow is Debian's python3-pil, so this runs under the system's Python."""

import os
import subprocess
import sys
import tempfile

SKIP = 77
# Taken by tools/docs-pictures.sh.
PAGE_SCREENSHOT = "demo-index-page.png"
PAGE_SCREENSHOT_SIZE = (1100, 790)


def main():
    tarnex, source = sys.argv[1], sys.argv[2]
    try:
        from PIL import Image
    except ImportError:
        if os.environ.get("CI") == "true":
            print("Pillow is required under CI but is missing")
            return 1
        print("SKIPPED: Pillow not installed; install python3-pil to check the pictures under docs/")
        return SKIP

    docs = os.path.join(source, "docs")
    failures, compared = [], 0
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run([tarnex, os.path.join(source, "samples", "demo.si"), "-o", os.path.join(folder, "demo"),
                        "--enable_partial_flc", "--enable_partial_phoneme", "--gif"], check=True, capture_output=True)
        for name in sorted(os.listdir(docs)):
            stem, extension = os.path.splitext(name)
            if name == "tarnex.1" or extension == ".md":
                continue
            if name == PAGE_SCREENSHOT:
                with Image.open(os.path.join(docs, name)) as shown:
                    if shown.format != "PNG" or shown.size != PAGE_SCREENSHOT_SIZE:
                        failures.append(f"{name}: {shown.format} of {shown.size}, not the page's screenshot")
                compared += 1
                continue
            if extension == ".gif":
                output = os.path.join(folder, name)
                with open(os.path.join(docs, name), "rb") as shown:
                    same = os.path.exists(output) and open(output, "rb").read() == shown.read()
                if not same:
                    failures.append(f"{name} is not the GIF the program writes")
            elif extension == ".png":
                output = os.path.join(folder, stem + ".bmp")
                if not os.path.exists(output):
                    failures.append(f"{name}: the program writes no {stem}.bmp")
                    continue
                with Image.open(os.path.join(docs, name)) as shown, Image.open(output) as written:
                    if shown.mode != "P" or written.mode != "P":
                        failures.append(f"{name}: {shown.mode} against the BMP's {written.mode}, not paletted")
                    elif shown.size != written.size:
                        failures.append(f"{name}: {shown.size} against the BMP's {written.size}")
                    elif shown.getpalette() != written.getpalette():
                        failures.append(f"{name}: the palette differs from the BMP's")
                    elif shown.tobytes() != written.tobytes():
                        failures.append(f"{name}: the cells differ from the BMP's")
            else:
                failures.append(f"{name} under docs/ is not a picture made from the program's output")
                continue
            compared += 1

    for failure in failures:
        print(failure)
    if not failures:
        print(f"{compared} pictures under docs/ equal the program's output")
    return 1 if failures or compared == 0 else 0


if __name__ == "__main__":
    sys.exit(main())
