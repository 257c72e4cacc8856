#!/usr/bin/env bash
# The page's code-page tables (web/code_pages.js, made from the browser's decoders) against the
# shipped Windows program: for each name of web/test/name_cases.json, runs
# WINDOWS_BUILD/missionfix.exe under wine in the locale whose ANSI code page is the case's, on a
# mission of that name in a folder of its own, and writes what the program made of the name (the
# NAME chunk's bytes, the repaired copy's name, the result line) to WINDOWS_BUILD/web-codepages.json.
# Then, where the page is built (WEB_BUILD/missionfix.html) and Chromium is installed, the page
# is given the same names under the same code pages (web/test/page_test.mjs --only names) and
# compared with it; otherwise that part is skipped with the reason, and `make test-web` compares
# with the file later.
#
#   compare-web-codepages.sh NATIVE_BUILD WINDOWS_BUILD [WEB_BUILD]
#
# Sets wine up itself (scripts/wine-setup.sh) unless WINE_RUN says how to start the program, as
# at the end of scripts/test-windows.sh. A code page whose locale cannot be made here is left out
# of the file and named as skipped. Wine takes the ANSI code page from the Unix locale.
set -euo pipefail
native=$(realpath "$1")
windows=$(realpath "$2")
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
web=${3:-$root/build-web}
program=$windows/missionfix.exe
out=$windows/web-codepages.json
[ -f "$program" ] || { echo "compare-web-codepages: $program is missing (make windows builds it)" >&2; exit 1; }

if [ -z "${WINE_RUN:-}" ]; then
    # shellcheck source=scripts/wine-setup.sh
    source "$root/scripts/wine-setup.sh"
    wine_setup "$windows"
fi

declare -A locale_of=([1252]=en_US [1250]=pl_PL [1251]=ru_RU [1253]=el_GR [1254]=tr_TR
                      [1257]=lt_LT [932]=ja_JP [936]=zh_CN [949]=ko_KR [950]=zh_TW)
work=$windows/web-codepages
rm -rf "$work" && mkdir -p "$work"
"$native/tools/make-mission" "$work/mission.dat"

# One line a case: index, code page, name (names hold no tab or line end).
mapfile -t cases < <(node -e '
  const cases = require(process.argv[1]).cases;
  cases.forEach((c, i) => console.log([i, c.codePage, c.name].join("\t")));' "$root/web/test/name_cases.json")
declare -A skipped=()
for line in "${cases[@]}"; do
    IFS=$'\t' read -r index code_page name <<<"$line"
    language=${locale_of[$code_page]}
    if ! locale -a 2>/dev/null | grep -qix "$language.utf-\{0,1\}8"; then
        bash "$root/scripts/ensure-locales.sh" "$language" >/dev/null 2>&1 || true
    fi
    if ! locale -a 2>/dev/null | grep -qix "$language.utf-\{0,1\}8"; then
        skipped[$code_page]="no locale $language.UTF-8 here"
        continue
    fi
    folder=$work/$index
    mkdir "$folder"
    cp "$work/mission.dat" "$folder/$name"
    # shellcheck disable=SC2086 # WINE_RUN is words
    (cd "$folder" && LC_ALL=$language.UTF-8 timeout 60 $WINE_RUN "$program" "$name" </dev/null \
        >stdout.txt 2>stderr.txt) || true
done

node - "$root/web/test/name_cases.json" "$work" "$out" "$WINE_DESCRIPTION" "$program" <<'SCRIPT'
const fs = require('fs');
const path = require('path');
const [casesFile, work, out, under, program] = process.argv.slice(2);
const cases = require(casesFile).cases;
const made = [];
cases.forEach((c, i) => {
  const folder = path.join(work, String(i));
  if (!fs.existsSync(folder)) return;
  const stdout = fs.readFileSync(path.join(folder, 'stdout.txt'), 'latin1').split('\r\n');
  const line = stdout.find((l) => l === 'OK!' || l.startsWith('FAIL:')) ?? '(none)';
  const outputs = fs.readdirSync(folder).filter((f) => f !== c.name && !f.endsWith('.txt') &&
                                                       !f.endsWith('.bmp'));
  const entry = {codePage: c.codePage, name: c.name, line};
  if (outputs.length === 1) {
    const bytes = fs.readFileSync(path.join(folder, outputs[0]));
    const chunk = bytes.subarray(28, 60);
    const end = chunk.indexOf(0);
    entry.copy = outputs[0];
    entry.nameChunk = Buffer.from(chunk.subarray(0, end < 0 ? 32 : end)).toString('hex');
  }
  made.push(entry);
});
fs.writeFileSync(out, JSON.stringify({program, under, cases: made}, null, 1) + '\n');
console.log(`compare-web-codepages: ${program} under ${under} on ${made.length} names, in ${out}`);
SCRIPT
for code_page in "${!skipped[@]}"; do
    echo "SKIPPED: code page $code_page not compared with the Windows program: ${skipped[$code_page]}"
done

page=$web/missionfix.html
if [ ! -f "$page" ]; then
    echo "SKIPPED: the page not compared with the Windows program's names: $page is not built (make web); make test-web compares it with $out"
    exit 0
fi
if [ ! -x "${CHROMIUM:-/usr/bin/chromium}" ] || [ ! -d "$root/web/test/node_modules/puppeteer-core" ]; then
    echo "SKIPPED: the page not compared with the Windows program's names: no Chromium or puppeteer-core here (make test-web installs them and compares with $out)"
    exit 0
fi
mkdir -p "$work/page/missions"
cp "$work/mission.dat" "$work/page/missions/editor.dat"
node "$root/web/test/page_test.mjs" --page "$page" --native "$program" --work "$work/page" \
    --artifacts "$work/page" --only names --exe-names "$out"
