#!/usr/bin/env bash
# Builds the release archives of tarnex into a folder (default build/package/):
#   tarnex-<version>-linux-x86_64.tar.gz    tarnex, README.md, LICENSE, tarnex.1
#   tarnex-<version>-windows-x86_64.zip     tarnex.exe, README.md, LICENSE, tarnex.txt
# Each unpacks into a folder of its own name. The Windows program is built
# with MinGW-w64 (`windows-program` preset) and linked statically, so it runs on a
# bare Windows; tarnex.txt is the manual page as plain ASCII text, for a
# system without man, and the zip's text files end their lines in CRLF
# (tools/windows-texts.sh). Usage: tools/package.sh [folder]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
target=${1:-build/package}

tools/setup.sh --package
cmake --workflow --preset program >/dev/null
cmake --preset windows-program >/dev/null
cmake --build --preset windows-program >/dev/null

version=$(build/program/tarnex --version | sed -n 's/^tarnex //p')
if [ -z "$version" ]; then
    echo "build/program/tarnex does not tell its version" >&2
    exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$target"
target=$(cd "$target" && pwd)

# The installs strip the programs, as their own install rules place them.
linux=tarnex-$version-linux-x86_64
cmake --install build/program --prefix "$work/linux-install" --strip >/dev/null
mkdir "$work/$linux"
cp "$work/linux-install/bin/tarnex" "$work/linux-install/share/man/man1/tarnex.1" README.md LICENSE "$work/$linux/"
tar -C "$work" --owner=0 --group=0 --numeric-owner -czf "$target/$linux.tar.gz" "$linux"

windows=tarnex-$version-windows-x86_64
cmake --install build/windows-program --prefix "$work/windows-install" --strip >/dev/null
mkdir "$work/$windows"
cp "$work/windows-install/bin/tarnex.exe" "$work/$windows/"
tools/windows-texts.sh "$version" "$work/$windows"
rm -f "$target/$windows.zip"
(cd "$work" && zip -q -X -r "$target/$windows.zip" "$windows")

cd "$root"
ls -l "$target/$linux.tar.gz" "$target/$windows.zip"
