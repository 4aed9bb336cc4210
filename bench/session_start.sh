#!/usr/bin/env bash
# Time from `tandrel-core START` to a completed login on a loopback server, and the resident
# memory of the idle session afterwards. Usage: bench/session_start.sh [build-dir] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
core="$build/src/tandrel-core"
reg="$build/src/tandrel-reg"
work=$(mktemp -d /tmp/tandrel-bench-XXXXXX)
export TANDREL_REGISTRY="$work/registry.sqlite" QT_QPA_PLATFORM=offscreen TANDREL_NO_MODAL=1
server=""
cleanup() { [ -n "$server" ] && kill -TERM -- "-$server" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

"$build/src/tandrel-setup" --quiet
setsid /usr/bin/python3 "$root/scripts/demo-server" --port-file "$work/port" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")
scramble() { /usr/bin/python3 -c 'import sys; print("".join("%02X" % ((b - i - 1) % 256) for i, b in enumerate(sys.argv[1].encode())))' "$1"; }
key='\Software\Vorsen\Tandrel\1.2\connect'
logins() { "$reg" get "$key\\127.0.0.1" SucessfulLogins 2>/dev/null || echo 0; }

total=0
for r in $(seq "$runs"); do
    "$reg" set "$key" Host --string "$(scramble 127.0.0.1)"
    "$reg" set "$key" Port --string "$(scramble "$port")"
    "$reg" set "$key" Username --string "$(scramble demo)"
    "$reg" set "$key" Password --string "$(scramble demo)"
    "$reg" set "$key" InitialDir --string "$(scramble /)"
    before=$(logins)
    t0=$(date +%s%N)
    "$core" START >/dev/null 2>&1 &
    pid=$!
    while [ "$(logins)" = "$before" ]; do sleep 0.005; done
    t1=$(date +%s%N)
    ms=$(( (t1 - t0) / 1000000 ))
    total=$((total + ms))
    sleep 3
    rss=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
    kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
    echo "run $r: START to login ${ms} ms; idle session resident ${rss} KiB"
done
echo "mean START to login: $((total / runs)) ms over $runs runs"
