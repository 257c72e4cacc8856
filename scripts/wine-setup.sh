#!/usr/bin/env bash
# Sets up wine to run the shipped 32-bit Windows program, and says how it runs it. Sourced by
# the scripts that run Windows programs:
#
#   source scripts/wine-setup.sh
#   wine_setup WINDOWS_BUILD      # then: "$WINE_RUN" PROGRAM.exe ARGUMENTS...
#
# Wine runs 32-bit Windows programs through its 32-bit loader, a Linux program of the i386
# architecture (package wine32:i386). Two ways, never a third:
#
# - natively, where the kernel runs 32-bit code: the installed loader, in a 32-bit prefix;
# - emulated, where it does not (the project's machines among them): the loader under
#   qemu-i386 of version 8.1 or later, called explicitly (nothing is registered with the
#   kernel), in a 64-bit prefix whose 32-bit half links to wine's 32-bit DLLs, so that wine's
#   own programs and services run natively and only the 32-bit programs are emulated. Older
#   qemu (Debian 12's is 7.2) does not know the mmap flag MAP_FIXED_NOREPLACE and maps itself
#   inside the range wine's loader reserves: every start then costs a minute or more. A qemu
#   that new is taken from the machine when it has one, else from Debian's backports suite
#   of the machine's release, from the machine's mirror as apt knows it, downloaded with apt
#   into the build folder through a package list of the folder's own (apt checks it against
#   the suite's signed index with Debian's keys) and kept there.
#
# Exports WINEPREFIX and the wine settings, starts one wine server with its services for
# everything run afterwards (stopped when the sourcing script exits: wine_setup adds that to
# the script's EXIT trap, after whatever the trap already does, so a script that wants a trap
# of its own sets it before calling wine_setup, or later through wine_chain_exit_trap), and sets:
#   WINE_RUN          the one file that starts a 32-bit Windows program, the loader or a
#                     script around it: one word, always quoted ("$WINE_RUN" PROGRAM.exe ...)
#   WINE_DESCRIPTION  which loader runs it, under what, for the test output
#
# Anything that keeps the 32-bit program from running (no loader, a qemu older than 8.1 or
# none to be had, a prefix that cannot be made, a loader that cannot start a program) ends the
# sourcing script with status 2 and "EMULATION FAILURE": the program was not tested, and
# nothing else is tested in its place.

WINE_SETUP_MINIMUM_QEMU=8.1
WINE_SYSTEM_LOADER=/usr/lib/wine/wine

# Adds a command to the EXIT trap of the script that sourced this, after the commands the trap
# already runs, instead of putting it in their place.
wine_chain_exit_trap() {
    local command=$1
    local current
    current=$(trap -p EXIT)
    if [ -n "$current" ]; then
        # trap -p quotes the commands as the shell reads them: let the shell unquote them.
        eval "set -- $current"
        command="$3; $command"
    fi
    # shellcheck disable=SC2064 # the commands are meant to be fixed now
    trap "$command" EXIT
}

emulation_failed() {
    echo "EMULATION FAILURE: $*" >&2
    echo "EMULATION FAILURE: the 32-bit Windows program was not run." >&2
    exit 2
}

# A major.minor.patch version at least as new as a major.minor one.
version_at_least() {
    local have_major have_minor want_major want_minor
    IFS=. read -r have_major have_minor _ <<<"$1"
    IFS=. read -r want_major want_minor _ <<<"$2"
    [[ $have_major =~ ^[0-9]+$ && $have_minor =~ ^[0-9]+$ ]] || return 1
    ((have_major > want_major || (have_major == want_major && have_minor >= want_minor)))
}

qemu_version_of() {
    "$1" --version 2>/dev/null | awk 'NR == 1 { print $3 }'
}

