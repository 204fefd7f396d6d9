#!/usr/bin/env bash
# Writes the text files of the Windows archive into a folder: README.md and
# LICENSE as they are, and the manual page as plain text (tarnex.txt), all
# with CRLF line ends, which every Windows editor shows as lines. The manual
# is plain ASCII without a byte-order mark and without words split across
# lines, footed with the program's name and version.
# Usage: tools/windows-texts.sh <version> <folder> [<readme>]  (README.md by default)
set -euo pipefail
if [ $# -ne 2 ] && [ $# -ne 3 ]; then
    echo "usage: $0 <version> <folder> [<readme>]" >&2
    exit 2
fi
version=$1
folder=$2
readme=$(realpath "${3:-$(dirname "$0")/../README.md}")
cd "$(dirname "$0")/.."

crlf() {
    sed -e 's/\r$//' -e 's/$/\r/' "$1"
}

crlf "$readme" >"$folder/README.md"
crlf LICENSE >"$folder/LICENSE"
# The page's operating system, named in its head and foot, is the program
# and its version; hyphenation off. groff's ASCII device writes quotes,
# angle brackets and the like as plain ASCII (", <...>, <=, x); -P-cbou
# leaves out the backspaced bold and underlining.
page=$(mktemp)
trap 'rm -f "$page"' EXIT
{
    # The page as Windows has it: its statuses, names and examples.
    printf '.nr doc-hyphen-flags 0\n.nr windows 1\n.ds doc-volume-operating-system tarnex %s\n' "$version"
    sed -e "s/^\\.Os\$/.Os tarnex $version/" docs/tarnex.1
} >"$page"
groff -mdoc -Tascii -P-cbou -ww "$page" | sed -e 's/$/\r/' >"$folder/tarnex.txt"
