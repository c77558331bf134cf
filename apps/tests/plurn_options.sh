# plurn's option errors: each writes its message and the usage text on standard error, runs
# nothing and ends with status 2 (-H, which asks for the usage, with 0).
# Arguments: plurn zefo probe-library fixtures
plurn=$1
. "$(dirname "$0")/check.sh"

usage_first='-cN : N = cells (4 bytes each) for choicepoints at start'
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
-H|0|-cN : N = cells (4 bytes each) for choicepoints
-habc|2|wrong argument!
-h0|2|wrong argument!
-s|2|wrong argument!
-s100|2|hash-size is dynamic now
-p|2|Permanent heap is now integrated in normal heap!
--banner|2|--banner is not valid anymore,it is replaced by --nobanner
--nox|2|invalid option!
--xyz|2|invalid option!
--bogus|2|invalid option!
--arx_home|2|--arx_home option without directoryinvalid option!
-f|2|option -f needs a boot file name
-g|2|option -g needs a goal name
TABLE

# An unknown option before or after a file: the file is not consulted, its directive does not
# run, nor does the top level.
printf ':- write(ran), nl.\n' >"$work/says.pl"
for arguments in "--bogus $work/says.pl" "$work/says.pl --bogus"; do
    # shellcheck disable=SC2086
    run -- "$plurn" --batch $arguments
    expect_status "$arguments" 2
    expect_out "$arguments" ""
    [ ! -e "$work/says.w" ] || fail "$arguments: says.pl compiled"
done

# A largest heap (-m, in MB) or a starting one (-h, in cells) that the engine's memory cannot
# serve, with as much again to copy it into, is refused before anything runs, naming the
# largest value that it can serve; that value itself runs.
printf ':- write(ran), nl.\n' >"$work/runs.pl"
for option in -m1000 -m1024 -h200000000; do
    run -- "$plurn" --batch "$option" "$work/runs.pl"
    expect_status "$option" 2
    expect_out "$option" ""
    case "$err" in
        "$option: the engine's memory can serve a heap of at most "*" with as much again to copy it into when it is collected") ;;
        *) fail "$option: refusal naming the largest value expected" ;;
    esac
    largest=$(printf '%s\n' "$err" | sed -n 's/.*(\(-[mh][0-9]*\)).*/\1/p')
    [ -n "$largest" ] || { fail "$option: no largest value given"; continue; }
    run -- "$plurn" --batch "$largest" "$work/runs.pl"
    expect_status "$largest" 0
    expect_out "$largest" "ran"
done

run -- "$plurn" -H
[ "$(printf '%s\n' "$err" | head -1)" = "$usage_first" ] || fail "-H: usage text first"
[ "$(printf '%s\n' "$err" | wc -l)" -eq 23 ] || fail "-H: 23 usage lines"

# Asked-for help and version: standard output, status 0, nothing on standard error.
for arguments in --help -h --version; do
    run -- "$plurn" $arguments
    expect_status "$arguments" 0
    expect_err "$arguments" ""
done
run -- "$plurn" --help
expect_out_has "--help" "$usage_last"
expect_out_has "--help" "--version : the version of Plurn"
run -- "$plurn" -h
expect_out_has "-h" "-h, --help : this text"
run -- "$plurn" --version
expect_out "--version" "Plurn version 1.0"

# A file of the command line that does not exist: under --batch the run ends with status 1
# before the top level; otherwise the top level runs on (here to the end of its input).
run -- "$plurn" --batch "$work/missing.pl"
expect_status "--batch missing file" 1
expect_err "--batch missing file" "Error: existence error: no source_sink '$work/missing.pl' in consult/1"
run -- "$plurn" --nobanner "$work/missing.pl"
expect_status "missing file" 0
expect_err_has "missing file" "no source_sink '$work/missing.pl'"

# The banner says how to leave and where the help is.
run -- "$plurn"
expect_err_has "banner" "Leave with halt. or Ctrl-D. plurn --help lists the command line"

long_name=$(printf 'b%.0s' $(seq 1 1100))
run -- "$plurn" -f "$long_name"
expect_status "-f overlong" 2
expect_err_has "-f overlong" "is longer than 1023 characters"

finish
