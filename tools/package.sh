#!/usr/bin/env bash
# Builds the release archives of tarnex into a folder (default build/package/):
#   tarnex-<version>-linux-x86_64.tar.gz    tarnex, README.md, LICENSE, tarnex.1, demo.si
#   tarnex-<version>-windows-x86_64.zip     tarnex.exe, README.md, LICENSE, tarnex.txt, demo.si
# Each unpacks into a folder of its own name. README.md there is the users'
# short one (tools/users-README.md; for Windows tools/users-README-windows.md,
# with cmd and PowerShell), not the developers'. The Linux program has
# the C++ runtime linked in, and its README names the oldest C library it
# runs with, read from the program's symbols. The Windows program is built
# with MinGW-w64 (`windows-program` preset) and linked statically, so it runs on a
# bare Windows; tarnex.txt is the manual page as plain ASCII text, for a
# system without man, as Windows has it (its statuses, no signals or links), and the zip's text files end their lines in CRLF
# (tools/windows-texts.sh). Usage: tools/package.sh [folder]
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
target=${1:-build/package}

tools/setup.sh --package
cmake --preset program -B build/package-linux -DTARNEX_STATIC_RUNTIME=ON >/dev/null
cmake --build build/package-linux >/dev/null
cmake --preset windows-program >/dev/null
cmake --build --preset windows-program >/dev/null

version=$(build/package-linux/tarnex --version | sed -n 's/^tarnex //p')
if [ -z "$version" ]; then
    echo "build/package-linux/tarnex does not tell its version" >&2
    exit 1
fi
# The newest symbol version the program asks of the C library is the oldest
# C library it runs with; nothing of the C++ runtime may be asked for.
glibc=$(objdump -T build/package-linux/tarnex | grep -o 'GLIBC_[0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -n 1)
if objdump -T build/package-linux/tarnex | grep -q 'GLIBCXX_\|CXXABI_'; then
    echo "build/package-linux/tarnex still needs the C++ runtime" >&2
    exit 1
fi

# The users' README, with the version and what the program needs.
userReadme() {
    sed -e "s/@VERSION@/$version/" -e "s/@SYSTEM@/$1/" "${2:-tools/users-README.md}"
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$target"
target=$(cd "$target" && pwd)

# The installs strip the programs, as their own install rules place them.
linux=tarnex-$version-linux-x86_64
cmake --install build/package-linux --prefix "$work/linux-install" --strip >/dev/null
mkdir "$work/$linux"
cp "$work/linux-install/bin/tarnex" "$work/linux-install/share/man/man1/tarnex.1" LICENSE samples/demo.si "$work/$linux/"
userReadme "Linux on x86-64 with the GNU C library $glibc or later; nothing else." >"$work/$linux/README.md"
tar -C "$work" --owner=0 --group=0 --numeric-owner -czf "$target/$linux.tar.gz" "$linux"

windows=tarnex-$version-windows-x86_64
cmake --install build/windows-program --prefix "$work/windows-install" --strip >/dev/null
mkdir "$work/$windows"
cp "$work/windows-install/bin/tarnex.exe" samples/demo.si "$work/$windows/"
userReadme "64-bit Windows; nothing else (no DLL is needed)." tools/users-README-windows.md >"$work/users-README.md"
tools/windows-texts.sh "$version" "$work/$windows" "$work/users-README.md"
rm -f "$target/$windows.zip"
(cd "$work" && zip -q -X -r "$target/$windows.zip" "$windows")

cd "$root"
ls -l "$target/$linux.tar.gz" "$target/$windows.zip"
echo "The Linux program needs the GNU C library $glibc or later."
