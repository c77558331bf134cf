# The learning system's start-up: environment variables, settings files passed with -a, and
# the engine's command line (seen through --noise), run on a hand-written boot program; then the
# control program's place among the arguments given, run on the real boot code.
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
# The control program and the first ten settings files come first, each file in an argument of
# its own; the two left out are named.
expect_err "zefo arguments" "zefo: 12 settings files found, at most 10 are passed; left out: s11.s s12.s
$(argument_listing "${bin}ZEFO" '$SRC_DIR/zefo' -as{01..10}.s --arx_home "$home" -f boot.w --batch \
    --noise -g environment)"

# Without settings files no -a is passed.
mkdir "$work/empty" && cd "$work/empty" || exit 1
run -- "$zefo" --arx_home "$home" -f boot.w --batch --noise -g seven
expect_status "no settings files" 7
case "$err" in *"'-a"*) fail "no settings files: -a passed" ;; esac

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
# that shows its user arguments and halts stands in a copy of the stage. A settings file whose
# name starts with a quote reaches it as it is.
copy="$work/copy"
mkdir -p "$copy/bin" "$copy/lib"
cp "$zefo" "$copy/bin/zefo"
echo ":- '\$argv'(A), writeq(argv(A)), nl, halt." >"$copy/lib/zefo.pl"
settings="'s01.s','s02.s','s03.s','s04.s','s05.s','s06.s','s07.s','s08.s','s09.s','s10.s'"
run -- "$copy/bin/zefo"
expect_out_has "console start" "Starting ZEFO
Starting ZEFO - $copy/bin/
ZEFO binary dir: $copy/bin/
Settings file: s01.s"
expect_out_has "console start" "Number of .s files found: 12
Hardware: $(hostname) running '$(uname -s) $(uname -r)'
Application (.s file) dir: $work/app"
expect_out_has "console start" "argv([$settings])"
expect_err_has "console start" "left out: s11.s s12.s"

# No argument given can keep the control program from running: not a user argument (-a takes
# every argument after it), nor a file that does not exist. An option without its value is
# reported, and nothing runs.
run -- "$copy/bin/zefo" --batch -a x -y
expect_status "user arguments" 0
expect_out_has "user arguments" "argv([$settings,x,'-y'])"
run -- "$copy/bin/zefo" --batch nosuch.pl
expect_status "missing file" 0
expect_out_has "missing file" "argv([$settings])"
for option in -g -f --arx_home; do
    run -- "$copy/bin/zefo" --batch "$option"
    expect_status "$option without value" 2
    expect_err_has "$option without value" "$option"
    case "$out" in *argv*) fail "$option without value: the control program ran" ;; esac
done
mkdir "$work/quoted" && : >"$work/quoted/'q.s" && cd "$work/quoted" || exit 1
run -- "$copy/bin/zefo" --batch
expect_out_has "quoted name" "argv(['\\'q.s'])"

finish
