#!/usr/bin/env bash
# The page's part of `make bench`: the typical mission and a 64 MiB text chunk, through the page
# in headless Chromium and through the program built with optimisation, as ratios from one run.
#
#   bench-web.sh WEB_BUILD BENCH_BUILD
set -euo pipefail
web=$(cd "$1" && pwd)
bench=$(cd "$2" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
command -v npm >/dev/null || bash "$root/scripts/ensure-packages.sh" npm
bash "$root/scripts/ensure-packages.sh" chromium
(cd "$root/web/test" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
work=$bench/web-work
rm -rf "$work" && mkdir -p "$work"
"$bench/tools/make-mission" "$work/typical.dat"
"$bench/tools/make-mission" --turn-text 67108864 "$work/text-64mib.dat"
node "$root/web/test/bench_page.mjs" --page "$web/missionfix.html" --native "$bench/missionfix" \
    --work "$work" "$work/typical.dat" "$work/text-64mib.dat"
rm -rf "$work"
