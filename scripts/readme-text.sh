#!/usr/bin/env bash
# The user's part of README.md as the plain text of README.txt, for the Windows archive, to be
# read in Notepad:
#
#   readme-text.sh README.md >README.txt
#
# - the part above the line that starts "<!-- The user's part ends here";
# - UTF-8 with a byte-order mark, which Notepad needs to tell UTF-8 (on Windows 7 and 8 it
#   would show Карта and 地図 as other characters without one), and CRLF line ends;
# - every character that is text kept, markup dropped: a code span keeps what it holds, its
#   backticks included when it holds some (`` ` `` is a backtick), bold and italic marks go,
#   a link becomes "text (address)", a heading is underlined, a code block is indented by 4;
# - paragraphs, list items and tables wrapped at 80 columns, a character of East Asian width
#   counting as two, a short code span never broken: a table becomes one block a row, each
#   cell as "heading: text", the first on a line of its own and the others indented below
#   it. Code blocks are kept as they are, and must fit themselves.
#
# The same README.md gives the same bytes on every machine: only bytes are looked at (C
# locale), by POSIX awk.
set -euo pipefail
readme=$1
export LC_ALL=C

end_marker='<!-- The user'"'"'s part ends here'
grep -q "^$end_marker" "$readme" || {
    echo "readme-text: $readme has no line starting '$end_marker'" >&2
    exit 1
}

printf '\357\273\277'
awk -v end_marker="$end_marker" '
BEGIN {
    width = 80
    keep_whole = 50 # a code span up to this wide is never broken across lines
    last_blank = 1
    for (i = 1; i < 256; i++) byte_of[sprintf("%c", i)] = i
}

# The columns a UTF-8 text takes: continuation bytes take none, characters from U+3000 to
# U+DFFF (CJK, kana, Hangul; lead bytes E3 to ED) and those beyond U+FFFF two, the rest one.
function columns(text,    n, i, b) {
    n = 0
    for (i = 1; i <= length(text); i++) {
        b = byte_of[substr(text, i, 1)]
        if (b < 128 || (b >= 192 && b < 227) || (b >= 238 && b < 240)) n++
        else if (b >= 227 && b < 238 || b >= 240) n += 2
    }
    return n
}

# Markup of the running text outside code spans: bold and italic marks, links, escapes.
function plain(text,    out, m) {
    gsub(/\*\*/, "", text)
    out = ""
    while (match(text, /\*[^* ][^*]*\*/)) {
        out = out substr(text, 1, RSTART - 1) substr(text, RSTART + 1, RLENGTH - 2)
        text = substr(text, RSTART + RLENGTH)
    }
    text = out text
    out = ""
    while (match(text, /\[[^]]*\]\([^)]*\)/)) {
        m = substr(text, RSTART, RLENGTH)
        sub(/\]\(/, " (", m)
        out = out substr(text, 1, RSTART - 1) substr(m, 2)
        text = substr(text, RSTART + RLENGTH)
    }
    text = out text
    out = ""
    while (match(text, /\\[!-\/:-@[-`{-~]/)) {
        out = out substr(text, 1, RSTART - 1) substr(text, RSTART + 1, 1)
        text = substr(text, RSTART + RLENGTH)
    }
    return out text
}

# A run of text with its code spans: a span opens with a run of backticks and closes with a
# run of as many; what it holds is kept as it is, less one blank at each end when it has
# both. A run with no partner is text.
function inline(text,    out, open, fence, rest, closed, code) {
    out = ""
    while (match(text, /`+/)) {
        open = RSTART
        fence = substr(text, RSTART, RLENGTH)
        rest = substr(text, RSTART + RLENGTH)
        closed = 0
        code = ""
        while (match(rest, /`+/)) {
            if (RLENGTH == length(fence)) {
                closed = 1
                code = code substr(rest, 1, RSTART - 1)
                rest = substr(rest, RSTART + RLENGTH)
                break
            }
            code = code substr(rest, 1, RSTART + RLENGTH - 1)
            rest = substr(rest, RSTART + RLENGTH)
        }
        if (!closed) {
            out = out plain(substr(text, 1, open - 1)) fence
            text = substr(text, open + length(fence))
            continue
        }
        if (code ~ /^ .* $/ && code !~ /^ *$/) code = substr(code, 2, length(code) - 2)
        if (columns(code) <= keep_whole) gsub(/ /, "\001", code)
        out = out plain(substr(text, 1, open - 1)) code
        text = rest
    }
    return out plain(text)
}

function emit(line) {
    sub(/ +$/, "", line)
    gsub(/\001/, " ", line)
    printf "%s\r\n", line
}

# Words wrapped at the width: the first line starts with `first`, the others with `rest`.
function wrap(text, first, rest,    n, words, i, line, has) {
    n = split(text, words, / +/)
    line = first
    has = 0
    for (i = 1; i <= n; i++) {
        if (words[i] == "") continue
        if (has && columns(line " " words[i]) > width) {
            emit(line)
            line = rest words[i]
        } else {
            line = has ? line " " words[i] : line words[i]
        }
        has = 1
    }
    emit(line)
}

function blank() {
    if (!last_blank) emit("")
    last_blank = 1
}

# The cells of a table row, split at the bars outside code spans.
function cells(row, out,    n, i, c, in_code, cell) {
    sub(/^ *\|/, "", row)
    sub(/\| *$/, "", row)
    n = 0
    cell = ""
    in_code = 0
    for (i = 1; i <= length(row); i++) {
        c = substr(row, i, 1)
        if (c == "`") in_code = !in_code
        if (c == "|" && !in_code) {
            out[++n] = cell
            cell = ""
        } else {
            cell = cell c
        }
    }
    out[++n] = cell
    for (i = 1; i <= n; i++) {
        gsub(/^ +| +$/, "", out[i])
    }
    return n
}

function flush(    i, n, c, row) {
    if (kind == "paragraph") {
        wrap(inline(text), "", "")
    } else if (kind == "item") {
        wrap(inline(text), "- ", "  ")
    } else if (kind == "table") {
        for (i = 3; i <= rows; i++) {
            if (i > 3) emit("")
            n = cells(table[i], row)
            wrap(inline(heading[1]) ": " inline(row[1]), "", "  ")
            for (c = 2; c <= n; c++) {
                wrap(inline(heading[c]) ": " inline(row[c]), "    ", "      ")
            }
        }
    }
    if (kind != "") last_blank = 0
    kind = ""
    text = ""
    rows = 0
}

index($0, end_marker) == 1 { exit }

in_fence {
    if ($0 ~ /^```/) {
        in_fence = 0
        last_blank = 0
    } else {
        emit("    " $0)
    }
    next
}

/^```/ { flush(); blank(); in_fence = 1; next }

/^ *$/ { flush(); blank(); next }

/^#+ / {
    flush()
    blank()
    level = match($0, /[^#]/) - 1
    title = inline(substr($0, level + 2))
    emit(title)
    underline = ""
    for (i = columns(title); i > 0; i--) underline = underline (level == 1 ? "=" : "-")
    emit(underline)
    last_blank = 0
    next
}

/^ *\|/ {
    if (kind != "table") {
        flush()
        kind = "table"
    }
    table[++rows] = $0
    if (rows == 1) cells($0, heading)
    next
}

/^- / { flush(); kind = "item"; text = substr($0, 3); next }

kind == "item" && /^  / { text = text " " $0; next }

{
    if (kind != "paragraph") {
        flush()
        kind = "paragraph"
        text = $0
    } else {
        text = text " " $0
    }
}

END { flush() }
' "$readme"
