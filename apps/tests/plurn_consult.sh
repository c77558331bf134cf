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
# A .w names the files its compile included (an include inside an included file too): a later
# consult compiles the source again when one of them has changed since the compile read it.
# The .w is dated 2021 after each run, so that a run that writes it again shows.
mkdir inc
printf ':- include(part).\n:- part_fact(X), deep_fact(Y), write(X/Y), nl.\n' >inc/a.pl
printf ':- include(deep).\npart_fact(old).\n' >inc/part.pl
printf 'deep_fact(1).\n' >inc/deep.pl
touch -d '2020-01-01' inc/a.pl inc/part.pl inc/deep.pl
include_round() {  # name, expected output, whether the .w is to be reused
    run -- "$plurn" --batch inc/a.pl
    expect_out "$1" "$2"
    expect_status "$1" 0
    local reused=no
    [ "$(stat -c %Y inc/a.w)" = "$(date -d '2021-01-01' +%s)" ] && reused=yes
    [ "$reused" = "$3" ] || fail "$1: a.w reused: $3 expected"
    touch -d '2021-01-01' inc/a.w
}
include_round "first compile" "old/1" no
include_round "nothing changed" "old/1" yes
printf ':- include(deep).\npart_fact(new).\n' >inc/part.pl
include_round "included file edited" "new/1" no
printf 'deep_fact(2).\n' >inc/deep.pl
include_round "nested included file edited" "new/2" no
include_round "nothing changed again" "new/2" yes

# A .w without its seal (written by an earlier build) is not trusted beside its source, even
# when newer: the source is compiled again, whatever the .w holds.
printf 'fact(source).\n:- fact(X), write(X), nl.\n' >plain.pl
touch -d '2020-01-01' plain.pl
run -- "$plurn" --batch plain.pl
sed -e 's/^0 0 6 source$/0 0 6 copied/' -e '/^#[0-9a-f]\{16\}$/d' plain.w >plain.tmp
mv plain.tmp plain.w
grep -q '^0 0 6 copied$' plain.w || fail "the unsealed plain.w names fact(copied)"
run -- "$plurn" --batch plain.pl
expect_out "unsealed .w beside its source" "source"
expect_err "unsealed .w beside its source" ""
tail -n 1 plain.w | grep -q '^#[0-9a-f]\{16\}$' || fail "plain.w written again with its seal"
finish
