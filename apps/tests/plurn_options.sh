# plurn's option errors: each writes its message and the usage text on standard error.
# Arguments: plurn zefo probe-library fixtures
plurn=$1
. "$(dirname "$0")/check.sh"

usage_first='-cN : N = bytes for choicepoints'
usage_last='-a Argument1 ... Argumentn : User arguments'

# arguments | exit status | beginning of standard error
while IFS='|' read -r arguments expected message; do
    # shellcheck disable=SC2086
    run -- "$plurn" $arguments
    expect_status "$arguments" "$expected"
    case "$err" in "$message"*) ;; *) fail "$arguments: stderr starting '$message' expected" ;; esac
    expect_err_has "$arguments" "$usage_last"
    expect_out "$arguments" ""
done <<'TABLE'
-H|0|-cN : N = bytes for choicepoints
-habc|0|wrong argument!
-h0|0|wrong argument!
-s|0|wrong argument!
-s100|0|hash-size is dynamic now
-p|0|Permanent heap is now integrated in normal heap!
--banner|0|--banner is not valid anymore,it is replaced by --nobanner
--nox|0|invalid option!
--xyz|0|invalid option!
--arx_home|0|--arx_home option without directoryinvalid option!
-f|2|option -f needs a boot file name
-g|2|option -g needs a goal name
TABLE

run -- "$plurn" -H
[ "$(printf '%s\n' "$err" | head -1)" = "$usage_first" ] || fail "-H: usage text first"
[ "$(printf '%s\n' "$err" | wc -l)" -eq 21 ] || fail "-H: 21 usage lines"

long_name=$(printf 'b%.0s' $(seq 1 1100))
run -- "$plurn" -f "$long_name"
expect_status "-f overlong" 2
expect_err_has "-f overlong" "is longer than 1023 characters"

finish
