#!/usr/bin/env bash
# A signal that ends the process at any system call of the writing of a compiled file (from the
# creation of the scratch file that the compile writes its code to, through the temporary file
# and its rename onto File.w, to the closes after it) leaves no file behind: each call of that
# stretch, as a first run traces it, gets one of TERM, HUP, QUIT, PIPE and XCPU injected, the
# signals taken in turn along the calls (the five share one handler), so that every call and
# every signal is met; six runs at a time, each in a folder of its own, so that a busy machine
# slows the test less (strace; the test is skipped where it cannot run).
# usage: temporary_signals.sh PLURN
set -u
plurn=$(realpath "$1")
command -v strace > /dev/null || { echo "strace is not installed: skipped"; exit 77; }
strace -o /dev/null true 2> /dev/null || { echo "strace cannot trace here: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
ulimit -c 0
failed=0
fail() { echo "FAIL [$1]: $2"; failed=$((failed + 1)); }
# A folder for each run at a time, their names of one length: the trace is taken in the first.
slices=6
for slice in $(seq 0 $((slices - 1))); do
    mkdir "run.$slice" &&
        printf 'k(1).\nk(2).\n:- findall(X, k(X), L), write(L), nl.\n' > "run.$slice/k.pl" || exit 1
done
cd run.0

# The calls from the one before the scratch file's creation to the second close after the
# rename, each as "name ordinal": the how-manieth call of that name in the whole run, as strace
# counts them.
strace -o trace.txt "$plurn" --batch k.pl < /dev/null > out.txt 2>&1
grep -q '^\[1,2\]' out.txt || fail traced_run "$(cat out.txt)"
calls=$(awk '
    { name = $0; sub(/\(.*/, "", name); count[name]++ }
    /O_TMPFILE|\.part", .*O_CREAT/ && !inside { inside = 1; print before }
    inside { print name, count[name] }
    { before = name " " count[name] }
    inside && /^renameat.*"k\.w"\)/ { after = 3 }
    after && --after == 0 { exit }
' trace.txt)
grep -q '^renameat ' <<< "$calls" && [ "$(echo "$calls" | wc -l)" -ge 6 ] || fail traced_run "no stretch found in: $(head -c 400 trace.txt)"

cd "$work"

# inject SLICE: the calls whose place in the stretch is SLICE modulo $slices, each with the
# signal of its place, in the folder run.SLICE; a line in failures.SLICE for each that went
# wrong.
signals=(TERM HUP QUIT PIPE XCPU)
inject() {
    local slice=$1 place=0 name ordinal signal status left
    cd "run.$slice" || exit 1
    : > "../failures.$slice"
    while read -r name ordinal; do
        place=$((place + 1))
        [ $((place % slices)) -eq "$slice" ] || continue
        signal=${signals[$((place % 5))]}
        rm -f k.w ./*.part
        # (in a shell of its own, whose report of the signal goes nowhere)
        status=$(bash -c 'strace -o /dev/null -e "trace=$1" -e "inject=$1:signal=SIG$2:when=$3" \
                              "$4" --batch k.pl < /dev/null > out.txt 2>&1; echo $?' \
                 - "$name" "$signal" "$ordinal" "$plurn" 2> /dev/null)
        left=$(find . -name '*.part')
        [ -z "$left" ] || echo "$signal at $name #$ordinal: left: $left" >> "../failures.$slice"
        [ "$status" -ge 128 ] || echo "$signal at $name #$ordinal: not ended by the signal:" \
                                      "status $status" >> "../failures.$slice"
    done <<< "$calls"
}
for slice in $(seq 0 $((slices - 1))); do inject "$slice" & done
wait
while read -r line; do fail injected "$line"; done < <(cat failures.*)

[ "$failed" -eq 0 ] && echo "all temporary_signals cases passed"
[ "$failed" -eq 0 ]
