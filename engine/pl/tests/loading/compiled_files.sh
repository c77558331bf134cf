#!/usr/bin/env bash
# The compiled file File.w that consult writes beside a source: written whole through a
# temporary file of its own and renamed into place, never through a link; the code loaded from
# memory with a warning when File.w cannot be written (a full disk, the file-size limit, a
# folder renamed meanwhile); reused only while the source, the files it included and those its
# directives loaded are as the compile read them (by names relative to the .w, so that a copied
# folder follows its own files), while the include candidates it did not find are still missing
# and the operators it began with are those in force; no temporary file left behind, also by a
# process stopped by a signal; a .w that is not a regular file never waited on.
# usage: compiled_files.sh PLURN
set -u
plurn=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
fail() { echo "FAIL [$1]: $2"; failed=$((failed + 1)); }
# run NAME PATTERN GOALS...: plurn runs the goals (status 0); its output holds PATTERN.
run() {
    local name=$1 pattern=$2
    shift 2
    printf '%s\n' "$@" | timeout 60 "$plurn" --batch > out.txt 2>&1
    local status=$?
    [ "$status" -eq 0 ] || fail "$name" "exit status $status"
    grep -qE -- "$pattern" out.txt || { fail "$name" "no '$pattern' in:"; head -c 600 out.txt; echo; }
}
no_parts() { [ -z "$(find . -name '*.part' -type f)" ] || fail "$1" "left: $(find . -name '*.part' -type f)"; }

# --- a .w that cannot be written: a folder or a link in its place, a full disk -----
prog='p(1). p(2). q(X) :- p(X).'
facts() { for i in $(seq 1 "$1"); do echo "f($i, name_$i)."; done; }
mkdir in_folder && echo "$prog" > in_folder/prog.pl && mkdir in_folder/prog.w
run folder_in_place 'could not be written' "consult('in_folder/prog')." "findall(X, q(X), L), write(res(L)), nl."
grep -q '^res(\[1,2\])' out.txt || fail folder_in_place "q/1 lost: $(cat out.txt)"
mkdir linked && echo "$prog" > linked/prog.pl && ln -s /dev/full linked/prog.w && ln -s ../victim linked/prog.w.part
echo keep > victim
run link_in_place '^res\(\[1,2\]\)' "consult('linked/prog')." "findall(X, q(X), L), write(res(L)), nl."
[ -f linked/prog.w ] && [ ! -L linked/prog.w ] || fail link_in_place "prog.w is not a file of its own"
[ "$(cat victim)" = keep ] || fail link_in_place "a .part link was followed"
# A full disk, as a limit on the size of the files written: reached while the code is written
# out (the facts), or only when the compiled file is put together (one fact per long name). The
# limit's signal does not end the process: the write fails, as on a full disk.
mkdir full && { echo "$prog"; facts 3000; } > full/big.pl && { echo "$prog"; facts 60 | sed "s/name_/$(printf '%300s' | tr ' ' n)_/"; } > full/head.pl
for file in big head; do
    (ulimit -f 16; printf "consult('full/$file').\nfindall(X, q(X), L), findall(x, f(_, _), Fs), length(Fs, N), write(res(L, N)), nl.\n" |
        timeout 60 "$plurn" --batch) > out.txt 2>&1
    grep -qE '^res\(\[1,2\],(3000|60)\)' out.txt || { fail "full_disk_$file" "code lost:"; head -c 600 out.txt; echo; }
    grep -q 'could not be written' out.txt || fail "full_disk_$file" "no warning"
    [ ! -e "full/$file.w" ] || fail "full_disk_$file" "a .w was left"
done
no_parts cannot_write

# --- two processes compile one fresh source: both load all of it, the .w is whole -----
mkdir two && facts 20000 > two/c.pl
for i in 1 2; do
    (cd two && printf "consult(c).\nfindall(x, f(_, _), Fs), length(Fs, N), write(res(N)), nl.\n" |
        timeout 60 "$plurn" --batch > out$i.txt 2>&1; echo "status $?" >> out$i.txt) &
    sleep 0.3
done
wait
for i in 1 2; do
    grep -q '^res(20000)' two/out$i.txt && grep -q '^status 0' two/out$i.txt || { fail "two_processes_$i" "$(head -c 400 two/out$i.txt)"; }
