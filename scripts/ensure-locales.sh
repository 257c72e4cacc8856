#!/usr/bin/env bash
# Makes the locales the Windows tests run wine in, when they are missing (Debian's `locales`
# package holds their sources): English with UTF-8 names, as a Windows user's files have names
# in any language (wine's ANSI code page is then 1252 and its texts English, which the tests
# expect), and Japanese for code page 932.
#
#   ensure-locales.sh LANGUAGE...     (en_US ja_JP)
set -euo pipefail
for language in "$@"; do
    if ! locale -a 2>/dev/null | grep -qix "$language.utf-\{0,1\}8"; then
        echo "generating the locale $language.UTF-8"
        localedef -i "$language" -f UTF-8 "$language.UTF-8"
    fi
done
