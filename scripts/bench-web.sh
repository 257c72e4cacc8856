#!/usr/bin/env bash
# The page's part of `make bench`: the typical mission and a 64 MiB text chunk, through the page
# in headless Chromium, through the browser's floor (web/test/floor_page.html) and through the
# program built with optimisation, in BENCH_WEB_ROUNDS rounds (9), as ratios of the medians
# from one run.
#
#   bench-web.sh WEB_BUILD BENCH_BUILD
#
# BENCH_WEB_LARGEST=1 adds a mission just under the 512 MiB the page takes (about a minute more,
# and 1 GiB of disk in BENCH_BUILD for a while), for the page's peak memory at its limit.
set -euo pipefail
web=$(cd "$1" && pwd)
bench=$(cd "$2" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bash "$root/scripts/web-test-tools.sh" chromium
work=$bench/web-work
rm -rf "$work" && mkdir -p "$work"
"$bench/tools/make-mission" "$work/typical.dat"
"$bench/tools/make-mission" --turn-text 67108864 "$work/text-64mib.dat"
missions=("$work/typical.dat" "$work/text-64mib.dat")
if [ -n "${BENCH_WEB_LARGEST:-}" ]; then
    # 511.3 MiB in all: the text chunk and the typical mission's other chunks.
    "$bench/tools/make-mission" --turn-text 534773760 "$work/text-511mib.dat"
    missions+=("$work/text-511mib.dat")
fi
node "$root/web/test/bench_page.mjs" --page "$web/missionfix.html" --native "$bench/missionfix" \
    --work "$work" --rounds "${BENCH_WEB_ROUNDS:-9}" "${missions[@]}"
rm -rf "$work"
