#!/usr/bin/env bash
# A program on plurn binds the bridge, then the table store, through $c_interface/4; loads an
# ARFF file and a record file and reads them back; a refused file lets the program run on, and
# the message about it stands on a line of its own after the "Loading" line.
# Arguments: plurn libbridgelib.so libtablestore.so fixtures
set -euo pipefail
plurn=$1 bridge=$2 tablestore=$3 fixtures=$4
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cat >"$work/case.pl" <<PROGRAM
bind_all(_, []).
bind_all(H, [N/A|T]) :- '\$c_interface'(1, N/A, N, H), bind_all(H, T).
:- '\$c_interface'(0, '$bridge', HB, _),
   bind_all(HB, [gapic_module_init_gapic_bridgelib/0]),
   '\$c_interface'(0, '$tablestore', HT, _),
   bind_all(HT, [gapic_module_init_kb_dbms_tablestore/0, dbms_load_arff_internal/2, dbms_get_tuple/3,
                 dbms_get_schema/3, dbms_get_rows/2, bintable_load/2, bintable_int_attr/4,
                 bintable_sub_int_attr/6, bintable_nb_rows/2]),
   gapic_module_init_gapic_bridgelib, gapic_module_init_kb_dbms_tablestore.
:- dbms_load_arff_internal('$fixtures/t.arff', Id), dbms_get_rows(Id, N), write(rows(N)), nl,
   dbms_get_schema(Id, 1, S), write(S), nl,
   dbms_get_tuple(Id, 0, T0), write(T0), nl, dbms_get_tuple(Id, 1, T1), write(T1), nl.
:- bintable_load(2, '$fixtures/records/fields.rec'), bintable_nb_rows(2, R), write(records(R)), nl,
   bintable_int_attr(2, 0, 1, V), write(V), nl, bintable_sub_int_attr(2, 1, 0, 1, 0, W), write(W), nl.
:- ( dbms_load_arff_internal('$fixtures/arff/short_row.arff', _) -> write(loaded) ; write(refused) ), nl.
:- ( dbms_load_arff_internal('$fixtures/arff/sparse.arff', _) -> write(loaded) ; write(refused) ), nl.
:- ( bintable_load(2, '$fixtures/records/version2.rec') -> write(loaded) ; write(refused) ), nl,
   bintable_int_attr(2, 0, 1, V), write(V), nl.
:- write(engine_runs_on), nl.
:- halt.
PROGRAM

expected="$(printf '%s\n' \
  "	Loading ARFF file: $fixtures/t.arff (3 x 2)" \
  'rows(2)' \
  '[[a,2],[s,8],[c,1,red,blue]]' \
  '[1.5,x y,red]' \
  '[2.0,q,blue]' \
  "	Loading table [2] '$fixtures/records/fields.rec'" \
  'records(2)' \
  '358' \
  '4657' \
  "	Loading ARFF file: $fixtures/arff/short_row.arff (2 x 2)" \
  'refused' \
  "	Loading ARFF file: $fixtures/arff/sparse.arff" \
  'refused' \
  "	Loading table [2] '$fixtures/records/version2.rec'Unsupported binary file version 2" \
  '' \
  'refused' \
  '358' \
  'engine_runs_on')"

status=0
(cd "$work" && timeout 60 "$plurn" --batch case.pl) </dev/null >"$work/out" 2>"$work/err" || status=$?
fail=0
if [ "$status" != 0 ]; then echo "plurn ended with status $status"; fail=1; fi
if [ "$(cat "$work/out")" != "$expected" ]; then
  echo "standard output differs:"; diff <(echo "$expected") "$work/out" || true; fail=1
fi
if [ "$(cat "$work/err")" != "$(printf '%s\n' \
    "Not enough columns at record #2 (1 < 2) in $fixtures/arff/short_row.arff" \
    "Sparse data are not supported: record #1 in $fixtures/arff/sparse.arff")" ]; then
  echo "standard error differs:"; cat "$work/err"; fail=1
fi
# Both streams into one: each message follows the line it belongs after.
(cd "$work" && timeout 60 "$plurn" --batch case.pl) </dev/null >"$work/both" 2>&1 || true
follows() {  # follows LINE MESSAGE: the line after the line LINE starts with MESSAGE
  [[ "$(grep -x -F -A1 -- "$1" "$work/both" | sed -n 2p)" == "$2"* ]] ||
    { echo "no line \"$2...\" after \"$1\":"; cat "$work/both"; fail=1; }
}
follows "	Loading ARFF file: $fixtures/arff/short_row.arff (2 x 2)" "Not enough columns at record #2"
follows "	Loading ARFF file: $fixtures/arff/sparse.arff" "Sparse data are not supported: record #1"
exit $fail
