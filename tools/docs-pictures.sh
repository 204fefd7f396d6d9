#!/usr/bin/env bash
# Makes every picture under docs/ anew from samples/demo.si with the program
# itself: the still image and the first four frames of both animations as PNG
# files that keep the BMP's palette and every cell's index (only the container
# changes), and the FLC animation's GIF as the program writes it. Each PNG is
# named after the BMP it comes from. Needs Pillow for the system's Python
# (python3-pil, which tools/setup.sh installs). Last, a screenshot of the page
# that --html writes for the demo, taken by headless Chromium (also installed
# by tools/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --workflow --preset program >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/program/tarnex samples/demo.si -o "$work/demo" --enable_partial_flc --enable_partial_phoneme --gif >/dev/null
mkdir "$work/page"
build/program/tarnex samples/demo.si -o "$work/page/demo.si" --gif --html >/dev/null

rm -f docs/*.png docs/*.gif
cp "$work/demo-flc-7.gif" docs/
/usr/bin/python3 - "$work" docs demo-bmp-4 demo-flc-7-{1..4} demo-phoneme-8-{1..4} <<'PYTHON'
import os
import sys
from PIL import Image

source, target, names = sys.argv[1], sys.argv[2], sys.argv[3:]
for name in names:
    with Image.open(os.path.join(source, name + ".bmp")) as picture:
        if picture.mode != "P":
            sys.exit(f"{name}.bmp opens as {picture.mode}, not as a paletted picture")
        picture.save(os.path.join(target, name + ".png"), optimize=False)
PYTHON
/usr/bin/python3 - "$work/page/demo.si-index.html" docs/demo-index-page.png <<'PYTHON'
import base64
import pathlib
import sys

sys.path.insert(0, "tests/integration")
import browser

page_path, target = sys.argv[1], sys.argv[2]
chromium = browser.find_chromium()
if chromium is None:
    sys.exit("Chromium is not installed (tools/setup.sh installs it): no screenshot of the page")
page = browser.Browser(chromium, 1100, 960)
try:
    page.call("Page.enable")
    page.call("Page.navigate", url=pathlib.Path(page_path).resolve().as_uri())
    page.wait_for("Page.loadEventFired")
    page.evaluate("Promise.all(Array.from(document.images, image => image.decode()))")
    shot = page.call("Page.captureScreenshot", format="png",
                     clip={"x": 0, "y": 0, "width": 1100, "height": 790, "scale": 1})
    pathlib.Path(target).write_bytes(base64.b64decode(shot["data"]))
finally:
    page.close()
PYTHON
ls docs
