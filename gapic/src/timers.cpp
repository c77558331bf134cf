// Timers: the "ctimers" heap type, the process-wide and user timer tables and their predicates.
#include "gapic/timers.h"

#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>

#include "gapic/bridge_predicates.h"
#include "gapic/module_init.h"
#include "gapic/predicate_table.h"

// Truncated to 32 bits, so it wraps after 2^32 ms (about 49.7 days); differences taken in uint32_t
// stay right across one wrap.
uint32_t gapic_cpu_clock_ms() { return static_cast<uint32_t>(clock_ms()); }

// now_ms reads the clock through this pointer, so replacing it changes every measurement.
gapic_timer_clock_function gapic_timer_clock = gapic_cpu_clock_ms;
GapicTimers *gapic_process_timers = nullptr;

// With QueueLater the constructor does not queue the type; it gets an id only when
// RegisterYourself is called later.
gapic_type GapicCTimersType("ctimers", DefaultCreateCollectable<GapicCTimersCollectable>, nullptr,
                            gapic_type::QueueLater, PtrCreateCollectable<GapicCTimersCollectable>);

namespace {

// Made by the first user_timer_add/2; lives until the process ends.
std::unique_ptr<GapicTimers> user_timers;

uint32_t now_ms() { return gapic_timer_clock(); }

// The process-wide table follows example loading: timer 9 while an example loads, 8 after.
void example_load_listener(int loading) {
    if (gapic_process_timers != nullptr) gapic_process_timers->select(loading != 0 ? 9 : 8);
}

// Formatted aside, so that the stream's own settings stay as they were.
std::ostream &seconds(std::ostream &os, double s) {
    std::ostringstream f;
    f << std::fixed << std::setprecision(4) << std::setw(11) << s;
    return os << f.str();
}

}  // namespace

// ---- GapicTimers -------------------------------------------------------------------------------

GapicTimers::GapicTimers() : start(now_ms()), collector_start(collectorNow()) {}

// A table that goes away stops being the process-wide one, so that nothing reaches it later.
GapicTimers::~GapicTimers() {
    if (gapic_process_timers == this) {
        gapic_process_timers = nullptr;
        gapic_example_load_hook = nullptr;
    }
}

// Heap collection time of the machine that runs now (not of a finished nested run).
uint32_t GapicTimers::collectorNow() {
    machine *m = current_machine;
    // Reports 0 when no machine is running.
    return m != nullptr ? static_cast<uint32_t>(m->heap_collection_ms) : 0;
}

void GapicTimers::growTo(int n) {
    // Negative numbers are ignored; with 3 timers, n=5 grows the table to 6 so that index 5
    // exists.
    if (n >= 0 && static_cast<size_t>(n) >= timers.size()) timers.resize(static_cast<size_t>(n) + 1);
}

void GapicTimers::select(int n) {
    const uint32_t now = now_ms();
    const uint32_t gc = collectorNow();
    // The time since the last select is charged to the timer that was running, with one more
    // selection and its collection time. When no timer runs, that time is charged nowhere.
    if (running != GAPIC_NO_TIMER) {
        growTo(running);
        Timer &t = timers[static_cast<size_t>(running)];
        // Unsigned subtraction: start 1000 and now 3500 add 2500 ms.
        const uint32_t ran = now - start;
        t.elapsed += ran;
        t.selections += 1;
        t.collector += gc - collector_start;
        // The trace shows only runs longer than one second.
        if (trace == 1 && ran > 1000) {
            std::cout << "[" << t.name << " += " << ran << "]";
            std::cout.flush();
        }
    }
    start = now;
    collector_start = gc;
    running = n;
    if (trace == 1 && n != GAPIC_NO_TIMER) {
        std::cout << "[" << name(n) << "]";
        std::cout.flush();
    }
}

void GapicTimers::expandTo(int n) { growTo(n); }

int GapicTimers::newTimer() {
    // Freed numbers are reused last-freed first; the table grows only when none is free.
    if (!free_numbers.empty()) {
        const int n = free_numbers.back();
        free_numbers.pop_back();
        return n;
    }
    timers.emplace_back();
    return static_cast<int>(timers.size()) - 1;
}

bool GapicTimers::deleteTimer(int n) {
    // A number already on the free list is refused, so it cannot be handed out twice.
    for (int f : free_numbers)
        if (f == n) return false;
    growTo(n);
    // A deleted timer loses its name as well as its counts.
    timers[static_cast<size_t>(n)] = Timer();
    free_numbers.push_back(n);
    return true;
}

void GapicTimers::setName(int n, const std::string &text) {
    growTo(n);
    timers[static_cast<size_t>(n)].name = text;
}

void GapicTimers::reset(int n) {
    growTo(n);
    Timer &t = timers[static_cast<size_t>(n)];
    // Keeps the name.
    t.elapsed = t.selections = t.collector = 0;
}

void GapicTimers::resetAll() {
    // The running timer is stopped without being charged, so the time since its select is dropped.
    running = GAPIC_NO_TIMER;
    for (size_t i = 0; i < timers.size(); ++i) reset(static_cast<int>(i));
}

