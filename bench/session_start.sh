#!/usr/bin/env bash
# Time from `tandrel-core START` to the first painted listing on a loopback server, and where
# it goes: the program marks its milestones (TANDREL_START_MARKS=1) and this script subtracts
# them. Medians over the runs; the resident memory once the listing is painted. Next to each
# phase's wall time stands the processor time the program spent in it (all its threads): on a
# busy machine the wall clock mostly measures the other programs.
# Usage: bench/session_start.sh [build-dir] [runs]
set -euo pipefail
build=${1:-build}
runs=${2:-7}
root=$(cd "$(dirname "$0")/.." && pwd)
core="$build/src/tandrel-core"
reg="$build/src/tandrel-reg"
work=$(mktemp -d /tmp/tandrel-bench-XXXXXX)
export TANDREL_REGISTRY="$work/registry.sqlite" QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export TANDREL_NO_MODAL=1 TANDREL_START_MARKS=1
server=""
cleanup() { [ -n "$server" ] && kill -TERM -- "-$server" 2>/dev/null; [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"; }
trap cleanup EXIT

"$build/src/tandrel-setup" --quiet
setsid /usr/bin/python3 "$root/scripts/demo-server" --port-file "$work/port" >"$work/server.log" 2>&1 &
server=$!
for _ in $(seq 100); do [ -s "$work/port" ] && break; sleep 0.1; done
port=$(cat "$work/port")
scramble() { /usr/bin/python3 -c 'import sys; print("".join("%02X" % ((b - i - 1) % 256) for i, b in enumerate(sys.argv[1].encode())))' "$1"; }
key='\Software\Vorsen\Tandrel\1.2\connect'

# phase name, from mark, to mark
phases=(
    "process start to main()|start|main"
    "Qt application (platform, fonts)|main|qt"
    "window built (widgets, icons)|qt|form"
    "settings read (hand-over)|form|settings"
    "window first painted|settings|window-painted"
    "start timer fires|settings|start-timer"
    "engine up to connect|start-timer|connect"
    "connect and greeting|connect|greeting"
    "login (USER/PASS, FEAT, TYPE, SYST)|greeting|login"
    "first listing (PWD, LIST, parse)|login|listing"
    "listing painted|listing|listing-painted"
    "START to login|start|login"
    "START to painted listing|start|listing-painted"
)
declare -A samples cpusamples
median() { tr ' ' '\n' | grep -v '^$' | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

for r in $(seq "$runs"); do
    "$reg" set "$key" Host --string "$(scramble 127.0.0.1)"
    "$reg" set "$key" Port --string "$(scramble "$port")"
    "$reg" set "$key" Username --string "$(scramble demo)"
    "$reg" set "$key" Password --string "$(scramble demo)"
    "$reg" set "$key" InitialDir --string "$(scramble /)"
    marks="$work/marks.$r"
    t0=$(date +%s%N)
    "$core" START >/dev/null 2>"$marks" &
    pid=$!
    for _ in $(seq 2000); do grep -q "^start-mark listing-painted " "$marks" && break; sleep 0.005; done
    rss=$(awk '/VmRSS/ {print $2}' /proc/$pid/status)
    kill -TERM "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
    declare -A at=([start]=$t0) cpu=([start]=0)
    while read -r _ name ns us; do at[$name]=$ns; cpu[$name]=$us; done < <(grep '^start-mark ' "$marks")
    for p in "${phases[@]}"; do
        IFS='|' read -r label from to <<<"$p"
        if [ -n "${at[$from]:-}" ] && [ -n "${at[$to]:-}" ]; then
            us=$(( (at[$to] - at[$from]) / 1000 ))
            samples[$label]="${samples[$label]:-} $us"
            cpusamples[$label]="${cpusamples[$label]:-} $(( cpu[$to] - cpu[$from] ))"
        fi
    done
    echo "run $r: START to painted listing $(( (${at[listing-painted]:-$t0} - t0) / 1000000 )) ms; resident ${rss} KiB"
    unset at cpu
done
echo "median over $runs runs (ms):                      wall   processor"
for p in "${phases[@]}"; do
    IFS='|' read -r label _ _ <<<"$p"
    us=$(echo "${samples[$label]:-}" | median)
    c=$(echo "${cpusamples[$label]:-}" | median)
    [ -n "$us" ] && awk -v l="$label" -v us="$us" -v c="$c" \
        'BEGIN { printf "  %-40s %8.1f %8.1f\n", l, us / 1000, c / 1000 }'

done
