#!/usr/bin/env bash
# Installs what this machine lacks for building and testing tarnex, using
# apt-get and only for what is missing. Usage:
#   tools/setup.sh            build tools, GoogleTest, the decoders the tests use (ffmpeg, Pillow) and Chromium
#   tools/setup.sh --minimal  only what building the program needs
#   tools/setup.sh --windows  also the MinGW-w64 cross compiler, Wine and GoogleTest's sources
#                             (the `windows` preset and its tests)
#   tools/setup.sh --package  what tools/package.sh needs: both compilers, groff and zip
#   tools/setup.sh --all      all of the above, and clang with libFuzzer, Google Benchmark and GNU time
set -euo pipefail

mode=${1:-tests}
wanted=()

need_command() { command -v "$1" >/dev/null 2>&1 || wanted+=("$2"); }
need_package() { dpkg -s "$1" >/dev/null 2>&1 || wanted+=("$1"); }

need_command cmake cmake
need_command ninja ninja-build
need_command g++ g++
need_package nlohmann-json3-dev
if [ "$mode" != "--minimal" ] && [ "$mode" != "--package" ]; then
    need_package libgtest-dev
    need_command python3 python3
    need_command ffprobe ffmpeg
    # Pillow for the system's Python, which the GIF and picture checks run under.
    need_package python3-pil
    # man renders the manual page in the install test.
    need_package man-db
    # The page that --html writes is checked in a real browser.
    need_command chromium chromium
fi
if [ "$mode" = "--windows" ] || [ "$mode" = "--package" ] || [ "$mode" = "--all" ]; then
    # The -posix flavour: its C++ library has the threads GoogleTest and
    # std::filesystem's helpers use.
    need_command x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
fi
if [ "$mode" = "--windows" ] || [ "$mode" = "--all" ]; then
    # 64-bit Wine alone runs the tests: the program and its tests are 64-bit.
    need_package wine
    need_package wine64
    # GoogleTest as sources, built by the cross build for Windows.
    need_package googletest
    # The console test types into Wine's cmd in a terminal that tmux keeps.
    need_command tmux tmux
fi
if [ "$mode" = "--package" ]; then
    # groff writes the manual page as text for the Windows archive.
    need_command groff groff-base
    need_command zip zip
fi
if [ "$mode" = "--all" ]; then
    need_command clang++ clang
    need_package libbenchmark-dev
    need_command /usr/bin/time time
    need_command col bsdextrautils
    need_command zip zip
fi

install_wanted() {
    if [ ${#wanted[@]} -eq 0 ]; then
        return
    fi
    echo "Installing: ${wanted[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends "${wanted[@]}" >/dev/null
    wanted=()
}

install_wanted
if [ "$mode" = "--all" ]; then
    # libFuzzer and the sanitizer runtimes come in a package named after the
    # installed clang's major version, known only once clang is there.
    clang_major=$(clang++ -dumpversion | cut -d. -f1)
    need_package "libclang-rt-$clang_major-dev"
    install_wanted
fi
