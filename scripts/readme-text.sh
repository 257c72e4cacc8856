#!/usr/bin/env bash
# The user's part of README.md as the plain text of README.txt, for the Windows archive, to be
# read in Notepad:
#
#   readme-text.sh README.md >README.txt
#
# - the part above the line that starts "<!-- The user's part ends here";
# - rendered by Debian's pandoc as plain text wrapped at 80 columns (a character of East Asian
#   width counting as two), with readme-text.lua beside this script making the tables a block
#   a row and letting long code spans wrap like words;
# - UTF-8 with a byte-order mark, which Notepad needs to tell UTF-8 (on Windows 7 and 8 it
#   would show Карта and 地図 as other characters without one), and CRLF line ends.
#
# The same README.md and the same pandoc give the same bytes on every machine.
set -euo pipefail
readme=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

end_marker='<!-- The user'"'"'s part ends here'
grep -q "^$end_marker" "$readme" || {
    echo "readme-text: $readme has no line starting '$end_marker'" >&2
    exit 1
}
command -v pandoc >/dev/null || {
    echo "readme-text: pandoc is missing (scripts/ensure-packages.sh pandoc installs it)" >&2
    exit 1
}

printf '\357\273\277'
# Pandoc's own markdown, which reads the tables' cells as the GitHub page shows them; no smart
# quotes or dashes: the text keeps its own characters.
awk -v end_marker="$end_marker" 'index($0, end_marker) == 1 { exit } { print }' "$readme" |
    pandoc --from markdown-smart --to plain --columns 80 --lua-filter "$here/readme-text.lua" |
    sed 's/$/\r/'
