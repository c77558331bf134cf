// Timers: the "ctimers" heap type, the process-wide and user timer tables and their predicates.
#include "gapic/timers.h"

#include <iomanip>
#include <iostream>
#include <memory>
#include <sstream>

#include "gapic/bridge_predicates.h"
#include "gapic/foreign.h"
#include "gapic/module_init.h"
#include "gapic/predicate_table.h"

uint32_t gapic_cpu_clock_ms() { return static_cast<uint32_t>(clock_ms()); }

gapic_timer_clock_function gapic_timer_clock = gapic_cpu_clock_ms;
GapicTimers *gapic_process_timers = nullptr;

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
    return m != nullptr ? static_cast<uint32_t>(m->heap_collection_ms) : 0;
}

void GapicTimers::growTo(int n) {
    if (n >= 0 && static_cast<size_t>(n) >= timers.size()) timers.resize(static_cast<size_t>(n) + 1);
}

void GapicTimers::select(int n) {
    const uint32_t now = now_ms();
    const uint32_t gc = collectorNow();
    if (running != GAPIC_NO_TIMER) {
        growTo(running);
        Timer &t = timers[static_cast<size_t>(running)];
        const uint32_t ran = now - start;
        t.elapsed += ran;
        t.selections += 1;
        t.collector += gc - collector_start;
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
    if (!free_numbers.empty()) {
        const int n = free_numbers.back();
        free_numbers.pop_back();
        return n;
    }
    timers.emplace_back();
    return static_cast<int>(timers.size()) - 1;
}

bool GapicTimers::deleteTimer(int n) {
    for (int f : free_numbers)
        if (f == n) return false;
    growTo(n);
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
    t.elapsed = t.selections = t.collector = 0;
}

void GapicTimers::resetAll() {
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
    const double loop = static_cast<double>(marks[1] - marks[0]);
    const double empty = static_cast<double>(now - marks[1]);
    factor = static_cast<float>((loop - empty) / k / 1000.0);
    reset(0);
}

double GapicTimers::total(int n) const { return exists(n) ? timers[static_cast<size_t>(n)].elapsed / 1000.0 : 0.0; }

double GapicTimers::collected(int n) const {
    return exists(n) ? timers[static_cast<size_t>(n)].collector / 1000.0 : 0.0;
}

uint32_t GapicTimers::count(int n) const { return exists(n) ? timers[static_cast<size_t>(n)].selections : 0; }

double GapicTimers::net(int n) const { return total(n) - count(n) * static_cast<double>(factor); }

std::string GapicTimers::name(int n) const {
    return exists(n) ? timers[static_cast<size_t>(n)].name : std::string("unknown");
}

void GapicTimers::printTimer(std::ostream &os, int n) const {
    seconds(os, total(n)) << "s." << " GC: ";
    seconds(os, collected(n)) << "s. (" << count(n);
    if (calibrating != 0) seconds(os << " - ", net(n)) << "s. net";
    os << ")";
}

void GapicTimers::Print(std::ostream &os) const {
    double all = 0.0, all_gc = 0.0;
    for (size_t i = 0; i < timers.size(); ++i) {
        const int n = static_cast<int>(i);
        std::ostringstream head;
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
    if (gapic_process_timers != nullptr && (n == GAPIC_NO_TIMER || GapicTimers::validNumber(n)))
        gapic_process_timers->select(n);
}

// ---- Predicates --------------------------------------------------------------------------------

namespace {

GapicTimers *timers_of(long handle, const char *who) {
    return gapic_handle_arg<GapicCTimersCollectable>(who, 1, handle);
}

// A timer number argument (selections also take -1); out of range: a message and false.
bool read_number(long t, const char *who, int arg, bool none_allowed, int *n) {
    if (!gapic_get_int(t, n)) return false;
    if (GapicTimers::validNumber(*n) || (none_allowed && *n == GAPIC_NO_TIMER)) return true;
    std::cerr << who << " - arg " << arg << ": timer number out of range: " << *n << std::endl;
    return false;
}

// The handle and one timer number, as most table predicates take them.
template <class Body>
bool with_timer(const char *who, bool none_allowed, Body body) {
    const long h = gapic_arg(1);
    int n;
    if (!read_number(gapic_arg(2), who, 2, none_allowed, &n)) return false;
    GapicTimers *t = timers_of(h, who);
    return t != nullptr && body(*t, n);
}

// Builds [N, Name, Net, Total, GC, Count, Calib] for timer n; the caller made the room.
term_cell info_term(const GapicTimers &t, int n) {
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
    for (int i = 6; i >= 0; --i) list = gapic_build_pair(items[i], list);
    return list;
}
constexpr long InfoTermCells = 5 * 3 + 7 * 2;

}  // namespace

int ctimers_expand_to(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(ctimers_expand_to), [] {
        return with_timer("ctimers_expand_to/2", false, [](GapicTimers &t, int n) {
            t.expandTo(n);
            return true;
        });
    });
}

int ctimers_new_timer(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(ctimers_new_timer), [] {
        const long h = gapic_arg(1);
        const long out = gapic_arg(2);
        GapicTimers *t = timers_of(h, "ctimers_new_timer/2");
        if (t == nullptr) return false;
        if (t->free_numbers.empty() && t->timers.size() > static_cast<size_t>(GAPIC_MAX_TIMER)) {
            std::cerr << "ctimers_new_timer/2: no timer number left" << std::endl;
            return false;
        }
        return gapic_bind_int(out, t->newTimer());
    });
}

int ctimers_del_timer(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(ctimers_del_timer), [] {
        return with_timer("ctimers_del_timer/2", false, [](GapicTimers &t, int n) {
            if (t.deleteTimer(n)) return true;
            std::cerr << "ctimers_del_timer/2 - arg 2: timer " << n << " is free already" << std::endl;
            return false;
        });
    });
}