done
run two_processes_reuse '^res\(20000\)' "consult('two/c')." "findall(x, f(_, _), Fs), length(Fs, N), write(res(N)), nl."
grep -q 'broken' out.txt && fail two_processes_reuse "the .w they left is broken"
no_parts two_processes

# --- :- halt. in a consulted file: no temporary file, the .w written or not at all -----
mkdir halts && printf 'h(1).\n:- halt.\nh(2).\n' > halts/s.pl
for i in 1 2; do (cd halts && timeout 60 "$plurn" --batch s.pl < /dev/null > /dev/null 2>&1); done
no_parts halt

# --- reused only while current: a named file that is not .pl, one without an extension, an
# include edited in a copied folder, a file edited while it is compiled -----
echo 'k(1).' > k.txt && echo 'n(1).' > noext
run named_files '^res\(\[1\],\[1\]\)' "consult('k.txt'), consult(noext), findall(X, k(X), K), findall(X, n(X), N), write(res(K, N)), nl."
[ -f k.txt.w ] && [ -f noext.w ] || fail named_files "no k.txt.w or noext.w"
echo 'k(22).' > k.txt && echo 'n(22).' > noext
run named_files_edited '^res\(\[22\],\[22\]\)' "consult('k.txt'), consult(noext), findall(X, k(X), K), findall(X, n(X), N), write(res(K, N)), nl."
mkdir -p a/sub && echo ":- include('sub/i')." > a/p.pl && echo 'i(old).' > a/sub/i.pl
run folder_a '^res\(\[old\]\)' "consult('a/p'), findall(X, i(X), L), write(res(L)), nl."
cp -a a b && echo 'i(new).' > b/sub/i.pl
run folder_copied '^res\(\[new\]\)' "consult('b/p'), findall(X, i(X), L), write(res(L)), nl."
run folder_a_again '^res\(\[old\]\)' "consult('a/p'), findall(X, i(X), L), write(res(L)), nl."
# The directive rewrites the included file after it was read, and the source itself (same size),
# a second before the compile ends.
mkdir during && echo 'v(1).' > during/inc.pl
printf ":- include(inc).\n:- shell('echo \"v(2).\" > inc.pl', _), shell('sed -i s/one/two/ d.pl', _), shell('sleep 1.1', _).\nw(one).\n" > during/d.pl
cd during
timeout 60 "$plurn" --batch d.pl < /dev/null > /dev/null 2>&1
run edited_during_compile '^res\(\[2\],\[two\]\)' "consult(d), findall(X, v(X), V), findall(X, w(X), W), write(res(V, W)), nl."
cd ..
# A folder beside the source: consult and include both take data.pl.
mkdir -p inc/data && echo 'd(1).' > inc/data.pl && echo ':- include(data).' > inc/m.pl
run include_beside_folder '^res\(\[1\],\[1\]\)' "consult('inc/m'), findall(X, d(X), A), consult('inc/data'), findall(X, d(X), B), write(res(A, B)), nl."
no_parts reused

# --- stopped by a signal at any point of a compile: nothing left behind once a process runs
# a compile in that folder; what a process that runs left stays, and so does a link -----
mkdir stopped && facts 20000 > stopped/c.pl && echo "consult(c)." > stopped/in.txt
for signal in TERM HUP PIPE KILL TERM KILL; do
    (cd stopped && exec "$plurn" --batch < in.txt > /dev/null 2>&1) &
    sleep "$((RANDOM % 2)).$((RANDOM % 10))"  # anywhere in the compile (about 2 s)
    kill -"$signal" $! 2> /dev/null
    wait $! 2> /dev/null
