// The interrupt key: the handler only raises a flag and clears the live heap limit of the
// running machine, so that the emulator acts on it at its next heap test.
#include "logicore/utilities.h"
#include "logicore/stacks.h"
#include "core/builtins.h"

#include <cstddef>
#include <vector>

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


void install_sigint_handler() { platform_install_sigint(on_sigint); }

// --- watched choicepoints ---------------------------------------------------------------------

volatile int cut_cleanup_flag = 0;
int watched_choicepoint_count = 0;

namespace {

// Oldest first; a choicepoint is kept as its offset from the stack's start, which stack growth
// does not change.
struct watched_choicepoint {
    ptrdiff_t offset;
    int32_t id;
};
struct watch_state {
    std::vector<watched_choicepoint> watched;
    std::vector<int32_t> removed_ids;  // removed, their cleanup not yet taken
};
watch_state watches;

// Every watched choicepoint at or above `limit` is gone.
void drop_watches_from(machine *m, ptrdiff_t limit) {
    bool any = false;
    while (!watches.watched.empty() && watches.watched.back().offset >= limit) {
        watches.removed_ids.push_back(watches.watched.back().id);
        watches.watched.pop_back();
        any = true;
    }
    watched_choicepoint_count = static_cast<int>(watches.watched.size());
    if (any) {
        cut_cleanup_flag = 1;
        m->live_heap_limit = nullptr;
    }
}

}  // namespace

void note_choicepoints_removed(machine *m, const uint32_t *new_b) {
    if (watches.watched.empty()) return;
    drop_watches_from(m, new_b - m->choicepoint_start + 1);
}

void watch_choicepoint(machine *m, const uint32_t *b, int32_t id) {
    const ptrdiff_t offset = b - m->choicepoint_start;
    drop_watches_from(m, offset);
    watches.watched.push_back({offset, id});
    watched_choicepoint_count = static_cast<int>(watches.watched.size());
}

void unwatch_choicepoint(int32_t id) {
    for (size_t i = watches.watched.size(); i-- > 0;)
        if (watches.watched[i].id == id) {
            watches.watched.erase(watches.watched.begin() + static_cast<ptrdiff_t>(i));
            break;
        }
    watched_choicepoint_count = static_cast<int>(watches.watched.size());
}

bool take_removed_watch(int32_t *id) {
    if (watches.removed_ids.empty()) return false;
    *id = watches.removed_ids.front();
    watches.removed_ids.erase(watches.removed_ids.begin());
    return true;
}

void reset_core_state() {
    quiet_flag = 1;
    sigint_flag = 0;
    alarm_flag = 0;
    current_machine = nullptr;
    watches = watch_state{};
    watched_choicepoint_count = 0;
    cut_cleanup_flag = 0;
    reset_exhaustion_state();
    take_builtin_raise();
}