int ctimers_set_timer_name(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(ctimers_set_timer_name), [] {
        const long name = gapic_arg(3);
        return with_timer("ctimers_set_timer_name/3", false, [name](GapicTimers &t, int n) {
            term_cell a;
            if (!gapic_get_atom(name, &a)) return false;
            t.setName(n, atom_cell_name(a));
            return true;
        });
    });
}

int ctimers_select_timer(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(ctimers_select_timer), [] {
        return with_timer("ctimers_select_timer/2", true, [](GapicTimers &t, int n) {
            t.select(n);
            return true;
        });
    });
}

int ctimers_reset_timer(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(ctimers_reset_timer), [] {
        return with_timer("ctimers_reset_timer/2", false, [](GapicTimers &t, int n) {
            t.reset(n);
            return true;
        });
    });
}

int ctimers_reset_timers(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(ctimers_reset_timers), [] {
        GapicTimers *t = timers_of(gapic_arg(1), "ctimers_reset_timers/1");
        if (t == nullptr) return false;
        t->resetAll();
        return true;
    });
}

int ctimers_start_calibration(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(ctimers_start_calibration), [] {
        const long h = gapic_arg(1);
        int phase;
        if (!gapic_get_int(gapic_arg(2), &phase)) return false;
        if (phase != 0 && phase != 1) {
            std::cerr << "ctimers_start_calibration/2 - arg 2: phase must be 0 or 1: " << phase << std::endl;
            return false;
        }
        GapicTimers *t = timers_of(h, "ctimers_start_calibration/2");
        if (t == nullptr) return false;
        t->startCalibration(phase);
        return true;
    });
}

int ctimers_end_calibration(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(ctimers_end_calibration), [] {
        const long h = gapic_arg(1);
        int k;
        if (!gapic_get_int(gapic_arg(2), &k)) return false;
        if (k <= 0) {
            std::cerr << "ctimers_end_calibration/2 - arg 2: count must be positive: " << k << std::endl;
            return false;
        }
        GapicTimers *t = timers_of(h, "ctimers_end_calibration/2");
        if (t == nullptr) return false;
        t->endCalibration(k);
        return true;
    });
}

int ctimers_get_timer_info(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(ctimers_get_timer_info), [] {
        const long net = gapic_arg(3);
        const long count = gapic_arg(4);
        return with_timer("ctimers_get_timer_info/4", false, [net, count](GapicTimers &t, int n) {
            return gapic_bind_float(net, t.net(n)) && gapic_bind_int(count, t.count(n));
        });
    });
}

int ctimers_get_timers_data(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(ctimers_get_timers_data), [] {
        const long h = gapic_arg(1);
        const long out = gapic_arg(2);
        GapicTimers *t = timers_of(h, "ctimers_get_timers_data/2");
        if (t == nullptr) return false;
        const long n = static_cast<long>(t->timers.size());
        if (!gapic_heap_room(n * (InfoTermCells + 2))) return false;
        term_cell list = nil_atom;
        for (long i = n - 1; i >= 0; --i) list = gapic_build_pair(info_term(*t, static_cast<int>(i)), list);
        return gapic_unify(list, gapic_ref(out));
    });
}

int ctimers_print_timer(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(ctimers_print_timer), [] {
        return with_timer("ctimers_print_timer/2", false, [](GapicTimers &t, int n) {
            t.printTimer(std::cout, n);
            std::cout << std::endl;
            return true;
        });
    });
}

int gapic_init_timers(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(gapic_init_timers), [] {
        GapicTimers *t = timers_of(gapic_arg(1), "gapic_init_timers/1");
        if (t == nullptr) return false;
        gapic_process_timers = t;
        gapic_example_load_hook = example_load_listener;
        return true;
    });
}

// Always succeeds: a non-integer counts as -1 and stops the running timer.
int gapic_select_timer(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(gapic_select_timer), [] {
        int n = GAPIC_NO_TIMER;
        if (!gapic_get_int(gapic_arg(1), &n)) n = GAPIC_NO_TIMER;
        if (n != GAPIC_NO_TIMER && !GapicTimers::validNumber(n))
            std::cerr << "gapic_select_timer/1 - arg 1: timer number out of range: " << n << std::endl;
        else
            GapicSelectTimer(n);
        return true;
    });
}

int user_timer_add(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(user_timer_add), [] {
        int n;
        if (!read_number(gapic_arg(1), "user_timer_add/2", 1, false, &n)) return false;
        term_cell a;
        if (!gapic_get_atom(gapic_arg(2), &a)) return false;
        if (!user_timers) user_timers = std::make_unique<GapicTimers>();
        user_timers->setName(n, atom_cell_name(a));
        user_timers->reset(n);
        return true;
    });
}

int user_timer_select(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(user_timer_select), [] {
        int n;
        if (!read_number(gapic_arg(1), "user_timer_select/1", 1, true, &n)) return false;
        if (user_timers) user_timers->select(n);
        return true;
    });
}

int user_timer_list(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(user_timer_list), [] {
        if (user_timers)
            user_timers->Print(std::cout);
        else
            std::cout << "No user timers available" << std::endl;
        std::cout.flush();
        return true;
    });
}

int gapic_get_runtime(machine *m) {
    return gapic_foreign_call(m, GAPIC_WHO(gapic_get_runtime), [] {
        const long hours = gapic_arg(1);
        const long minutes = gapic_arg(2);
        const long secs = gapic_arg(3);
        const long s = static_cast<long>(std::time(nullptr) - gapic_start_time);
        return gapic_bind_int(hours, s / 3600) && gapic_bind_int(minutes, s % 3600 / 60) &&
               gapic_bind_int(secs, s % 60);
    });
}
