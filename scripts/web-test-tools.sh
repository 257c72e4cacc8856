#!/usr/bin/env bash
# What the page's tests and its bench run on: the browsers named (Debian's packages) and the
# npm packages of web/package-lock.json, at their locked versions.
#
#   web-test-tools.sh PACKAGE...      (chromium, firefox-esr, webkit2gtk-driver, xvfb)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# npm may come with the machine's node; Debian's npm only where there is none.
command -v npm >/dev/null || bash "$root/scripts/ensure-packages.sh" npm
bash "$root/scripts/ensure-packages.sh" "$@"
# The versions of package-lock.json, without their install scripts: puppeteer's would download
# a browser of its own, and the tests run Debian's.
(cd "$root/web" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
