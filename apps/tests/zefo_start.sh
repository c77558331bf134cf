# The learning system's start-up: environment variables, settings files passed after -a, and
# the engine's command line (seen through --noise), run on a hand-written boot program.
# Arguments: plurn zefo probe-library fixtures
zefo=$2 probe=$3 fixtures=$4
. "$(dirname "$0")/check.sh"

home="$work/home"
mkdir -p "$home/lib" "$work/app"
cp "$fixtures/boot.w" "$home/"
ln -s "$probe" "$home/lib/libforeign_probe.so"
for i in 01 02 03 04 05 06 07 08 09 10 11 12; do : >"$work/app/s$i.s"; done
: >"$work/app/notes.txt"
mkdir "$work/app/dir.s"

bin=$(cd "$(dirname "$zefo")" && pwd)/
stage=$(cd "$bin/.." && pwd)

cd "$work/app" || exit 1
run -- "$zefo" --arx_home "$home" -f boot.w --batch --noise -g environment
expect_status "zefo" 0
expect_out "zefo" "Starting ZEFO - $bin
SO_DIR=$bin
PROLOG_LIB=$bin
SRC_DIR=$stage/lib
PROLOG_INC=$stage/lib/gapic
CURRENT_DIR=$work/app
OS=$(uname -s)
HARDWARE=$(hostname) running '$(uname -s) $(uname -r)'"
expect_err "zefo arguments" "$(argument_listing "${bin}ZEFO" --arx_home "$home" -f boot.w --batch \
    --noise -g environment '$SRC_DIR/zefo' -a s{01..10}.s)"

# Without settings files no -a is passed.
mkdir "$work/empty" && cd "$work/empty" || exit 1
run -- "$zefo" --arx_home "$home" -f boot.w --batch --noise -g seven
expect_status "no settings files" 7
case "$err" in *"'-a'"*) fail "no settings files: -a passed" ;; esac

# Without the control program (not part of this system) and with no boot file or start goal
# in its place, zefo says what is missing and where it looked, and starts nothing.
cd "$work/app" || exit 1
if [ ! -e "$stage/lib/zefo" ] && [ ! -e "$stage/lib/zefo.pl" ] && [ ! -e "$stage/lib/zefo.w" ]; then
    run -- "$zefo"
    expect_status "no control program" 1
    expect_out "no control program" ""
    expect_err_has "no control program" "the learning system's control program is missing: there is no zefo, zefo.pl or zefo.w in $stage/lib"
fi

# Without arguments the console start-up runs, verbose, with no options: here a control program
# that halts stands in a copy of the stage.
copy="$work/copy"
mkdir -p "$copy/bin" "$copy/lib"
cp "$zefo" "$copy/bin/zefo"
echo ':- halt.' >"$copy/lib/zefo.pl"
run -- "$copy/bin/zefo"
expect_out_has "console start" "Starting ZEFO
Starting ZEFO - $copy/bin/
ZEFO binary dir: $copy/bin/
Settings file: s01.s"
expect_out_has "console start" "Number of .s files found: 10
Hardware: $(hostname) running '$(uname -s) $(uname -r)'
Application (.s file) dir: $work/app"

finish
