#!/bin/sh
# Stands for the desktop's keyring prompt that the user has not answered (yet): the bus starts
# it for the keyring, and it never takes its name, so the keyring waits for it as it would for
# the user. It ends with the bus, at the latest after ten minutes.
i=0
while [ "$i" -lt 600 ] && dbus-send --bus="$DBUS_STARTER_ADDRESS" --print-reply \
    --dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.GetId >/dev/null 2>&1; do
    sleep 1
    i=$((i + 1))
done
