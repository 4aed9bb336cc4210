#!/bin/sh
# Runs a command in a desktop session of its own, so that keyring tests never reach the user's
# keyring or settings:
#   private-session.sh keyring  CMD...   a private session bus with gnome-keyring's Secret
#                                        Service, its login keyring created and unlocked
#   private-session.sh locked   CMD...   a private session bus whose Secret Service starts on
#                                        demand but has no keyring it could unlock without
#                                        asking, and no screen to ask on: every call fails
#   private-session.sh unanswered CMD... the same, but the keyring's prompt comes up and nobody
#                                        answers it: a call that needs the keyring waits
#   private-session.sh bare-bus CMD...   a private session bus that knows no Secret Service
#                                        (nothing can be started on demand either)
#   private-session.sh no-bus   CMD...   no session bus at all
# HOME and the XDG folders point into a temporary folder that goes when the command ends.
set -eu
mode=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
home=$(mktemp -d "${TMPDIR:-/tmp}/tandrel-keyring.XXXXXX")
trap 'rm -rf "$home"' EXIT INT TERM
mkdir -m 700 "$home/run"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" XDG_DATA_HOME="$home/data" \
    XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
unset TANDREL_KEYRING DBUS_SESSION_BUS_ADDRESS GNOME_KEYRING_CONTROL
# Only the private bus may start the keyring's prompt; it must not open a window anywhere.
unset DISPLAY WAYLAND_DISPLAY

case "$mode" in
keyring)
    # The daemon reads the login keyring's password from stdin, creates that keyring and
    # unlocks it; it ends with the bus. The password protects nothing but this test's keyring.
    dbus-run-session -- sh -c '
        printf "tandrel-test" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
        exec "$@"' sh "$@"
    ;;
locked)
    dbus-run-session -- "$@"
    ;;
unanswered)
    # The user's own service folder comes first on a session bus: the keyring's prompter
    # becomes one that never shows up.
    mkdir -p "$XDG_DATA_HOME/dbus-1/services"
    printf '[D-BUS Service]\nName=org.gnome.keyring.SystemPrompter\nExec=%s\n' \
        "$here/unanswered-prompter.sh" \
        >"$XDG_DATA_HOME/dbus-1/services/org.gnome.keyring.SystemPrompter.service"
    dbus-run-session -- "$@"
    ;;
bare-bus)
    dbus-run-session --config-file="$here/bare-bus.conf" -- "$@"
    ;;
no-bus)
    "$@"
    ;;
*)
    echo "private-session.sh: unknown mode $mode" >&2
    exit 2
    ;;
esac
