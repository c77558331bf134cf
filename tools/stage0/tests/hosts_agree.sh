#!/bin/sh
# The compiler gives the same bytes on the stage-0 host and on plurn (from the compiler image)
# for a program with floats, odd names, modules, large integers and control constructs.
# usage: hosts_agree.sh plurn work-dir
set -eu
plurn=$1 work=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$work"
"$here/../compile" "$here/hosts/mixed.pl" "$work/mixed_stage0.w"
(cd "$here/hosts" && echo "toc_compile_files(['mixed.pl'], '$work/mixed_plurn.w')." | "$plurn" --batch >"$work/mixed_plurn.out" 2>&1)
if ! cmp "$work/mixed_stage0.w" "$work/mixed_plurn.w"; then
    diff "$work/mixed_stage0.w" "$work/mixed_plurn.w" || true
    cat "$work/mixed_plurn.out"
    exit 1
fi
