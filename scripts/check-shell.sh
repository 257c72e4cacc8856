#!/usr/bin/env bash
# Every shell script of the project through shellcheck, which must find nothing:
#
#   check-shell.sh
#
# The scripts are the files git knows, or would take (new ones not yet added, not ignored),
# named *.sh or starting with a shell's #! line. shellcheck follows what they source (-x) from
# the top folder, where the paths of their "# shellcheck source=" lines start. A rule is only
# ever switched off in place, on the line or command it concerns, with the reason beside it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

fail() {
    echo "check-shell: $*" >&2
    exit 1
}

command -v shellcheck >/dev/null || fail "needs shellcheck (Debian's shellcheck)"
listed=$(git ls-files --cached --others --exclude-standard | sort) ||
    fail "needs git and the project's git work tree, to tell its files from the builds'"
scripts=()
while IFS= read -r file; do
    # A file git knows may be gone from the work tree before its removal is committed.
    [ -f "$file" ] || continue
    if [[ $file == *.sh ]] || head -n 1 "$file" | grep -Eq '^#!(/usr)?/bin/(env +)?(ba|da)?sh( |$)'
    then
        scripts+=("$file")
    fi
done <<<"$listed"
[ ${#scripts[@]} -gt 0 ] || fail "found no shell script in $(pwd)"

shellcheck --external-sources "${scripts[@]}"
echo "shellcheck $(shellcheck --version | sed -n 's/^version: //p'): nothing found in" \
    "${scripts[*]}"
