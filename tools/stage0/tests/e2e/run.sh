#!/bin/sh
# Compiles the boot and built-in sources with a test program on the stage-0 host, runs the
# result on plurn with the program's goal, and compares its output with the expected text.
# usage: run.sh plurn work-dir
set -eu
plurn=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
pl="$here/../../../../engine/pl"
home="$work/e2e_home"
rm -rf "$home" && mkdir -p "$home"
# The built-ins are every source of the arx_builtin.w image.
builtin_sources=$(sed -n 's/^arx_builtin\.w[[:space:]]*//p' "$pl/images.txt")
# shellcheck disable=SC2086
(cd "$pl" && "$here/../../compile" arx_boot.pl $builtin_sources arx_numbering.pl \
    "$here/builtins_run.pl" "$home/run.w")
status=0
timeout 20 "$plurn" --arx_home "$home" -f run.w --batch -g check >"$work/e2e.out" 2>"$work/e2e.err" || status=$?
if [ "$status" -ne 0 ] || ! diff -u "$here/builtins_run.expected" "$work/e2e.out" || [ -s "$work/e2e.err" ]; then
    echo "exit status $status; standard error:"; cat "$work/e2e.err"
    exit 1
fi

# The top level, its image loaded as a section of its own after the others.
"$here/../../compile" "$pl/arx_toplevel.pl" "$home/toplevel.w"
cat "$home/run.w" "$home/toplevel.w" >"$home/both.w"
status=0
timeout 20 "$plurn" --arx_home "$home" -f both.w --batch -g toplevel <"$here/toplevel.in" \
    >"$work/toplevel.out" 2>"$work/toplevel.err" || status=$?
if [ "$status" -ne 0 ] || ! diff -u "$here/toplevel.expected" "$work/toplevel.out" ||
   ! diff -u "$here/toplevel.expected_err" "$work/toplevel.err"; then
    echo "top level: exit status $status; standard error:"; cat "$work/toplevel.err"
    exit 1
fi
echo "built-ins and top level run on the engine as expected"
