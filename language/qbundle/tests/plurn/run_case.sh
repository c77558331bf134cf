#!/usr/bin/env bash
# Runs pack_run.pl on plurn with the libraries' paths put in, and compares standard output and
# standard error with what is expected.
# Options after the libraries go to plurn (a small heap, for example): the output must not change.
# usage: run_case.sh plurn libbridgelib.so libnodemetrics.so libtablestore.so libqbundle.so [option ...]
set -euo pipefail
plurn=$1 bridge=$2 nodemetrics=$3 tablestore=$4 qbundle=$5
shift 5
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
sed -e "s|@BRIDGE@|$bridge|" -e "s|@NODEMETRICS@|$nodemetrics|" -e "s|@TABLESTORE@|$tablestore|" \
    -e "s|@QBUNDLE@|$qbundle|" "$here/pack_run.pl" >"$work/pack_run.pl"
status=0
(cd "$work" && timeout 60 "$plurn" "$@" --batch pack_run.pl) </dev/null >"$work/out" 2>"$work/err" || status=$?
fail=0
if [ "$status" != 0 ]; then echo "plurn ended with status $status"; fail=1; fi
diff -u "$here/pack_run.expected" "$work/out" || fail=1
diff -u "$here/pack_run.expected_err" "$work/err" || fail=1
exit $fail
