#!/usr/bin/env bash
# Runs the case CASE.pl on plurn with the libraries' paths put in, and compares standard output
# and standard error with CASE.expected and CASE.expected_err.
# Options after the libraries go to plurn (a small heap, for example): the output must not change.
# usage: run_case.sh CASE plurn libbridgelib.so libnodemetrics.so libtablestore.so libqbundle.so [option ...]
set -euo pipefail
case=$1 plurn=$2 bridge=$3 nodemetrics=$4 tablestore=$5 qbundle=$6
shift 6
here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
sed -e "s|@BRIDGE@|$bridge|" -e "s|@NODEMETRICS@|$nodemetrics|" -e "s|@TABLESTORE@|$tablestore|" \
    -e "s|@QBUNDLE@|$qbundle|" "$here/$case.pl" >"$work/$case.pl"
status=0
(cd "$work" && timeout 60 "$plurn" "$@" --batch "$case.pl") </dev/null >"$work/out" 2>"$work/err" || status=$?
fail=0
if [ "$status" != 0 ]; then echo "plurn ended with status $status"; fail=1; fi
diff -u "$here/$case.expected" "$work/out" || fail=1
diff -u "$here/$case.expected_err" "$work/err" || fail=1
exit $fail
