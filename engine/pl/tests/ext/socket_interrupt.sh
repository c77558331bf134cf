#!/usr/bin/env bash
# An interrupt while a query of the top level waits on a socket: in socket_accept/3 with no
# client, and in read/2 or get_char/2 on a connection whose peer is silent. The menu comes at
# once; a aborts the query and the next one answers; c takes the wait up again, losing nothing
# of what the peer sent before or sends after. The top level reads piped input; the peer is
# this script, through bash's /dev/tcp. Every wait is bounded.
# usage: socket_interrupt.sh PLURN
set -u
plurn=$1
work=$(mktemp -d)
pid=
trap 'exec 3>&- 4>&- 2>/dev/null; [ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL [$1]: $2"; failed=$((failed + 1)); }

# wait_for FILE TEXT: until FILE holds TEXT (at most 30 s).
wait_for() {
    for _ in $(seq 300); do grep -qF -- "$2" "$1" && return 0; sleep 0.1; done
    return 1
}

listen="socket('AF_INET', S), socket_bind(S, 'AF_INET'(_, P)), socket_listen(S, 1), write(ready(P)), nl, flush_output"

# start NAME QUERY: a top level on piped input, given QUERY; waits for its ready(Port).
start() {
    name=$1
    rm -f "$work/in" "$work/out" "$work/err"
    mkfifo "$work/in"
    "$plurn" --batch <"$work/in" >"$work/out" 2>"$work/err" &
    pid=$!
    exec 3>"$work/in"
    printf '%s\n' "$2" >&3
    wait_for "$work/out" "ready(" || fail "$name" "no ready: $(cat "$work/err")"
    port=$(sed -n 's/^ready(\([0-9]*\))$/\1/p' "$work/out")
}

# interrupt TEXT [N]: once the query waits (TEXT is out), SIGINT; waits for the menu, the Nth
# of the session (the first by default).
interrupt() {
    local menus=${2:-1}
    wait_for "$work/out" "$1" || fail "$name" "never got to $1"
    sleep 0.3
    kill -INT "$pid"
    for _ in $(seq 300); do
        [ "$(grep -c 'Interrupted:' "$work/err")" -ge "$menus" ] && return
        sleep 0.1
    done
    fail "$name" "no menu"
}

# finish: ends the input and the session, which must end well.
finish() {
    exec 3>&- 4>&- 2>/dev/null
    for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    wait "$pid" || fail "$name" "exit status $?"
    pid=
}

next='write(next), nl.'
accepting="$listen, socket_accept(S, _, fd(_)), write(accepted), nl."

# Waiting for a client, a: the query is abandoned; the next one answers.
start accept_abort "$accepting"
interrupt "ready("
printf 'a\n%s\n' "$next" >&3
wait_for "$work/out" next || fail accept_abort "the next query did not answer"
finish
grep -q 'execution aborted' "$work/err" || fail accept_abort "not aborted"
grep -q accepted "$work/out" && fail accept_abort "the accept went on"

# Waiting for a client, c: the wait goes on and takes the client that comes after.
start accept_continue "$accepting"
interrupt "ready("
printf 'c\n' >&3
sleep 0.3
exec 4<>"/dev/tcp/127.0.0.1/$port"
wait_for "$work/out" accepted || fail accept_continue "the client was not accepted: $(cat "$work/err")"
finish

reading="$listen, socket_accept(S, _, fd(In)), write(reading), nl, flush_output, read(In, T), write(got(T)), nl, flush_output, get_char(In, C), write(char(C)), nl."

# A silent peer, a: read/2 is abandoned; the next query answers.
start read_abort "$reading"
exec 4<>"/dev/tcp/127.0.0.1/$port"
interrupt reading
printf 'a\n%s\n' "$next" >&3
wait_for "$work/out" next || fail read_abort "the next query did not answer"
finish
grep -q 'got(' "$work/out" && fail read_abort "read/2 went on"

# The peer sends half a term, then falls silent; c: read/2 reads the whole term once the rest
# comes, then get_char/2 waits, is interrupted too, and reads the next character.
start read_continue "$reading"
exec 4<>"/dev/tcp/127.0.0.1/$port"
printf 'foo(' >&4
interrupt reading
printf 'c\n' >&3
sleep 0.3
printf 'bar).\n' >&4
wait_for "$work/out" 'got(foo(bar))' || fail read_continue "read/2 lost text: $(cat "$work/out")"
interrupt 'got(' 2
printf 'c\n' >&3
sleep 0.3
printf 'z' >&4
wait_for "$work/out" 'char(z)' || fail read_continue "get_char/2 lost the character: $(cat "$work/out")"
finish
grep -q 'syntax' "$work/out" "$work/err" && fail read_continue "a syntax error was reported"

[ "$failed" -eq 0 ] && echo "socket_interrupt: all passed"
exit "$failed"
