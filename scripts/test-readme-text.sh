#!/usr/bin/env bash
# Checks README.txt as scripts/readme-text.sh makes it from README.md for the Windows archive
# (make test runs this through ctest), by properties that a faulty rendering breaks:
#
#   test-readme-text.sh [README.md]
#
# - it starts with the UTF-8 byte-order mark, and every line ends in CRLF;
# - no line is wider than 80 columns, a character of East Asian width counting as two;
# - no markup is left: no code fences, table rows or bold marks, and no backtick but those the
#   text holds (PowerShell's sign in "PowerShell reads $ and ` as its own signs");
# - every word of every paragraph, list item, code block and table cell of the user's part is
#   there, in order (a table's heading row aside: README.txt names the heading at each cell).
# Without pandoc it skips (status 77), naming what is missing.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
readme=${1:-$here/../README.md}

if ! command -v pandoc >/dev/null; then
    echo "test-readme-text: SKIPPED: pandoc is missing (make deps installs it)"
    exit 77
fi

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
line=0
while IFS= read -r text; do
    line=$((line + 1))
    # wc -L counts display columns: two for a character of East Asian width.
    columns=$(printf '%s' "$text" | LC_ALL=C.UTF-8 wc -L)
    ((columns <= 80)) || fail "line $line is $columns columns wide: $text"
done <"$work/text"

grep -n '^```\|^ *|\|\*\*' "$work/text" >&2 && fail "README.txt holds markdown markup (above)"
# shellcheck disable=SC2016 # backticks looked for, not a command
spans=$(grep -o '`` ` ``' "$work/user.md" | wc -l)
backticks=$(tr -cd '`' <"$work/text" | wc -c)
((backticks == spans)) ||
    fail "README.txt holds $backticks backticks, where the text holds $spans"
tr '\n' ' ' <"$work/text" | tr -s ' ' | grep -Fq 'PowerShell reads $ and ` as its own signs' ||
    fail "README.txt lacks the backtick of: PowerShell reads \$ and \` as its own signs"

# The words of the markdown, its marks taken off, each found in README.txt after the one
# before it. Marks: bold, italic and code, a table's bars, a heading's or a list item's sign.
LC_ALL=C awk '
    /^\|/ { row++ } !/^\|/ { row = 0 }
    row == 1 || /^\|[-| :]+\|$/ || /^```/ { next } # a heading row, a rule, a fence
    {
        gsub(/\*|`/, "")
        if (row > 0) gsub(/\|/, " ")
        n = split($0, words, /[ \t]+/)
        for (i = 1; i <= n; i++) {
            if (words[i] != "" && words[i] !~ /^(#+|-)$/) print words[i]
        }
    }' "$work/user.md" >"$work/markdown-words"
LC_ALL=C awk '{ n = split($0, words, /[ \t]+/); for (i = 1; i <= n; i++) if (words[i] != "") print words[i] }' \
    "$work/text" >"$work/text-words"
missing=$(LC_ALL=C awk '
    NR == FNR { text[++count] = $0; next }
    {
        while (at < count && text[at + 1] != $0) at++
        if (at == count) { print FNR ": " $0; exit }
        at++
    }' "$work/text-words" "$work/markdown-words")
[[ -z $missing ]] ||
    fail "README.txt lacks word $missing of the markdown's words, or has it out of order"

((failures == 0)) || exit 1
echo "test-readme-text: README.txt is plain text in UTF-8 with a byte-order mark and CRLF," \
    "at most 80 columns wide, every word of the markdown kept in order, and the backtick"
