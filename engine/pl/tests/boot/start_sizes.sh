#!/usr/bin/env bash
# Every start heap boots whole: at sizes across the heap's first growth steps (where a request
# just below a step was refused, and the boot's marking of the system predicates failed), the
# start prints no warning and nl/0 is built in.
# usage: start_sizes.sh PLURN
set -u
plurn=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf ':- ( predicate_property(nl, built_in) -> write(ok) ; write(not_built_in) ), nl.\n' > "$work/b.pl"
failed=0
for cells in $(seq 3000 100 20000) 4900 4950 5050 5100 9800 9850 9900 9950 10050 10100 10150 10200; do
    out=$(timeout 60 "$plurn" --batch "-h$cells" "$work/b.pl" < /dev/null 2>&1)
    if [ "$out" != "ok" ]; then
        echo "FAIL -h$cells: $out"
        failed=$((failed + 1))
    fi
done
echo "start sizes: $failed failed"
[ "$failed" -eq 0 ]
