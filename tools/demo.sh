#!/usr/bin/env bash
# Builds tarnex and extracts the bundled demo script file into
# demo-out/samples/demo/, with the page of its objects (index.html there).
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh --minimal
cmake --workflow --preset demo >/dev/null
rm -rf demo-out
mkdir -p demo-out
build/demo/tarnex extract -C demo-out --report --flc --phoneme --gif --html samples/demo.si
echo
echo "Extracted into $(pwd)/demo-out/samples/demo (open index.html there in a browser):"
ls -l demo-out/samples/demo
