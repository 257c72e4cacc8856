#!/usr/bin/env bash
# Makes the code-page tables of text/code_pages/ anew from Windows' own conversion: runs
# code-page-tables.exe (tests/door/code_page_tables.cpp) under wine, set up as for the tests
# (scripts/wine-setup.sh), and writes each page's file there, headed by the wine version and
# the locale it ran under.
#
#   make-code-page-tables.sh WINDOWS_BUILD TABLES_PROGRAM FOLDER
#
# WINDOWS_BUILD is where wine's emulation is kept (as for make test-windows); the tables land in
# FOLDER (text/code_pages). Exit status 0 when every page is written, 1 when one is not, 2 when
# the program cannot be run at all (EMULATION FAILURE).
set -euo pipefail
mkdir -p "$1"
windows=$(realpath "$1")
program=$(realpath "$2")
folder=$(realpath "$3")
here=$(dirname "${BASH_SOURCE[0]}")
[ -f "$program" ] || { echo "make-code-page-tables: $program is missing" >&2; exit 1; }

# shellcheck source=scripts/wine-setup.sh
source "$here/wine-setup.sh"
wine_setup "$windows"

echo "running $program under $WINE_DESCRIPTION"
started=$SECONDS
# Wine reads a path that starts with a slash as one on the current drive, Z:, the machine's root.
(cd "$folder" && "$WINE_RUN" "$program" "$folder" </dev/null) 2>&1 | tr -d '\r'
echo "code-page tables made in $((SECONDS - started)) s, in $folder"
