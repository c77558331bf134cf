// The interrupt key: the handler only raises a flag and clears the live heap limit of the
// running machine, so that the emulator acts on it at its next heap test.
#include "logicore/utilities.h"
#include "platform/signals.h"

volatile int sigint_flag = 0;
volatile int alarm_flag = 0;
machine *volatile current_machine = nullptr;

namespace {

void on_sigint(int) { note_interrupt(); }

}  // namespace

void note_interrupt() {
    sigint_flag = 1;
    machine *m = current_machine;
    if (m != nullptr) m->live_heap_limit = nullptr;
}

void reset_core_state() {
    quiet_flag = 1;
    sigint_flag = 0;
    alarm_flag = 0;
    current_machine = nullptr;
}

void install_sigint_handler() { platform_install_sigint(on_sigint); }
