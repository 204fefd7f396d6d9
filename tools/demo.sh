#!/usr/bin/env bash
# Builds tarnex and extracts the bundled demo script file into demo-out/.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh --minimal
cmake --workflow --preset demo >/dev/null
rm -rf demo-out
mkdir -p demo-out
build/demo/tarnex samples/demo.si -o demo-out/demo --enable_report --enable_partial_flc --enable_partial_phoneme --gif
echo
echo "Extracted into $(pwd)/demo-out:"
ls -l demo-out
