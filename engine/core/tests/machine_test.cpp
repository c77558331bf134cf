#include <gtest/gtest.h>

#include "logicore/logicore.h"

namespace {

TEST(Machine, NewRecordStartsEmpty) {
    machine_sizes sizes;
    machine *m = create_machine(sizes, 0);
    EXPECT_EQ(m->H, m->heap_start);
    EXPECT_EQ(m->HB, m->heap_start);
    EXPECT_EQ(m->TR, m->trail_start);
    EXPECT_EQ(m->E, m->local_end);
    EXPECT_EQ(m->local_top, m->local_end);
    EXPECT_EQ(m->B, m->choicepoint_start);
    destroy_machine(m);
}

}  // namespace
