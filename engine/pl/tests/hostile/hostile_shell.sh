#!/usr/bin/env bash
# Hostile input that needs more than one logic program: long conjunctions and operator chains
# in preproc, what plurn does with broken files and full devices, and large input read with
# the default heap. Each family makes its small fixture in a scratch folder and states the
# outcome it requires; every wait is bounded.
# usage: hostile_shell.sh PLURN PREPROC
set -u
plurn=$1 preproc=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
fail() { echo "FAIL [$1]: $2"; failed=$((failed + 1)); }

# expect NAME STATUS PATTERN FILE: the run ended with STATUS and FILE holds PATTERN (grep -E).
expect() {
    local name=$1 want=$2 status=$3 pattern=$4 file=$5
    [ "$status" -eq "$want" ] || fail "$name" "exit status $status, expected $want"
    grep -qE -- "$pattern" "$file" || { fail "$name" "no '$pattern' in:"; head -c 600 "$file"; echo; }
}

# --- preproc: a conjunction, a sum or a disjunction is a chain, not nesting, and translates at
# any length; brackets nested deeper than the parser allows are refused -----
preproc_session() {  # N: a clause body, a sum, a disjunction and a directive of N items
    local body chain choice
    body=$(yes a | head -n "$1" | paste -sd,)
    chain=$(yes a | head -n "$1" | paste -sd+)
    choice=$(yes a | head -n "$1" | paste -sd';')
    printf "source 'b.pl'\nprolog 'b.gen'\np :- %s.\n\0" "$body"
    printf "source 'c.pl'\nprolog 'c.gen'\np(X) :- X = %s.\n\0" "$chain"
    printf "source 'e.pl'\nprolog 'e.gen'\np :- %s.\n\0" "$choice"
    printf "source 'd.pl'\nprolog 'd.gen'\n:- %s.\n\0haserrors\nexit\n" "$body"
}
while read -r name n; do
    rm -f ./*.gen
    preproc_session "$n" > in.txt
    timeout 60 "$preproc" < in.txt > out.txt 2>&1
    expect "preproc $name" 0 $? '^\*OK\*' out.txt
    for gen in b c d e; do [ -s $gen.gen ] || fail "preproc $name" "$gen.gen not written"; done
done <<'TABLE'
long_but_allowed  2000
long_chains       100000
TABLE
brackets=$(printf '%1001s' '' | tr ' ' '(')a$(printf '%1001s' '' | tr ' ' ')')
printf "source 'n.pl'\nprolog 'n.gen'\np(X) :- X = %s.\n\0haserrors\nexit\n" "$brackets" > in.txt
timeout 60 "$preproc" < in.txt > out.txt 2>&1
expect "preproc deep_brackets" 0 $? "^term nested too deeply at 1:1012, while reading 'n.pl'" out.txt

# --- a broken compiled file consulted by its own name: an error, the program as it was, the
# session goes on (beside its source it is compiled again: damaged_code_file.py) -----
printf 'p(1).\np(2).\n' > a.pl
printf 'p(7).\nq :- p(X), write(X), nl.\nr.\n' > c.pl
echo "consult(c)." | timeout 60 "$plurn" --batch > /dev/null 2>&1
cp c.w whole.w
touch -d '2001-01-01' c.pl  # every cut c.w below is newer than its source, so consult loads it
while read -r name cut; do
    head -c "$cut" whole.w > c.w && touch c.w
    printf "consult(a).\ncatch(consult('c.w'), error(E, _), true).\nfindall(X, p(X), L).\nwrite(session_goes_on), nl.\n" |
        timeout 60 "$plurn" --batch > out.txt 2>&1
    status=$?
    expect "consult $name" 0 $status "^E = domain_error\(code_file," out.txt
    expect "consult $name keeps p/1" 0 $status "^L = \[1,2\]" out.txt
    expect "consult $name goes on" 0 $status "^session_goes_on" out.txt
done <<TABLE
cut_in_header      10
cut_in_symbols     40
cut_in_first_code  $(( $(wc -c < whole.w) / 2 ))
cut_before_end     $(( $(wc -c < whole.w) - 3 ))
TABLE

# --- large input with the default heap: the reader collects and enlarges the heap as it reads --
seq 0 999999 | paste -sd, | sed 's/^/[/; s/$/]./' > list.txt            # a million elements
printf '"%s".\n' "$(head -c 1000000 /dev/zero | tr '\0' x)" > string.txt  # a 1 MB string
vars=$(seq 0 36999 | sed 's/^/V/' | paste -sd,)
nums=$(seq 0 36999 | paste -sd,)
while read -r name query pattern; do
    case $query in
        bound) echo "[$vars] = [$nums]." ;;
        unbound) echo "X = [$vars]." ;;
        *) echo "$query" ;;
    esac |
        timeout 60 "$plurn" --batch > out.txt 2>&1
    expect "large $name" 0 $? "$pattern" out.txt
done <<'TABLE'
list_of_a_million     open('list.txt',read,S),read(S,T),close(S),length(T,N),write(N),nl.    ^1000000$
one_megabyte_string   open('string.txt',read,S),read(S,T),close(S),length(T,N),write(N),nl.  ^1000000$
query_of_37000_vars   bound                                                                   ^V36999 = 36999
unbound_37000_vars    unbound                                                                 ^X = \[V0,V1,V2,
TABLE

# --- streams opened until the process has no descriptor left (a limit below the stream table):
# resource_error(max_files) and nothing on standard error, in tell/1 and see/1 too; closing
# them makes room again ----------------------------------------------------------------------
cat > many.pl <<'PROGRAM'
opened(Ss, E) :-
    catch(open('many.pl', read, S), E0, true),
    (   var(E0) -> Ss = [S|Ss1], opened(Ss1, E) ; Ss = [], E = E0 ).
raised(G) :- catch(( G, E = none ), E, true), write(E), nl.
:- opened(Ss, E), write(E), nl, raised(tell('many.out')), raised(see('seen.txt')),
   forall(member(S, Ss), close(S)),
   open('many.pl', read, S), close(S), write(opened_again), nl.
PROGRAM
echo x > seen.txt
(ulimit -n 40 && timeout 60 "$plurn" --batch many.pl < /dev/null > out.txt 2> err.txt)
expect "descriptors run out" 0 $? '^error\(resource_error\(max_files\),open/4\)$' out.txt
expect "descriptors run out" 0 0 '^error\(resource_error\(max_files\),context\(tell/1,tell/1\)\)$' out.txt
expect "descriptors run out" 0 0 '^error\(resource_error\(max_files\),context\(see/1,see/1\)\)$' out.txt
expect "descriptors run out" 0 0 '^opened_again$' out.txt
[ -s err.txt ] && fail "descriptors run out" "standard error: $(head -c 300 err.txt)"

[ "$failed" -eq 0 ] && echo "hostile shell: all cases passed"
exit "$failed"
