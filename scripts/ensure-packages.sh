#!/usr/bin/env bash
# Installs the Debian packages named on the command line that are not installed yet. A name
# may carry an architecture (wine32:i386); one that dpkg does not know yet is added first.
# Idempotent: with everything present it only checks and returns.
set -euo pipefail

missing=()
find_missing() {
    missing=()
    local package
    for package in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
}

find_missing "$@"
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages: ${missing[*]} (run this as root, or install them)" >&2
    exit 1
fi
# Builds that run side by side may need packages at the same moment: one installs at a time,
# and the next looks again at what is still missing once it has the lock.
exec 9>/var/lock/missionfix-ensure-packages.lock
flock 9
find_missing "$@"
[ ${#missing[@]} -eq 0 ] && exit 0
for package in "${missing[@]}"; do
    case "$package" in
    *:*)
        architecture=${package##*:}
        if [ "$architecture" != "$(dpkg --print-architecture)" ] &&
            ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
            echo "adding the package architecture $architecture"
            dpkg --add-architecture "$architecture"
        fi
        ;;
    esac
done
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get -o DPkg::Lock::Timeout=600 update -qq
apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
