#!/usr/bin/env bash
# Builds tarnex and shows what it does.
set -euo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh --minimal
cmake --workflow --preset release >/dev/null
build/release/tarnex || true