# True when the kernel starts 32-bit x86 programs itself: the loader runs, and no emulator
# registered with binfmt_misc stands in for it.
kernel_runs_32_bit_code() {
    local entry
    for entry in /proc/sys/fs/binfmt_misc/*; do
        [ -f "$entry" ] || continue
        if grep -q '^enabled' "$entry" 2>/dev/null && grep -q 'magic 7f454c4601010100000000000000000002000300' "$entry" 2>/dev/null; then
            return 1
        fi
    done
    "$WINE_SYSTEM_LOADER" --version >/dev/null 2>&1
}

# Debian's signing keys as the machine holds them (package debian-archive-keyring), with which
# apt checks the machine's Debian entries.
DEBIAN_ARCHIVE_KEYRING=/usr/share/keyrings/debian-archive-keyring.gpg

# The address of the machine's Debian mirror for its release, as apt itself reads the
# machine's sources (either form): its entry of the release's suite, main, for packages.
release_mirror() {
    local codename=$1
    # shellcheck disable=SC2016 # $(REPO_URI) is apt's field, not a command
    apt-get indextargets --no-release-info --format '$(REPO_URI)' "Release: $codename" \
        'Component: main' 'Target-Of: deb' 'Identifier: Packages' | head -n 1
}

# qemu-i386 from the backports suite of the machine's release, into FOLDER; prints its path.
# apt works on a package list of the folder's own, of that one suite of the machine's mirror
# checked with Debian's keys, so that it checks the package against the suite's signed index;
# the machine's own sources and lists stay as they are.
fetch_backports_qemu() {
    local folder=$1 codename mirror
    # /etc/os-release is the machine's file, not one of the project's for shellcheck to follow.
    # shellcheck source=/dev/null
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || return 1
    mirror=$(release_mirror "$codename")
    [ -n "$mirror" ] || {
        echo "apt knows no Debian entry of $codename (main) to take $codename-backports from" >&2
        return 1
    }
    [ -f "$DEBIAN_ARCHIVE_KEYRING" ] || {
        echo "$DEBIAN_ARCHIVE_KEYRING is missing (package debian-archive-keyring):" \
            "$codename-backports cannot be checked" >&2
        return 1
    }
    mkdir -p "$folder/sources" "$folder/lists/partial" "$folder/cache/archives/partial" "$folder/deb"
    printf '%s\n' "Types: deb" "URIs: $mirror" "Suites: $codename-backports" "Components: main" \
        "Signed-By: $DEBIAN_ARCHIVE_KEYRING" >"$folder/sources/backports.sources"
    local apt_options=(-o "Dir::Etc::SourceList=/dev/null" -o "Dir::Etc::SourceParts=$folder/sources"
        -o "Dir::State::Lists=$folder/lists" -o "Dir::Cache=$folder/cache"
        -o "APT::Sandbox::User=root" -o "Debug::NoLocking=1")
    echo "fetching qemu-user from $codename-backports of $mirror into $folder" >&2
    apt-get "${apt_options[@]}" update -qq >&2 || return 1
    (cd "$folder/deb" && rm -f ./*.deb && apt-get "${apt_options[@]}" download -qq "qemu-user/$codename-backports") >&2 || return 1
    # The package's qemu-i386 is linked statically: it runs without the package's libraries.
    dpkg-deb --fsys-tarfile "$folder"/deb/qemu-user_*.deb | tar -x -C "$folder" ./usr/bin/qemu-i386 || return 1
    rm -rf "$folder/deb" "$folder/cache" "$folder/lists"
    echo "$folder/usr/bin/qemu-i386"
}

# A qemu-i386 of version 8.1 or later: the one QEMU_I386 names when it is set (and no other),
# else the machine's own, else the one kept in FOLDER, else one fetched into it. Prints its
# path.
find_qemu() {
    local folder=$1 candidate
    if [ -n "${QEMU_I386:-}" ]; then
        version_at_least "$(qemu_version_of "$QEMU_I386")" "$WINE_SETUP_MINIMUM_QEMU" || {
            echo "QEMU_I386=$QEMU_I386 is not a qemu-i386 of version $WINE_SETUP_MINIMUM_QEMU or later" \
                "(its version: $(qemu_version_of "$QEMU_I386" || true))" >&2
            return 1
        }
        echo "$QEMU_I386"
        return 0
    fi
    for candidate in "$(command -v qemu-i386 || true)" "$(command -v qemu-i386-static || true)" \
        "$folder/usr/bin/qemu-i386"; do
        if [ -n "$candidate" ] && [ -x "$candidate" ] &&
            version_at_least "$(qemu_version_of "$candidate")" "$WINE_SETUP_MINIMUM_QEMU"; then
            echo "$candidate"
            return 0
        fi
    done
    candidate=$(fetch_backports_qemu "$folder") || return 1
    version_at_least "$(qemu_version_of "$candidate")" "$WINE_SETUP_MINIMUM_QEMU" || {
        echo "$candidate is version $(qemu_version_of "$candidate"), older than $WINE_SETUP_MINIMUM_QEMU" >&2
        return 1
    }
    echo "$candidate"
}

# Wine finds its data (wine.inf, nls/) beside its loader's folder, and starts new processes
# through the loader named like the one it was started as: `wine` for 32-bit processes, and
# `wine64` beside it for 64-bit ones (such as the console host conhost.exe). A folder of our
# own holds a copy of the 32-bit loader and, under the name `wine`, a script that runs that
# copy under qemu; the rest links to the installed wine.
make_emulated_loader() {
    local emulation=$1 qemu=$2
    local bin=$emulation/lib/wine
    mkdir -p "$bin" "$emulation/share"
    cp "$WINE_SYSTEM_LOADER" "$bin/wine-i386"
    ln -sfn /usr/lib/wine/wineserver "$bin/wineserver"
    ln -sfn /usr/lib/wine/wine64 "$bin/wine64"
    ln -sfn /usr/lib/i386-linux-gnu "$emulation/lib/i386-linux-gnu"
    ln -sfn /usr/share/wine "$emulation/share/wine"
    cat >"$bin/wine" <<EOF
#!/bin/sh
# wine's 32-bit loader under qemu; made by scripts/wine-setup.sh
exec "$qemu" -0 "$bin/wine" "$bin/wine-i386" "\$@"
EOF
    chmod +x "$bin/wine"
    echo "$bin/wine"
}

# A 64-bit prefix made natively, its 32-bit half (syswow64) linked to wine's 32-bit DLLs:
# making that half by running its 32-bit setup under emulation would take many minutes, and
# the program needs only the DLLs.
link_32_bit_half() {
    local syswow64=$WINEPREFIX/drive_c/windows/syswow64 dll
    mkdir -p "$syswow64"
    for dll in /usr/lib/i386-linux-gnu/wine/i386-windows/*; do
        case "$dll" in
        *16) ;; # 16-bit modules
        *) ln -sfn "$dll" "$syswow64/" ;;
        esac
    done
}

stop_wine_server() {
    /usr/lib/wine/wineserver -k </dev/null >/dev/null 2>&1 || true
}

wine_setup() {
    local windows_build
    windows_build=$(realpath "$1")
    [ -f "$WINE_SYSTEM_LOADER" ] || emulation_failed "$WINE_SYSTEM_LOADER is missing (package wine32:i386)"
    # An ELF file of 32-bit class: the loader of the package wine32:i386.
    [ "$(od -An -tx1 -N5 "$WINE_SYSTEM_LOADER" 2>/dev/null | tr -d ' ')" = 7f454c4601 ] ||
        emulation_failed "$WINE_SYSTEM_LOADER is not wine's 32-bit loader (package wine32:i386)"

    # English texts and UTF-8 names, which the tests expect of wine; no offers to install Mono
    # or Gecko, no menu entries, no debugging chatter.
    bash "$(dirname "${BASH_SOURCE[0]}")/ensure-locales.sh" en_US ja_JP >&2
    export WINEDEBUG=-all LC_ALL=en_US.UTF-8
    export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

    local started=$SECONDS wine_version mode
    wine_version=$(/usr/lib/wine/wine64 --version 2>/dev/null || "$WINE_SYSTEM_LOADER" --version 2>/dev/null)
    # WINE_DESCRIPTION is read by the scripts that source this one, which shellcheck does not see
    # when it checks this file alone.
    # shellcheck disable=SC2034
    if kernel_runs_32_bit_code; then
        mode=native
        export WINEARCH=win32 WINEPREFIX=$windows_build/wine-prefix
        WINE_RUN=$WINE_SYSTEM_LOADER
        WINE_DESCRIPTION="$WINE_SYSTEM_LOADER ($wine_version, 32-bit loader), natively: this kernel runs 32-bit code"
    else
        mode=emulated
        local qemu qemu_version
        qemu=$(find_qemu "$windows_build/emulation/qemu") ||
            emulation_failed "no qemu-i386 of version $WINE_SETUP_MINIMUM_QEMU or later to run wine's 32-bit loader with (see above)"
        qemu_version=$(qemu_version_of "$qemu")
        WINE_RUN=$(make_emulated_loader "$windows_build/emulation" "$qemu")
        export WINEARCH=win64 WINEPREFIX=$windows_build/emulation/prefix
        WINE_DESCRIPTION="wine's 32-bit loader ($wine_version) under $qemu (qemu-i386 $qemu_version): this kernel runs no 32-bit code"
        "$WINE_RUN" --version >/dev/null 2>&1 ||
            emulation_failed "qemu-i386 $qemu_version cannot run $WINE_SYSTEM_LOADER"
    fi

    # One wine server, with its services, for everything that follows; started apart from the
    # tests, so that no test's output pipes stay open in a background program. A server left
    # over from an interrupted run would refuse to let a new one start.
    stop_wine_server
    /usr/lib/wine/wineserver -w </dev/null >/dev/null 2>&1 || true
    wine_chain_exit_trap stop_wine_server

    # The prefix is made once and kept in the build folder.
    local ready=$WINEPREFIX/.missionfix-ready
    [ -f "$ready" ] || rm -rf "$WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    /usr/lib/wine/wineserver -p </dev/null >/dev/null 2>&1 ||
        emulation_failed "the wine server does not start"
    local boot_loader=$WINE_SYSTEM_LOADER
    [ "$mode" = emulated ] && boot_loader=/usr/lib/wine/wine64
    "$boot_loader" wineboot --init </dev/null >/dev/null 2>&1 ||
        emulation_failed "wineboot cannot make the prefix $WINEPREFIX"
    if [ ! -f "$ready" ]; then
        [ "$mode" = emulated ] && link_32_bit_half
        touch "$ready"
    fi

    # A program of wine's own, started the way the program will be: the loader starts a 32-bit
    # Windows program and hands back its output and exit status.
    local probe
    probe=$("$WINE_RUN" cmd.exe /c echo 32-bit programs run </dev/null 2>&1 | tr -d '\r') ||
        emulation_failed "the 32-bit loader cannot start a program of wine's own: $probe"
    [ "$probe" = "32-bit programs run" ] ||
        emulation_failed "the 32-bit loader cannot start a program of wine's own: $probe"
    echo "wine ready in $((SECONDS - started)) s: prefix $WINEPREFIX" >&2
}
