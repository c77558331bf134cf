#!/usr/bin/env bash
# Runs one scripted preproc session and compares what it produced with the case file.
#
# usage: run_script_case.sh PREPROC CASEFILE
#
# A case file is a sequence of sections, each opened by a line "### KIND [NAME]":
#   step            starts another run of preproc in the same working directory
#   args            command-line arguments, one per line
#   stdin           text fed to standard input; "^@" stands for a NUL byte
#   stdout, stderr  the exact expected streams (omitted: not checked)
#   file NAME       the exact expected content of a text file the run leaves behind
#   hex NAME        the expected bytes of a file, as printed by "od -An -v -tx1"
#   absent NAME     NAME must not exist after the run
# Every run must exit with status 0.
set -u
preproc=$1
case_file=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/run"

awk -v dir="$work" '
  BEGIN { step = 0; out = "" }
  /^### / {
    n = split(substr($0, 5), w, " ")
    if (w[1] == "step") { step++; out = ""; next }
    out = dir "/s" step "." w[1] (n > 1 ? "." w[2] : "")
    printf "" > out
    next
  }
  out != "" { print >> out }
' "$case_file"

status=0
fail() { echo "FAIL [$1]: $2"; status=1; }

for s in $(ls "$work" | sed -n 's/^s\([0-9]*\)\..*/\1/p' | sort -un); do
  args=()
  if [ -f "$work/s$s.args" ]; then mapfile -t args < "$work/s$s.args"; fi
  if [ -f "$work/s$s.stdin" ]; then
    sed 's/\^@/\x00/g' "$work/s$s.stdin" > "$work/in"
  else
    : > "$work/in"
  fi
  (cd "$work/run" && "$preproc" "${args[@]}" < "$work/in" > "$work/out" 2> "$work/err")
  rc=$?
  [ $rc -eq 0 ] || fail "step $s" "exit status $rc"
  if [ -f "$work/s$s.stdout" ] && ! cmp -s "$work/s$s.stdout" "$work/out"; then
    fail "step $s" "stdout differs"; diff "$work/s$s.stdout" "$work/out"
  fi
  if [ -f "$work/s$s.stderr" ] && ! cmp -s "$work/s$s.stderr" "$work/err"; then
    fail "step $s" "stderr differs"; diff "$work/s$s.stderr" "$work/err"
  fi
  for f in "$work"/s$s.file.*; do
    [ -e "$f" ] || continue
    name=${f#"$work/s$s.file."}
    if [ ! -f "$work/run/$name" ]; then fail "step $s" "missing file $name"
    elif ! cmp -s "$f" "$work/run/$name"; then
      fail "step $s" "file $name differs"; diff "$f" "$work/run/$name"
    fi
  done
  for f in "$work"/s$s.hex.*; do
    [ -e "$f" ] || continue
    name=${f#"$work/s$s.hex."}
    if [ ! -f "$work/run/$name" ]; then fail "step $s" "missing file $name"; continue; fi
    od -An -v -tx1 "$work/run/$name" | tr -s ' \n' ' ' | sed 's/^ //;s/ $//' > "$work/got.hex"
    tr -s ' \n' ' ' < "$f" | sed 's/^ //;s/ $//' > "$work/want.hex"
    if ! cmp -s "$work/want.hex" "$work/got.hex"; then
      fail "step $s" "bytes of $name differ"; echo "want: $(cat "$work/want.hex")"; echo "got:  $(cat "$work/got.hex")"
    fi
  done
  for f in "$work"/s$s.absent.*; do
    [ -e "$f" ] || continue
    name=${f#"$work/s$s.absent."}
    [ ! -e "$work/run/$name" ] || fail "step $s" "$name should not exist"
  done
done
exit $status
