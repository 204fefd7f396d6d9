#!/usr/bin/env bash
# Makes every picture under docs/ anew from samples/demo.si with the program
# itself: the still image and the first four frames of both animations as PNG
# files that keep the BMP's palette and every cell's index (only the container
# changes), and the FLC animation's GIF as the program writes it. Each PNG is
# named after the BMP it comes from. Needs Pillow for the system's Python
# (python3-pil, which tools/setup.sh installs).
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --workflow --preset program >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/program/tarnex samples/demo.si -o "$work/demo" --enable_partial_flc --enable_partial_phoneme --gif >/dev/null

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
ls docs