done
sh -c 'exit 0' & gone=$!
wait
touch "stopped/c.w.$gone-0123456789ab.part" "stopped/x.w.$$-0123456789ab.part"
ln -s c.pl "stopped/l.w.$gone-0123456789ab.part"
rm -f stopped/c.w
run stopped_then_run '^res\(20000\)' "consult('stopped/c')." "findall(x, f(_, _), Fs), length(Fs, N), write(res(N)), nl."
left=$(cd stopped && find . -name '*.part' | sort | tr '\n' ' ')
[ "$left" = "./l.w.$gone-0123456789ab.part ./x.w.$$-0123456789ab.part " ] || fail stopped_then_run "left: $left"
rm -f stopped/*.part

# --- the folder renamed while its source is compiled: the code loads all the same -----
mkdir moved && facts 20000 > moved/c.pl
printf "consult('moved/c').\nfindall(x, f(_, _), Fs), length(Fs, N), write(res(N)), nl.\n" > in_moved.txt
(exec "$plurn" --batch < in_moved.txt > out.txt 2>&1) &
compiling=$!
for _ in $(seq 1 600); do  # until the compile reads the source
    ls -l /proc/$compiling/fd 2> /dev/null | grep -q 'moved/c\.pl' && break
    sleep 0.05
done
mv moved moved_away
wait $compiling
echo "status $?" >> out.txt
grep -q '^res(20000)' out.txt && grep -q '^status 0' out.txt || { fail folder_renamed "code lost:"; head -c 600 out.txt; echo; }
[ -z "$(find moved_away -name '*.part')" ] || fail folder_renamed "left: $(find moved_away -name '*.part')"

# --- a source name as long as a file name may be: its .w is written -----
long=$(printf 'n%.0s' $(seq 1 252))  # long.pl: 255 bytes, as long as a file name may be
mkdir long && echo 'l(1).' > "long/$long.pl"
run long_name '^res\(\[1\]\)' "consult('long/$long'), findall(X, l(X), L), write(res(L)), nl."
grep -q 'could not be written' out.txt && fail long_name "$(grep 'could not' out.txt | head -c 300)"
[ -f "long/$long.w" ] || fail long_name "no .w"

# --- a FIFO named as the .w: passed over beside its source, refused alone -----
mkdir fifo && echo 'w(1).' > fifo/prog.pl && mkfifo fifo/prog.w fifo/alone.w
run fifo_beside_source '^res\(\[1\]\)' "consult('fifo/prog'), findall(X, w(X), L), write(res(L)), nl."
(cd fifo && timeout 20 "$plurn" --batch alone.w < /dev/null > ../out.txt 2>&1; echo "status $?" >> ../out.txt)
grep -q 'expected code_file' out.txt && grep -q '^status 1' out.txt || { fail fifo_alone "$(head -c 400 out.txt)"; }

# --- what the reading depended on: an operator defined in a file a directive loads, the
# operators in force where the consult began, an include that did not find a file -----
mkdir ops && printf ':- ensure_loaded(ops).\nr(a ===> b ===> c).\n' > ops/m.pl
printf ':- op(700, xfy, ===>).\n' > ops/ops.pl
left_of_r="r(X), X =.. [_, A, _], write(left(A)), nl."
run ops_first '^left\(a\)$' "consult('ops/m')." "$left_of_r"
touch -d '1 minute ago' ops/ops.pl
printf ':- op(700, yfx, ===>).\n' > ops/ops.pl
run ops_changed '^left\(a===>b\)$' "consult('ops/m')." "$left_of_r"
printf ':- op(700, xfy, ===>).\nr(a ===> b ===> c).\n' > ops/n.pl
run ops_own '^left\(a\)$' "consult('ops/n')." "$left_of_r"
run ops_in_force '^left\(a\)$' "op(700, yfx, ===>), consult('ops/n')." "$left_of_r"
printf 'r(a ===> b ===> c).\n' > ops/k.pl
run ops_before_yfx '^left\(a===>b\)$' "op(700, yfx, ===>), consult('ops/k')." "$left_of_r"
run ops_before_xfy '^left\(a\)$' "op(700, xfy, ===>), consult('ops/k')." "$left_of_r"
mkdir incl && echo ':- include(data).' > incl/m.pl
data_of_m="consult('incl/m'), findall(X, d(X), L), write(d(L)), nl."
run include_missing '^d\(\[\]\)' "$data_of_m"
echo 'd(1).' > incl/data.pl
run include_appeared '^d\(\[1\]\)' "$data_of_m"
rm incl/data.pl incl/m.w && echo 'd(0).' > incl/data
run include_without_pl '^d\(\[0\]\)' "$data_of_m"
echo 'd(1).' > incl/data.pl
run include_pl_appeared '^d\(\[1\]\)' "$data_of_m"
no_parts depended

[ "$failed" -eq 0 ] && echo "compiled files: all cases passed"
exit "$failed"
