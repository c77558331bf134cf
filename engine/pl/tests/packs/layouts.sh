#!/usr/bin/env bash
# Three packs (flock, lazy, cf) that call each other and compile themselves again while they
# run (layouts/program.pl), run twice as packs (p1, p2) and once as their queries one by one
# (m1), from folders whose full paths have 40 lengths (12 to 51 characters) and at several heap
# sizes: the path moves the heap layout, and with it where the collections fall during the
# compiles. Every run must answer the same: top(no) three times, and p2 records what p1 does.
# usage: layouts.sh plurn
set -euo pipefail
plurn=$1
src="$(cd "$(dirname "$0")/layouts" && pwd)"
base="$(mktemp -d /tmp/pkXXXXXX)"  # 12 characters
trap 'rm -rf "$base"' EXIT
bad=0
run() {  # run DIR HEAP
    mkdir -p "$1" && cp "$src"/*.pl "$1"
    local out
    out="$(cd "$1" && timeout 20 "$plurn" "-h$2" --batch program.pl 2>&1)" || true
    local tops p1 p2
    tops="$(grep '|top' <<<"$out" | tr '\n' ' ')"
    p1="$(grep '^p1|' <<<"$out" | cut -c3-)"
    p2="$(grep '^p2|' <<<"$out" | cut -c3-)"
    if [ "$tops" != "p1|top(no) p2|top(no) m1|top(no) " ] || [ "$p1" != "$p2" ]; then
        echo "differs: path length ${#1}, -h$2: $tops"
        bad=$((bad + 1))
    fi
}
dir="$base"
for length in $(seq 13 51); do
    dir="$base/$(printf 'd%.0s' $(seq 1 $((length - ${#base} - 1))))"
    [ "${#dir}" -eq "$length" ] || continue
    run "$dir" 65536
done
run "$base/h" 65536
for heap in 40000 131072; do
    for length in 20 44; do
        run "$base/h$heap/$(printf 'e%.0s' $(seq 1 $((length - ${#base} - ${#heap} - 3))))" "$heap"
    done
done
[ "$bad" -eq 0 ] || { echo "$bad runs differ"; exit 1; }
echo "layouts: all runs agree"