void GapicTimers::startCalibration(int phase) {
    calibrating = 1;
    marks[phase] = now_ms();
}

void GapicTimers::endCalibration(int k) {
    const uint32_t now = now_ms();
    running = GAPIC_NO_TIMER;
    // The span between the phase 0 and phase 1 marks minus the span from phase 1 to now, per k and
    // in seconds. For example, 1500 ms and 500 ms with k=1000 give 0.001.
    const double loop = static_cast<double>(marks[1] - marks[0]);
    const double empty = static_cast<double>(now - marks[1]);
    factor = static_cast<float>((loop - empty) / k / 1000.0);
    reset(0);
}

// Counts are kept in milliseconds and reported in seconds; a number outside the table gives 0.
double GapicTimers::total(int n) const { return exists(n) ? timers[static_cast<size_t>(n)].elapsed / 1000.0 : 0.0; }

double GapicTimers::collected(int n) const {
    return exists(n) ? timers[static_cast<size_t>(n)].collector / 1000.0 : 0.0;
}

uint32_t GapicTimers::count(int n) const { return exists(n) ? timers[static_cast<size_t>(n)].selections : 0; }

// Subtracts the calibrated cost of each selection from the total.
double GapicTimers::net(int n) const { return total(n) - count(n) * static_cast<double>(factor); }

std::string GapicTimers::name(int n) const {
    return exists(n) ? timers[static_cast<size_t>(n)].name : std::string("unknown");
}

void GapicTimers::printTimer(std::ostream &os, int n) const {
    seconds(os, total(n)) << "s." << " GC: ";
    seconds(os, collected(n)) << "s. (" << count(n);
    // The net time is shown only once calibration has started.
    if (calibrating != 0) seconds(os << " - ", net(n)) << "s. net";
    os << ")";
}

void GapicTimers::Print(std::ostream &os) const {
    double all = 0.0, all_gc = 0.0;
    for (size_t i = 0; i < timers.size(); ++i) {
        const int n = static_cast<int>(i);
        std::ostringstream head;
        // Formatted in a separate stream so that std::left and the widths do not stay on os.
        head << std::setw(3) << n << " (" << std::left << std::setw(20) << timers[i].name << ") : ";
        os << head.str();
        printTimer(os, n);
        os << "\n";
        all += total(n);
        all_gc += collected(n);
    }
    seconds(os << "Total: ", all) << "s.\n";
    seconds(os << "Total GC: ", all_gc) << "s.\n";
}

// ---- Native entry ------------------------------------------------------------------------------

void GapicSelectTimer(int n) {
    // Ignored when no process-wide table is set or the number is invalid.
    if (gapic_process_timers != nullptr && (n == GAPIC_NO_TIMER || GapicTimers::validNumber(n)))
        gapic_process_timers->select(n);
}

// ---- Predicates --------------------------------------------------------------------------------

