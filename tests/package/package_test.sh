#!/usr/bin/env bash
# The Debian package as a user meets it: made from the build folder with cpack, checked by
# lintian and the desktop's validators, installed with dpkg, a session of the installed
# tandrel-core logging in to the demo server for a user who never ran anything of the suite,
# the help page the programs open, and a purge that leaves nothing of the package behind.
# The package is removed again however the test ends.
#
# Usage: package_test.sh BUILD_DIR SOURCE_DIR HELP_PAGE_PROBE
# Exit 77 (skipped) where it can't install packages: not root, or a tandrel package that is
# not the test's own is installed already.
set -uo pipefail
build=${1:?build folder}
source=${2:?source folder}
probe=${3:?help page probe}

skip() {
    echo "SKIPPED: $*"
    exit 77
}
fail() {
    echo "FAILED: $*"
    exit 1
}

[ "$(id -u)" -eq 0 ] || skip "installing the package with dpkg needs root (CI runs the suite as root)"
for tool in dpkg dpkg-deb dpkg-architecture cpack lintian desktop-file-validate appstreamcli python3; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps installs it)"
done
if dpkg-query -W -f='${Status}' tandrel 2>/dev/null | grep -q ' installed$'; then
    skip "a tandrel package is installed on this machine already; the test leaves it alone"
fi

work=$(mktemp -d /tmp/tandrel-package-XXXXXX)
chmod 755 "$work"
pids=()
installed=0
cleanup() {
    for p in "${pids[@]}"; do kill -KILL -- "-$p" 2>/dev/null || kill -KILL "$p" 2>/dev/null; done
    if [ "$installed" = 1 ]; then
        dpkg --purge tandrel >"$work/purge-again.log" 2>&1 || cat "$work/purge-again.log"
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
started=$SECONDS
step() { echo "[$((SECONDS - started))s] $*"; }

step "making the package"
(cd "$work" && TANDREL_PACKAGE_TEST=1 cpack -G DEB --config "$build/CPackConfig.cmake" \
    -B "$work/cpack" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
deb="$work/cpack/tandrel_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { ls "$work/cpack"; fail "no package named $(basename "$deb")"; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Depends

step "lintian"
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1
rc=$?
cat "$work/lintian.log"
[ "$rc" -eq 0 ] || fail "lintian reports errors"

step "desktop entries and AppStream data"
dpkg-deb -x "$deb" "$work/content"
for entry in "$work"/content/usr/share/applications/*.desktop; do
    desktop-file-validate "$entry" || fail "desktop-file-validate $(basename "$entry")"
done
appstreamcli validate --no-net "$work"/content/usr/share/metainfo/*.metainfo.xml ||
    fail "appstreamcli validate"

step "installing"
installed=1
dpkg -i "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "dpkg -i"; }
dpkg-query -L tandrel >"$work/files"
for f in /usr/bin/tandrel /usr/bin/tandrel-core /usr/bin/tandpeek /usr/bin/tandrel-setup \
    /usr/bin/tandrel-reg /usr/share/tandrel/help/index.html; do
    [ -f "$f" ] || fail "$f is not installed"
done
# Where the programs look for the sound module: ../lib/<architecture>/tandrel from /usr/bin.
if [ -f "$build/src/libtandrel-sound.so" ]; then
    module=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/tandrel/libtandrel-sound.so
    [ -f "$module" ] || fail "$module is not installed"
fi

# A user who never ran anything of the suite: an empty home, nothing from the caller's
# desktop session (no bus, no keyring, no display).
home="$work/home"
mkdir -p "$home" "$work/runtime"
chmod 700 "$work/runtime"
user_env=(env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$work/runtime" LANG=C.UTF-8
    QT_QPA_PLATFORM=offscreen TANDREL_NO_MODAL=1 TANDREL_KEYRING=off)

step "a session of the installed tandrel-core"
setsid /usr/bin/python3 "$source/scripts/demo-server" --port-file "$work/port" >"$work/server.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { cat "$work/server.log"; fail "the demo server did not start"; }
port=$(cat "$work/port")
# The hand-over the launcher writes: scrambled host, port, user, password and start folder.
scramble() {
    /usr/bin/python3 -c 'import sys; print("".join("%02X" % ((b - i - 1) % 256) for i, b in enumerate(sys.argv[1].encode())))' "$1"
}
root='\Software\Vorsen\Tandrel\1.2'
for pair in "Host 127.0.0.1" "Port $port" "Username demo" "Password demo" "InitialDir /"; do
    "${user_env[@]}" /usr/bin/tandrel-reg set "$root\\connect" "${pair%% *}" \
        --string "$(scramble "${pair#* }")" || fail "hand-over"
done
setsid "${user_env[@]}" /usr/bin/tandrel-core START >"$work/core.log" 2>&1 &
pids+=($!)
for _ in $(seq 300); do
    grep -q "logged in" "$work/server.log" && break
    sleep 0.1
done
grep -q "logged in" "$work/server.log" || {
    cat "$work/core.log" "$work/server.log"
    fail "the session did not log in"
}
echo "logged in to ftp://127.0.0.1:$port/"
# The first start prepared the user's settings as tandrel-setup does.
setting() { "${user_env[@]}" /usr/bin/tandrel-reg get "$root" "$1"; }
[ "$(setting InstallDir)" = /usr/bin ] || fail "InstallDir is '$(setting InstallDir)'"
[ "$(setting ThreadCount)" = 4 ] || fail "ThreadCount is '$(setting ThreadCount)'"

step "the help page"
page=$("${user_env[@]}" "$probe") || fail "no help page found"
[ "$page" = "file:///usr/share/tandrel/help/index.html#IntroductionID" ] ||
    fail "the programs open $page"
echo "help opens $page"

step "purging"
for p in "${pids[@]}"; do
    kill -KILL -- "-$p" 2>/dev/null
    wait "$p" 2>/dev/null
done
pids=()
dpkg --purge tandrel >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; fail "dpkg --purge"; }
installed=0
if dpkg-query -W -f='${Status}' tandrel 2>/dev/null | grep -q ' installed$'; then
    fail "dpkg still knows the package"
fi
left=()
while read -r f; do
    # Folders the package shares with others (/usr/share/applications, ...) stay; its own go.
    if [ -d "$f" ] && [ ! -L "$f" ]; then
        case "$f" in *tandrel*) left+=("$f") ;; esac
    elif [ -e "$f" ] || [ -L "$f" ]; then
        left+=("$f")
    fi
done <"$work/files"
[ ${#left[@]} -eq 0 ] || fail "left after the purge: ${left[*]}"
step "done: $(wc -l <"$work/files") paths installed and removed"
