#!/usr/bin/env bash
# An interrupt while the top level's query waits in read/1 (or get_char/1) on piped input: the
# menu reads its own whole line, the next one after what was already typed, and the read then
# reads on from the pipe. The query says "ready" once it is about to read; every wait is bounded.
# usage: interrupt_pipe.sh PLURN
set -u
plurn=$1
work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null; kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL [$1]: $2"; failed=$((failed + 1)); }
query='write(ready), nl, flush_output, read(X), write(got(X)), nl.'

# wait_for FILE TEXT: until FILE holds TEXT (at most 30 s).
wait_for() {
    for _ in $(seq 300); do grep -qF -- "$2" "$1" && return 0; sleep 0.1; done
    return 1
}

# session NAME ANSWER [QUERY]: types the query, interrupts its read, then types ANSWER at once
# (the menu's lines and what follows them) and ends the input.
session() {
    local name=$1 answer=$2 query=${3:-$query}
    mkfifo "$work/in"
    "$plurn" --batch <"$work/in" >"$work/out" 2>"$work/err" &
    pid=$!
    exec 3>"$work/in"
    printf '%s\n' "$query" >&3
    wait_for "$work/out" ready || fail "$name" "no ready"
    sleep 0.2  # read/1 is waiting in the pipe now
    kill -INT "$pid"
    wait_for "$work/err" "Interrupted:" || fail "$name" "no menu"
    printf '%b' "$answer" >&3
    exec 3>&-
    for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    wait "$pid" || fail "$name" "exit status $?"
    rm -f "$work/in"
}

# c: read/1 goes on and reads the line after the menu's.
session continue 'c\nfoo.\n'
grep -qx 'got(foo)' "$work/out" || fail continue "read/1 did not read foo: $(cat "$work/out")"
grep -q 'syntax' "$work/out" "$work/err" && fail continue "the menu's line was read as data"

# A key that names no action lists the actions and asks again, on a line of its own.
session unknown_key 'x\nc\nbar.\n'
grep -q 'Actions:' "$work/err" || fail unknown_key "no list of actions"
[ "$(grep -c 'Interrupted:' "$work/err")" -eq 2 ] || fail unknown_key "not asked twice"
grep -qx 'got(bar)' "$work/out" || fail unknown_key "read/1 did not read bar: $(cat "$work/out")"

# a: the query is abandoned; the next line is the next query.
session abort 'a\nwrite(next), nl.\n'
grep -q 'execution aborted' "$work/err" || fail abort "not aborted"
grep -qx 'next' "$work/out" || fail abort "the next query did not run"
grep -q 'got(' "$work/out" && fail abort "read/1 went on"

# get_char/1 too reads on after c: the interrupt is no end of the input.
session get_char 'c\nz' 'write(ready), nl, flush_output, get_char(C), write(got(C)), nl.'
grep -qx 'got(z)' "$work/out" || fail get_char "get_char/1 did not read z: $(cat "$work/out")"

[ "$failed" -eq 0 ] && echo "interrupt_pipe: all passed"
exit "$failed"