namespace gapic_timers {

using gapic::Call;
using gapic::Int;
using gapic::Term;

constexpr gapic::ArgForm Timers = gapic::handle<GapicTimers>(&GapicCTimersType);
constexpr gapic::ArgForm Number = gapic::in_range("timer number", 0, GAPIC_MAX_TIMER);
// Unlike Number, this also accepts GAPIC_NO_TIMER.
constexpr gapic::ArgForm Selection = gapic::in_range("timer number", GAPIC_NO_TIMER, GAPIC_MAX_TIMER);

GAPIC_DECLARE_BODIES(GAPIC_TIMER_PREDICATES)

namespace {

// Argument 1 is the handle of the timer table.
GapicTimers &timers(const Call &call) { return *call.as<GapicTimers>(1); }

// The name in the atom of argument i; false (after the bridge's message) for any other term.
bool atom_text(const Call &call, int i, std::string *out) {
    term_cell a;
    if (!gapic_get_atom(call.ref(i), &a)) return false;
    *out = atom_cell_name(a);
    return true;
}

// Builds [N, Name, Net, Total, GC, Count, Calib] for timer n; the caller made the room.
term_cell info_term(const GapicTimers &t, int n) {
    // All items are built before any pair: 5 floats of 3 cells each.
    const term_cell items[] = {
        make_int(n),
        atom_cell(0, t.name(n).c_str()),
        gapic_build_float(t.net(n)),
        gapic_build_float(t.total(n)),
        gapic_build_float(t.collected(n)),
        gapic_build_float(static_cast<double>(t.count(n))),
        gapic_build_float(static_cast<double>(t.factor)),
    };
    term_cell list = nil_atom;
    // The list is built from the back so that it keeps the order of items.
    for (int i = 6; i >= 0; --i) list = gapic_build_pair(items[i], list);
    return list;
}
// 5 floats of 3 cells plus 7 pairs of 2 cells: 29 cells.
constexpr long InfoTermCells = 5 * 3 + 7 * 2;

}  // namespace

namespace body {

bool ctimers_expand_to(Call &call) {
    timers(call).expandTo(call.integer(2));
    return true;
}

bool ctimers_new_timer(Call &call) {
    GapicTimers &t = timers(call);
    // Fails only when no number is free and the table already has more than GAPIC_MAX_TIMER
    // entries.
    if (t.free_numbers.empty() && t.timers.size() > static_cast<size_t>(GAPIC_MAX_TIMER))
        return call.fail("no timer number left");
    return gapic_bind_int(call.ref(2), t.newTimer());
}

// Only a timer of the table, or the running one (which joins the table when it stops), can be
// deleted: a number beyond them was never handed out.
bool ctimers_del_timer(Call &call) {
    const int n = call.integer(2);
    GapicTimers &t = timers(call);
    if (n != t.running && !call.below(2, static_cast<int>(t.timers.size()), "timer number")) return false;
    // deleteTimer refuses a number that is already free, which is reported as a bad argument 2.
    return t.deleteTimer(n) || call.bad_arg(2, "timer " + std::to_string(n) + " is free already");
}

bool ctimers_set_timer_name(Call &call) {
    std::string name;
    if (!atom_text(call, 3, &name)) return false;
    // Argument 3 holds the name and argument 2 the timer number.
    timers(call).setName(call.integer(2), name);
    return true;
}

bool ctimers_select_timer(Call &call) {
    timers(call).select(call.integer(2));
    return true;
}

bool ctimers_reset_timer(Call &call) {
    timers(call).reset(call.integer(2));
    return true;
}

bool ctimers_reset_timers(Call &call) {
    timers(call).resetAll();
    return true;
}

bool ctimers_start_calibration(Call &call) {
    const int phase = call.integer(2);
    if (phase != 0 && phase != 1) return call.bad_arg(2, "phase must be 0 or 1: " + std::to_string(phase));
    timers(call).startCalibration(phase);
    return true;
}

bool ctimers_end_calibration(Call &call) {
    const int k = call.integer(2);
    // A positive count keeps endCalibration from dividing by zero.
    if (k <= 0) return call.bad_arg(2, "count must be positive: " + std::to_string(k));
    timers(call).endCalibration(k);
    return true;
}

bool ctimers_get_timer_info(Call &call) {
    const GapicTimers &t = timers(call);
    const int n = call.integer(2);
    // Argument 3 gets the net time as a float and argument 4 the selection count.
    return gapic_bind_float(call.ref(3), t.net(n)) && gapic_bind_int(call.ref(4), t.count(n));
}

bool ctimers_get_timers_data(Call &call) {
    const GapicTimers &t = timers(call);
    const long n = static_cast<long>(t.timers.size());
    // Each timer takes 29 cells plus one outer pair of 2, so 4 timers need 124 cells, all reserved
    // before building.
    if (!gapic_heap_room(n * (InfoTermCells + 2))) return false;
    term_cell list = nil_atom;
    for (long i = n - 1; i >= 0; --i) list = gapic_build_pair(info_term(t, static_cast<int>(i)), list);
    return gapic_unify(list, gapic_ref(call.ref(2)));
}

bool ctimers_print_timer(Call &call) {
    timers(call).printTimer(std::cout, call.integer(2));
    std::cout << std::endl;
    return true;
}

bool gapic_init_timers(Call &call) {
    // The table given in argument 1 becomes the process-wide one, and example loading selects
    // timers in it; its destructor undoes both settings.
    gapic_process_timers = &timers(call);
    gapic_example_load_hook = example_load_listener;
    return true;
}

// Always succeeds: a non-integer counts as -1 and stops the running timer.
bool gapic_select_timer(Call &call) {
    int n = GAPIC_NO_TIMER;
    if (!gapic_get_int(call.ref(1), &n)) n = GAPIC_NO_TIMER;
    if (n != GAPIC_NO_TIMER && !GapicTimers::validNumber(n))
        call.out_of_range(1, "timer number", n);
    else
        GapicSelectTimer(n);
    return true;
}

bool user_timer_add(Call &call) {
    std::string name;
    if (!atom_text(call, 2, &name)) return false;
    const int n = call.integer(1);
    // The table is made lazily by the first add.
    if (!user_timers) user_timers = std::make_unique<GapicTimers>();
    user_timers->setName(n, name);
    // Adding a number that is already in use keeps that slot but clears its counts.
    user_timers->reset(n);
    return true;
}

bool user_timer_select(Call &call) {
    // Does nothing until a user timer has been added.
    if (user_timers) user_timers->select(call.integer(1));
    return true;
}

bool user_timer_list(Call &) {
    if (user_timers)
        user_timers->Print(std::cout);
    else
        std::cout << "No user timers available" << std::endl;
    std::cout.flush();
    return true;
}

bool gapic_get_runtime(Call &call) {
    // The seconds since gapic_start_time, split into hours, minutes and seconds: 3725 s gives 1, 2
    // and 5. Hours have no upper limit.
    const long s = static_cast<long>(std::time(nullptr) - gapic_start_time);
    return gapic_bind_int(call.ref(1), s / 3600) && gapic_bind_int(call.ref(2), s % 3600 / 60) &&
           gapic_bind_int(call.ref(3), s % 60);
}

}  // namespace body

GAPIC_PREDICATE_TABLE(GAPIC_TIMER_PREDICATES)

}  // namespace gapic_timers
