#!/usr/bin/env bash
# What the page's tests and its bench run on: the Debian packages named (the browsers for
# make test-web; unzip and python3, the zip writer's readers, for make test), node, and the npm
# packages of web/package-lock.json at their locked versions, installed again only when the lock
# has changed since they were (web/node_modules/.missionfix-lock keeps the lock they came from).
#
#   web-test-tools.sh [PACKAGE...]      (chromium, firefox-esr, webkit2gtk-driver, xvfb, unzip)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# node and npm may come with the machine; Debian's only where there are none.
command -v node >/dev/null || bash "$root/scripts/ensure-packages.sh" nodejs
command -v npm >/dev/null || bash "$root/scripts/ensure-packages.sh" npm
[ $# -eq 0 ] || bash "$root/scripts/ensure-packages.sh" "$@"
# The versions of package-lock.json, without their install scripts: puppeteer's would download
# a browser of its own, and the tests run Debian's.
stamp=$root/web/node_modules/.missionfix-lock
if ! cmp -s "$root/web/package-lock.json" "$stamp"; then
    (cd "$root/web" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
    cp "$root/web/package-lock.json" "$stamp"
fi
