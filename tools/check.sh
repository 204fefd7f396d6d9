#!/usr/bin/env bash
# Builds tarnex and runs every test: a release build (warnings are errors) and
# an AddressSanitizer + UndefinedBehaviorSanitizer build of the whole suite.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh
# No file includes a room above its own (ARCHITECTURE.md).
tools/check-rooms.py
cmake --workflow --preset test
cmake --workflow --preset test-sanitize
