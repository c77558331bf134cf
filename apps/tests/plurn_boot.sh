# plurn running a hand-written boot program: the home directory, the start goal, the sizes,
# the foreign predicates of the test module, and the history file.
# Arguments: plurn zefo probe-library fixtures
plurn=$1 probe=$3 fixtures=$4
. "$(dirname "$0")/check.sh"

home="$work/home"
mkdir -p "$home/lib"
cp "$fixtures/boot.w" "$home/"
cp "$fixtures/boot.w" "$home/arx_boot.w"
ln -s "$probe" "$home/lib/libforeign_probe.so"

run -- "$plurn" --arx_home "$home" -f boot.w --batch
expect_status "boot" 0
expect_out "boot" "probe says hello"
expect_err "boot" ""

# The home search finds arx_boot.w in ARX_HOME; the boot file is then looked up there (the
# default arx_boot.w itself would come from the engine's built-in images first).
run ARX_HOME="$home" -- "$plurn" --nobanner --noreadline -f boot.w
expect_status "ARX_HOME" 0
expect_out "ARX_HOME" "probe says hello"

run -- "$plurn" --arx_home "$home" -f "$home/boot.w" --batch -g seven
expect_status "-g seven (absolute boot file)" 7

run -- "$plurn" --arx_home "$home" -f boot.w --batch -g nowhere
expect_status "missing goal" 2
expect_err "missing goal" "no goal nowhere/0 in file boot.w"

run -- "$plurn" --arx_home "$home" -f absent.w --batch
expect_status "missing boot file" 2
expect_err "missing boot file" "Can't find absent.w because: $home/absent.w does not exist
please (re)define ARX_HOME or use --arx_home option"

run -- "$plurn" --arx_home "$home" -f boot.w --batch -h100 -l5000 -c5000 -t100 -m16
expect_status "sizes" 0
expect_out "sizes" "probe says hello"

run -- "$plurn" --arx_home "$home" -f boot.w --noreadline
expect_err_has "banner" "Plurn version "
expect_err_has "banner" ", threaded mode)"

run -- "$plurn" --arx_home "$home" -f boot.w --batch --noise x.pl
expect_err "argument listing" \
    "$(argument_listing "$plurn" --arx_home "$home" -f boot.w --batch --noise x.pl)"

# The history file lies in HOME and is written only with --savehistory.
mkdir -p "$work/user"
run HOME="$work/user" -- "$plurn" --arx_home "$home" -f boot.w --nobanner
[ ! -e "$work/user/.arx_history" ] || fail "history written without --savehistory"
run HOME="$work/user" -- "$plurn" --arx_home "$home" -f boot.w --nobanner --savehistory -g nowhere
[ -s "$work/user/.arx_history" ] || fail "history not saved with --savehistory"
cp "$work/user/.arx_history" "$work/first_history"
run HOME="$work/user" -- "$plurn" --arx_home "$home" -f boot.w --nobanner --savehistory
cmp -s "$work/user/.arx_history" "$work/first_history" || fail "history not kept from one run to the next"

finish
