# Shared by the launcher script tests: run a command, then compare its exit status and output.
# Usage of run: run [VAR=value ...] -- command args...   (stdout in $out, stderr in $err)
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() {
    local env_args=()
    while [ "$1" != "--" ]; do env_args+=("$1"); shift; done
    shift
    env "${env_args[@]}" "$@" >"$work/out" 2>"$work/err" </dev/null
    status=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
}

fail() {
    echo "FAIL: $1"
    echo "  status: $status"
    echo "  stdout: $out"
    echo "  stderr: $err"
    failures=$((failures + 1))
}

expect_status() { [ "$status" -eq "$2" ] || fail "$1: status $2 expected"; }
expect_out() { [ "$out" = "$2" ] || fail "$1: stdout '$2' expected"; }
expect_err() { [ "$err" = "$2" ] || fail "$1: stderr '$2' expected"; }
expect_err_has() { case "$err" in *"$2"*) ;; *) fail "$1: stderr holding '$2' expected" ;; esac; }
expect_out_has() { case "$out" in *"$2"*) ;; *) fail "$1: stdout holding '$2' expected" ;; esac; }

# The listing printed under --noise: one "Argument i = 'arg'" line per argument, in order.
argument_listing() {
    local i=0 arg listing=""
    for arg in "$@"; do
        listing+="${listing:+$'\n'}Argument $i = '$arg'"
        i=$((i + 1))
    done
    printf '%s' "$listing"
}

finish() {
    [ "$failures" -eq 0 ] && echo "all checks passed"
    exit "$failures"
}
