# Consulting a source writes its compiled .w beside it, and a later run reuses that .w while
# the source is unchanged: the messages about the source's terms come with it each time.
# Arguments: plurn zefo probe-library fixtures
plurn=$1
. "$(dirname "$0")/check.sh"

cd "$work" || exit 1
printf 'p(X) :- q(Y).\nq(1).\nr(1).\nq(2).\n:- write(loaded), nl.\n' >warned.pl
touch -d '2020-01-01' warned.pl
warnings="Warning: $work/warned.pl:1: singleton variables: [X,Y]
Warning: $work/warned.pl:4: clauses of q/1 are not together in the source file"
for round in first second; do
    run -- "$plurn" --batch warned.pl
    expect_status "$round run" 0
    expect_out "$round run" "loaded"
    expect_err "$round run" "$warnings"
    [ -f warned.w ] || fail "$round run: warned.w written beside warned.pl"
    # Dated after the source, the .w is reused (not written again) by the second run.
    [ "$round" = first ] && touch -d '2021-01-01' warned.w
done
[ "$(stat -c %Y warned.w)" = "$(date -d '2021-01-01' +%s)" ] || fail "the second run reused warned.w"

# A reused .w replays the directives in order: the file a directive loads declares the
# operator the directive after it writes with.
printf ':- op(700, xfx, ===>).\n' >ops.pl
printf ':- ensure_loaded(ops).\nr(a ===> b).\n:- r(X), writeq(X), nl.\n' >uses_ops.pl
touch -d '2020-01-01' ops.pl uses_ops.pl
for round in first second; do
    run -- "$plurn" --batch uses_ops.pl
    expect_out "$round run of uses_ops.pl" "a===>b"
    expect_err "$round run of uses_ops.pl" ""
    [ "$round" = first ] && touch -d '2021-01-01' ops.w uses_ops.w
done
[ "$(stat -c %Y uses_ops.w)" = "$(date -d '2021-01-01' +%s)" ] || fail "the second run reused uses_ops.w"

# The reader's own report of a term it cannot read is not kept in a .w: such a source is
# compiled again at each consult, and the report shown each time.
printf 'a(1).\nb(.\n' >bad.pl
for round in first second; do
    run -- "$plurn" --batch bad.pl
    expect_out_has "$round run of bad.pl" "on line 2 in file $work/bad.pl"
    [ ! -f bad.w ] || fail "$round run: no bad.w"
done
finish
