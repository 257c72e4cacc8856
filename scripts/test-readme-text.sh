#!/usr/bin/env bash
# Checks README.txt as scripts/readme-text.sh makes it from README.md for the Windows archive
# (make test runs this through ctest):
#
#   test-readme-text.sh [README.md]
#
# - it starts with the UTF-8 byte-order mark, and every line ends in CRLF;
# - no line is wider than 80 columns (a character of East Asian width counting as two);
# - no markup is left: no code fences, table rows or bold marks, no backtick but those the
#   text holds (PowerShell's sign in "PowerShell reads $ and ` as its own signs");
# - every table cell's text, and the names in Cyrillic and Japanese, are there.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readme=${1:-$here/../README.md}

failures=0
fail() {
    echo "test-readme-text: $*" >&2
    failures=$((failures + 1))
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$here/readme-text.sh" "$readme" >"$work/README.txt"
awk '/^<!-- The user'"'"'s part ends here/ { exit } { print }' "$readme" >"$work/user.md"

[[ $(head -c 3 "$work/README.txt" | od -An -tx1 | tr -d ' ') == efbbbf ]] ||
    fail "README.txt does not start with the UTF-8 byte-order mark"
# Every line feed after a carriage return, and the text ends with one.
bare=$(LC_ALL=C grep -c $'[^\r]$' "$work/README.txt" || true)
((bare == 0)) || fail "$bare lines of README.txt do not end in CRLF"
[[ $(tail -c 2 "$work/README.txt" | od -An -tx1 | tr -d ' ') == 0d0a ]] ||
    fail "README.txt does not end with CRLF"

# The text, less the byte-order mark and the carriage returns.
LC_ALL=C sed -e '1s/^\xef\xbb\xbf//' -e 's/\r$//' "$work/README.txt" >"$work/text"
widest=$(LC_ALL=C.UTF-8 wc -L <"$work/text")
if ((widest > 80)); then
    line=0
    while IFS= read -r text; do
        line=$((line + 1))
        columns=$(printf '%s' "$text" | LC_ALL=C.UTF-8 wc -L)
        ((columns <= 80)) || fail "line $line is $columns columns wide: $text"
    done <"$work/text"
fi

grep -n '^```\|^ *|\|\*\*' "$work/text" >&2 && fail "README.txt holds markdown markup (above)"
# shellcheck disable=SC2016 # backticks looked for, not a command
spans=$(grep -o '`` ` ``' "$work/user.md" | wc -l)
backticks=$(tr -cd '`' <"$work/text" | wc -c)
((backticks == spans)) ||
    fail "README.txt holds $backticks backticks, where the text holds $spans"

# Whitespace folded, so that a text wrapped across lines is found.
tr '\n' ' ' <"$work/text" | tr -s ' ' >"$work/folded"
contains() {
    grep -Fq -- "$1" "$work/folded" || fail "README.txt lacks: $1"
}
contains 'PowerShell reads $ and ` as its own signs'
contains 'Карта becomes ?????'
contains '地図 gives 地図._図'
# Each cell of each table, as text: its code spans without their backticks.
missing=$(LC_ALL=C awk -v folded="$(cat "$work/folded")" '
    /^\|/ && !/^\|[-| ]+\|$/ {
        n = split(substr($0, 2, length($0) - 2), cells, "|")
        for (i = 1; i <= n; i++) {
            cell = cells[i]
            gsub(/`/, "", cell)
            gsub(/  +/, " ", cell)
            gsub(/^ | $/, "", cell)
            if (cell != "" && index(folded, cell) == 0) print cell
        }
    }' "$work/user.md")
[[ -z $missing ]] || fail "README.txt lacks these table cells: $missing"

# The same README gives the same bytes.
bash "$here/readme-text.sh" "$readme" | cmp -s - "$work/README.txt" ||
    fail "a second conversion gives other bytes"

((failures == 0)) || exit 1
echo "test-readme-text: README.txt is plain text in UTF-8 with a byte-order mark and CRLF," \
    "at most 80 columns wide, every table cell and the backtick kept"
