#!/usr/bin/env bash
# Every form of an option that `plurn --help` shows does what the help says: values attached
# (-gGOAL, -fFILE) or in the next argument, and -O / -Oe for a compiled file that redefines a
# protected predicate (a plain consult loads under both; the refusal names the predicate). A
# start that fails (a boot file or start goal that does not exist, a truncated boot file, a size
# that is not a whole number in range or not attached to its option, a start heap above the
# maximum, stacks and heap together beyond the engine's memory) ends with status 2.
# usage: option_forms.sh PLURN
set -u
plurn=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0

printf 'f(1).\n:- f(X), write(ok(X)), nl.\n' > f.pl
# between.w: a compiled my_between/3 renamed to the protected between/3, without the checksum
# line that would refuse the changed file, nor the record of its source.
printf 'my_between(_, _, 42).\n' > b.pl
timeout 60 "$plurn" --batch b.pl < /dev/null > /dev/null 2>&1
sed -e 's/^0 3 10 my_between$/0 3 7 between/' -e '/^#[0-9a-f]\{16\}$/d' -e '/^#\(source\|absent\|reader\|compiled-from\) /d' b.w > between.w
printf ":- catch(consult('between.w'), error(E, _), true), between(1, 3, X), write(E/X), nl.\n" > g.pl

# cut.w: the first half of a compiled file, as a boot file (named by its whole path, @ below).
head -c "$(( $(wc -c < b.w) / 2 ))" b.w > cut.w

# options (one line, split at blanks; @ stands for the work folder) | exit status | pattern of
# the output (stdout and stderr). A start refused with status 2 runs nothing.
while IFS='|' read -r options expected pattern; do
    read -r -a args <<< "${options//@/$work/}"
    rm -f f.w g.w
    timeout 60 "$plurn" --batch "${args[@]}" < /dev/null > out.txt 2>&1
    status=$?
    if [ "$status" -ne "$expected" ] || ! grep -qE -- "$pattern" out.txt ||
       { [ "$expected" -eq 2 ] && grep -q "^ok(1)$" out.txt; }; then
        echo "FAIL [$options]: status $status, no '$pattern' in:"; head -c 600 out.txt; echo
        failed=$((failed + 1))
    fi
done <<'TABLE'
-O f.pl|0|^ok\(1\)$
-Oe f.pl|0|^ok\(1\)$
-O g.pl|0|^_[0-9]*/42$
-Oe g.pl|0|^permission_error\(modify,static_procedure,between/3\)/1$
g.pl|0|^permission_error\(modify,static_procedure,between/3\)/1$
-gboot f.pl|0|^ok\(1\)$
-g boot f.pl|0|^ok\(1\)$
-gnosuch f.pl|2|^no goal nosuch/0 in file arx_boot.w$
-farx_boot.w f.pl|0|^ok\(1\)$
-f arx_boot.w f.pl|0|^ok\(1\)$
-fnosuch.w f.pl|2|^Can't find nosuch.w
-h30000 -c5000 -l5000 -t5000 -m64 f.pl|0|^ok\(1\)$
-ax f.pl|0|^ok\(1\)$
-m8abc f.pl|2|^wrong argument! -m needs a whole number of MB, not '8abc'$
-m2147483648 f.pl|2|^wrong argument! -m takes from 1 to 1024 MB, not 2147483648$
-m99999999999 f.pl|2|^wrong argument! -m takes from 1 to 1024 MB, not 99999999999$
-h5000x f.pl|2|^wrong argument! -h needs a whole number of cells, not '5000x'$
-h100000000 -m8 f.pl|2|^-h100000000: the heap starts larger than its maximum, -m8 \(2097152 cells\)$
-m8 -h2097152 f.pl|0|^ok\(1\)$
-l268435456 -c268435456 f.pl|2|^-l268435456 -t8192 -c268435456: the stacks take 2048 MB together, more than the engine's memory can serve
-l200000000 -t200000000 -c200000000 f.pl|2|^-l200000000 -t200000000 -c200000000: the stacks take 2288 MB together
-l268435456 -m635 f.pl|2|^-m635: the engine's memory can serve a heap of at most [0-9]+ MB \(-m[0-9]+\) beside the stacks
-l268435456 -m64 f.pl|0|^ok\(1\)$
-l268435456 -c60000000 -h100000000 f.pl|2|^-h100000000: the engine's memory can serve a heap of at most [0-9]+ cells \(-h[0-9]+\) beside the stacks
-f @cut.w f.pl|2|^Can't load .*/cut.w because: .*/cut.w is not compiled code read to its end \(truncated or damaged\)
-h 100000 f.pl|2|^wrong argument! -h needs a whole number of cells right after it, with no space \(-hN\)$
-m 8 f.pl|2|^wrong argument! -m needs a whole number of MB right after it, with no space \(-mN\)$
-h|0|^-hN : N = cells
TABLE

# --noise writes the engine's messages on standard error: standard output holds only what the
# program writes, here while a sort collects the heap for its room. The heap of 400,000 cells
# holds the list (200,000 cells) without growing, so the sort never finds the room it needs,
# whatever the collections before it left.
printf ':- numlist(1, 100000, L), msort(L, S), length(S, N), write(sorted(N)), nl.\n' > s.pl
timeout 60 "$plurn" --batch --noise -h400000 s.pl < /dev/null > out.txt 2> err.txt
if [ "$(cat out.txt)" != "sorted(100000)" ] || ! grep -q "Calling heap_overflow needing" err.txt; then
    echo "FAIL [--noise]: standard output:"; head -c 600 out.txt; echo
    failed=$((failed + 1))
fi

[ "$failed" -eq 0 ] && echo "option forms: all cases passed"
exit "$failed"
