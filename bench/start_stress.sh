#!/usr/bin/env bash
# Many session starts in a row while both cores are kept busy: each `tandrel-core START` must
# reach a completed login on a loopback server. A start that has not logged in after the
# time-out is counted as hung; its threads' stacks are saved for a look (gdb, when present).
# Prints the count of starts, hangs and the slowest start; asserts nothing.
# Usage: bench/start_stress.sh [build-dir] [starts=50] [busy-workers=2]
# (300 starts under load is the check for the start-up race; make bench runs the default.)
set -euo pipefail
build=${1:-build}
starts=${2:-50}
workers=${3:-2}
root=$(cd "$(dirname "$0")/.." && pwd)
core="$build/src/tandrel-core"
reg="$build/src/tandrel-reg"
work=$(mktemp -d /tmp/tandrel-stress-XXXXXX)
export TANDREL_REGISTRY="$work/registry.sqlite" QT_QPA_PLATFORM=offscreen TANDREL_NO_MODAL=1
export XDG_RUNTIME_DIR="$work/run" XDG_CACHE_HOME="$work/cache"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
server=""
busy=()
cleanup() {
    [ -n "$server" ] && kill -TERM -- "-$server" 2>/dev/null
    for p in "${busy[@]}"; do kill "$p" 2>/dev/null; done
    rm -rf "$work"
}
trap cleanup EXIT

"$build/src/tandrel-setup" --quiet
setsid /usr/bin/python3 "$root/scripts/demo-server" --port-file "$work/port" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")
scramble() { /usr/bin/python3 -c 'import sys; print("".join("%02X" % ((b - i - 1) % 256) for i, b in enumerate(sys.argv[1].encode())))' "$1"; }
key='\Software\Vorsen\Tandrel\1.2\connect'
logins() { "$reg" get "$key\\127.0.0.1" SucessfulLogins 2>/dev/null || echo 0; }

# The load: busy loops at the lowest priority, so they take every idle moment of the cores.
for _ in $(seq "$workers"); do
    nice -n 19 sh -c 'while :; do :; done' &
    busy+=($!)
done

hung=0
slowest=0
for r in $(seq "$starts"); do
    "$reg" set "$key" Host --string "$(scramble 127.0.0.1)"
    "$reg" set "$key" Port --string "$(scramble "$port")"
    "$reg" set "$key" Username --string "$(scramble demo)"
    "$reg" set "$key" Password --string "$(scramble demo)"
    "$reg" set "$key" InitialDir --string "$(scramble /)"
    before=$(logins)
    t0=$(date +%s%N)
    "$core" START >"$work/core.out" 2>&1 &
    pid=$!
    ok=0
    for _ in $(seq 400); do  # 20 s
        if [ "$(logins)" != "$before" ]; then ok=1; break; fi
        sleep 0.05
    done
    ms=$(( ($(date +%s%N) - t0) / 1000000 ))
    if [ $ok = 1 ]; then
        [ $ms -gt $slowest ] && slowest=$ms
    else
        hung=$((hung + 1))
        dump="/tmp/tandrel-stress-hang-$r.txt"
        { echo "start $r: no login after ${ms} ms"; cat "$work/core.out";
          command -v gdb >/dev/null && gdb -p "$pid" -batch -ex "thread apply all bt" 2>/dev/null
        } >"$dump" || true
        echo "start $r: hung (stacks in $dump)"
    fi
    kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
done
echo "starts: $starts under $workers busy workers; hung: $hung; slowest login: ${slowest} ms"
