#!/usr/bin/env bash
# Builds tarnex.exe and its tests for Windows (`windows` preset, MinGW-w64),
# runs the tests under Wine, then extracts samples/demo.si with tarnex.exe and
# with the Linux program (`program` preset), with each set of switches below,
# and compares what they write byte for byte: every file, standard error, and
# standard output but for the time the run took; then the same for the
# commands, whose printed paths are read with "/" for a backslash.
# Usage: tools/windows-check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

tools/setup.sh --windows
cmake --workflow --preset windows
cmake --workflow --preset program >/dev/null

work=$(mktemp -d)
export WINEPREFIX=$root/build/windows/wine WINEDEBUG=-all
cleanup() {
    wineserver -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
sh cmake/wine-server.sh start >/dev/null

switch_sets=(
    ""
    "--enable_report"
    "--enable_partial_flc"
    "--enable_partial_phoneme"
    "--gif"
    "--manifest"
    "--enable_report --enable_partial_flc --enable_partial_phoneme --gif --manifest"
)
failed=0
for switches in "${switch_sets[@]}"; do
    for system in linux windows; do
        mkdir -p "$work/$system"
        rm -rf "${work:?}/$system/"*
        cp samples/demo.si "$work/$system/"
    done
    # Both run in the folder of their input, so every name in the outputs is the same.
    # shellcheck disable=SC2086
    (cd "$work/linux" && "$root/build/program/tarnex" demo.si $switches >../linux.out 2>../linux.err) ||
        echo "linux: status $?" >>"$work/linux.err"
    # shellcheck disable=SC2086
    (cd "$work/windows" && wine "$root/build/windows/tarnex.exe" demo.si $switches >../windows.out 2>../windows.err) ||
        echo "windows: status $?" >>"$work/windows.err"
    sed -i '/^Time elapsed: /d' "$work/linux.out" "$work/windows.out"
    label=${switches:-"(no switches)"}
    if diff -r "$work/linux" "$work/windows" >/dev/null && cmp -s "$work/linux.out" "$work/windows.out" &&
        cmp -s "$work/linux.err" "$work/windows.err"; then
        echo "same outputs: $label ($(find "$work/windows" -type f | wc -l) files)"
    else
        echo "DIFFERENT outputs: $label"
        diff -r "$work/linux" "$work/windows" || true
        diff "$work/linux.out" "$work/windows.out" || true
        diff "$work/linux.err" "$work/windows.err" || true
        failed=1
    fi
done
# The commands: the same files, and the same lines but for the time and the
# separator of the paths they print (a backslash on Windows).
command_sets=(
    "extract -v -C out --html --manifest --gif demo.si"
    "extract -C out --report --flc --phoneme demo.si copy/demo.si"
    "list demo.si copy/demo.si"
    "check demo.si"
)
for command in "${command_sets[@]}"; do
    for system in linux windows; do
        rm -rf "${work:?}/$system"
        mkdir -p "$work/$system/copy"
        cp samples/demo.si "$work/$system/"
        cp samples/demo.si "$work/$system/copy/"
    done
    # shellcheck disable=SC2086
    (cd "$work/linux" && "$root/build/program/tarnex" $command >../linux.out 2>../linux.err) ||
        echo "linux: status $?" >>"$work/linux.err"
    # shellcheck disable=SC2086
    (cd "$work/windows" && wine "$root/build/windows/tarnex.exe" $command >../windows.out 2>../windows.err) ||
        echo "windows: status $?" >>"$work/windows.err"
    sed -i -e 's/, [0-9]*\.[0-9][0-9] s$/, T s/' "$work/linux.err" "$work/windows.err"
    sed -i -e 's|\\|/|g' "$work/windows.out" "$work/windows.err"
    if diff -r "$work/linux" "$work/windows" >/dev/null && cmp -s "$work/linux.out" "$work/windows.out" &&
        cmp -s "$work/linux.err" "$work/windows.err"; then
        echo "same outputs: tarnex $command ($(find "$work/windows" -type f | wc -l) files)"
    else
        echo "DIFFERENT outputs: tarnex $command"
        diff -r "$work/linux" "$work/windows" || true
        diff "$work/linux.out" "$work/windows.out" || true
        diff "$work/linux.err" "$work/windows.err" || true
        failed=1
    fi
done
exit $failed
