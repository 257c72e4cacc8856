#!/usr/bin/env bash
# The page's part of `make bench`: the typical mission and a 64 MiB text chunk, through the page,
# through the browser's floor (web/test/floor_page.html, the same reading and the same sink) and
# through the program built with optimisation, in BENCH_WEB_ROUNDS rounds (9), in each engine of
# BENCH_WEB_ENGINES (chromium,firefox; webkit too where wanted), as ratios of the medians from
# one run; the new worker's start after Clear; the memory of the browser above the page idle;
# a session of BENCH_WEB_SESSION (500) typical missions in one choice: the time to the last row's
# result and the longest frame while they work (0: none), in the page's browser and as a
# browser's first choice; BENCH_WEB_AGAINST=PAGE times that first choice on another build of the
# page too, in turn with this one (such as the page before a change).
#
#   bench-web.sh WEB_BUILD BENCH_BUILD
#
# BENCH_WEB_LARGEST=1 adds a mission just under the 512 MiB the page takes (a few minutes more an
# engine, and 1 GiB of disk in BENCH_BUILD for a while): the page's peak memory at its limit,
# four of them repaired and saved by Download all, and what the browser holds 60 s after Clear.
set -euo pipefail
web=$(cd "$1" && pwd)
bench=$(cd "$2" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
engines=${BENCH_WEB_ENGINES:-chromium,firefox}
packages=()
for engine in ${engines//,/ }; do
    case $engine in
    chromium) packages+=(chromium) ;;
    firefox) packages+=(firefox-esr) ;;
    webkit) packages+=(webkit2gtk-driver xvfb) ;;
    *) echo "bench-web: no engine $engine (chromium, firefox, webkit)" >&2; exit 2 ;;
    esac
done
bash "$root/scripts/web-test-tools.sh" "${packages[@]}"
work=$bench/web-work
rm -rf "$work" && mkdir -p "$work"
"$bench/tools/make-mission" "$work/typical.dat"
"$bench/tools/make-mission" --turn-text 67108864 "$work/text-64mib.dat"
largest=()
if [ -n "${BENCH_WEB_LARGEST:-}" ]; then
    # 511.3 MiB in all: the text chunk and the typical mission's other chunks.
    "$bench/tools/make-mission" --turn-text 534773760 "$work/text-511mib.dat"
    largest=(--largest "$work/text-511mib.dat")
fi
node "$root/web/test/bench_page.mjs" --page "$web/missionfix.html" --native "$bench/missionfix" \
    --work "$work" --rounds "${BENCH_WEB_ROUNDS:-9}" --engines "$engines" "${largest[@]}" \
    --session "${BENCH_WEB_SESSION:-500}" ${BENCH_WEB_AGAINST:+--against "$BENCH_WEB_AGAINST"} \
    "$work/typical.dat" "$work/text-64mib.dat"
rm -rf "$work"
