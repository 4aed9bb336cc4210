#!/usr/bin/env bash
# Many session starts while both cores are kept busy: each `tandrel-core START` must reach a
# completed login on a loopback server. A start that has not logged in after the time-out is
# counted as hung; the last start mark it reached, its output and its threads' stacks (gdb,
# when present) are saved for a look. Prints the count of starts, hangs and the slowest start;
# asserts nothing.
#
# Usage: bench/start_stress.sh [build-dir] [starts=50] [busy-workers=2] [lanes=1] [writers=0]
#   lanes    sessions starting side by side; they take turns only for the hand-over, as the
#            launcher does, and then log in at the same time on the same settings file
#   writers  other processes that keep writing the same settings file meanwhile: half of them
#            short writes, the other half transactions that hold the write lock for a while
#            and fold the log back into the store
# (300 starts under load is the check for the start-up race; make bench runs the default.)
set -euo pipefail
build=${1:-build}
starts=${2:-50}
workers=${3:-2}
lanes=${4:-1}
writers=${5:-0}
root=$(cd "$(dirname "$0")/.." && pwd)
core="$build/src/tandrel-core"
reg="$build/src/tandrel-reg"
work=$(mktemp -d /tmp/tandrel-stress-XXXXXX)
export TANDREL_REGISTRY="$work/registry.sqlite" QT_QPA_PLATFORM=offscreen TANDREL_NO_MODAL=1
export XDG_RUNTIME_DIR="$work/run" XDG_CACHE_HOME="$work/cache" TANDREL_START_MARKS=1
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
server=""
helpers=()
cleanup() {
    [ -n "$server" ] && kill -TERM -- "-$server" 2>/dev/null
    for p in "${helpers[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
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
host=$(scramble 127.0.0.1)
portText=$(scramble "$port")
user=$(scramble demo)
dir=$(scramble /)

# The load: busy loops at the lowest priority, so they take every idle moment of the cores.
for _ in $(seq "$workers"); do
    nice -n 19 sh -c 'while :; do :; done' &
    helpers+=($!)
done
# Other programs of the suite writing their settings at the same time.
for w in $(seq "$writers"); do
    if [ $((w % 2)) = 1 ]; then
        sh -c 'n=0; while :; do n=$((n + 1)); "$0" set "\Software\Vorsen\Tandrel\1.2\stress" "w$1" --int "$n" >/dev/null 2>&1; done' "$reg" "$w" &
    else
        /usr/bin/python3 - "$TANDREL_REGISTRY" <<'EOF' &
import random, sqlite3, sys, time
con = sqlite3.connect(sys.argv[1], timeout=5, isolation_level=None)
while True:
    try:
        con.execute("BEGIN IMMEDIATE")
        con.execute("UPDATE vals SET ival = ival WHERE rowid = (SELECT min(rowid) FROM vals)")
        time.sleep(random.uniform(0.01, 0.3))
        con.execute("COMMIT")
        con.execute("PRAGMA wal_checkpoint(TRUNCATE)").fetchall()
    except sqlite3.OperationalError:
        try:
            con.execute("ROLLBACK")
        except sqlite3.OperationalError:
            pass
    time.sleep(random.uniform(0, 0.05))
EOF
    fi
    helpers+=($!)
done

# The hand-over's values, each tried again while a writer holds the store longer than the
# settings tool waits.
handOver() {
    while [ $# -gt 0 ]; do
        for _ in $(seq 20); do
            "$reg" set "$key" "$1" --string "$2" 2>/dev/null && break
        done
        shift 2
    done
}

# One lane: its share of the starts, one after another. The hand-over is one set of values in
# the settings, so a lane writes it and starts its session only while it holds the hand-over
# lock, and lets go once the session has read and blanked it (or has ended).
lane() {
    local id=$1 count=$2 hung=0 slowest=0
    for r in $(seq "$count"); do
        local out="$work/lane$id-$r.err" t0 pid ms ok=0
        exec 9>"$work/handover.lock"
        flock 9
        handOver Host "$host" Port "$portText" Username "$user" Password "$user" InitialDir "$dir"
        t0=$(date +%s%N)
        # Not on fd 9: a session holding the lock's file open would keep the other lanes
        # waiting until it ends, and the lanes would only take turns.
        "$core" START >"$out" 2>&1 9>&- &
        pid=$!
        for _ in $(seq 400); do
            grep -q '^start-mark settings ' "$out" 2>/dev/null && break
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        exec 9>&-
        for _ in $(seq 400); do  # 20 s
            if grep -q '^start-mark login ' "$out" 2>/dev/null; then ok=1; break; fi
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.05
        done
        ms=$(( ($(date +%s%N) - t0) / 1000000 ))
        if [ $ok = 1 ]; then
            [ $ms -gt $slowest ] && slowest=$ms
        else
            hung=$((hung + 1))
            local dump="/tmp/tandrel-stress-hang-$id-$r.txt"
            { echo "lane $id start $r: no login after ${ms} ms"
              echo "last mark: $(grep '^start-mark' "$out" | tail -1)"
              kill -0 "$pid" 2>/dev/null && echo "process alive" || echo "process ended"
              cat "$out"
              command -v gdb >/dev/null && kill -0 "$pid" 2>/dev/null &&
                  gdb -p "$pid" -batch -ex "thread apply all bt" 2>/dev/null
            } >"$dump" || true
            echo "lane $id start $r: hung (see $dump)"
        fi
        kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
        rm -f "$out"
    done
    echo "$hung $slowest" >"$work/lane$id.result"
}

per=$(( (starts + lanes - 1) / lanes ))
lanePids=()
for id in $(seq "$lanes"); do
    lane "$id" "$per" &
    lanePids+=($!)
done
wait "${lanePids[@]}"
hung=0
slowest=0
for id in $(seq "$lanes"); do
    read -r h s <"$work/lane$id.result"
    hung=$((hung + h))
    [ "$s" -gt $slowest ] && slowest=$s
done
echo "starts: $((per * lanes)) in $lanes lane(s) under $workers busy workers and $writers" \
     "settings writers; hung: $hung; slowest login: ${slowest} ms"
