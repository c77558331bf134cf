/*
 * Tests the abstract machine record and its stack operations. They cover the start value
 * create_machine gives each register, area bound and table, and how choicepoint frames save
 * argument registers and heap tops. They also cover how the heap floor limits what backtracking
 * undoes, how the trail is undone and when a binding is trailed, cut barriers, symbol slot growth,
 * exits when an area cannot be had, and the fixed field order of the machine struct. Each test
 * that uses test_machine builds its own machine, so no machine state passes between tests.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <iterator>
#include <type_traits>

#include "core/tests/term_builder.h"

namespace {

TEST(Machine, NewRecordHasEveryFieldAtItsStartValue) {
    init_symbol_tables();
    // The machine is built directly rather than through test_machine, so the symbol tables are set
    // up by hand first and destroy_machine is called at the end; the address passed here comes
    // back as both saved_P and CP.
    machine *m = create_machine(machine_sizes{}, 0x10000010);
    EXPECT_EQ(m->H, m->heap_start);
    EXPECT_EQ(m->HB, m->heap_start);
    EXPECT_EQ(m->heap_end - m->heap_start, 0x40000 - 4);
    EXPECT_EQ(m->heap_end - m->heap_limit, 2000 + 4096);  // the margin and the error's reserve
    EXPECT_EQ(m->live_heap_limit, m->heap_limit);
    EXPECT_EQ(m->heap_floor, nullptr);
    EXPECT_EQ(m->TR, m->trail_start);
    EXPECT_EQ(m->trail_end - m->trail_start, 8188);
    EXPECT_EQ(m->trail_end - m->trail_limit, 10);
    EXPECT_EQ(m->E, m->local_end);
    EXPECT_EQ(m->local_top, m->local_end);
    EXPECT_EQ(m->local_limit - m->local_start, 300);
    EXPECT_EQ(m->B, m->choicepoint_start);
    EXPECT_EQ(m->choicepoint_end - m->choicepoint_limit, 310);
    for (int i = 0; i < CHP_HEADER_WORDS; ++i) EXPECT_EQ(m->B[i], 0u);
    EXPECT_EQ(addr_to_word(m->saved_P), 0x10000010u);
    EXPECT_EQ(m->CP, m->saved_P);
    EXPECT_EQ(m->woken_count, 0);
    EXPECT_EQ(m->woken_capacity, 128);
    EXPECT_EQ(m->excluded_top, m->excluded_start);
    EXPECT_EQ(reinterpret_cast<char *>(m->excluded_end) - reinterpret_cast<char *>(m->excluded_start), 64);
    EXPECT_EQ(m->error_stream, stderr);
    EXPECT_EQ(m->current_input, 2);
    EXPECT_EQ(m->current_output, 0);
    // Every one of the stream slots starts free, with no read or write callback.
    for (const stream_slot &s : m->slots) {
        EXPECT_EQ(s.kind, STREAM_FREE);
        EXPECT_EQ(s.read_callback, nullptr);
        EXPECT_EQ(s.write_callback, nullptr);
    }
    EXPECT_EQ(m->heap_collections + m->trail_expansions + m->local_expansions + m->choicepoint_expansions, 0);
    EXPECT_EQ(m->undefined_predicate_mode, 0);
    EXPECT_EQ(m->term_ref_count, 0);
    EXPECT_EQ(m->term_ref_capacity, 60);
    EXPECT_EQ(m->symbol_slot_free, 0);
    EXPECT_EQ(m->symbol_slot_capacity, 60);
    // symbol_slots start as a free list headed by symbol_slot_free: each free slot holds the index
    // of the next, so slot 0 holds 1 and the last slot, 59, holds -1 as the end marker.
    EXPECT_EQ(m->symbol_slots[0], 1u);
    EXPECT_EQ(m->symbol_slots[59], static_cast<uint32_t>(-1));
    EXPECT_EQ(m->adpack_choicepoint, 0);
    EXPECT_EQ(m->compile_resume_point, nullptr);
    // The heap, the local stack and the woken array are all taken from the arena.
    EXPECT_TRUE(arena_contains(m->heap_start) && arena_contains(m->local_end) && arena_contains(m->woken));
    destroy_machine(m);
}

// push_choicepoint(m, n, alt) copies A1..An just below a header of CHP_HEADER_WORDS words, so B
// rises by the header plus n. The header keeps the alternative, the H at push time and the
// previous B, and HB is set to H.
TEST(Machine, ChoicepointFramesStackSavedRegistersUnderTheHeader) {
    test_machine t;
    machine *m = t.m;
    uint32_t *bottom = m->B;
    push_choicepoint(m, 0, 0x10000100);
    EXPECT_EQ(m->B, bottom + CHP_HEADER_WORDS);  // N = 0: a bare header right after the previous
    m->A[1] = make_int(1);
    m->A[2] = make_int(2);
    // H is moved so that the H saved in the second frame differs from the heap start saved in the
    // first.
    m->H += 5;
    push_choicepoint(m, 2, 0x10000200);
    EXPECT_EQ(m->B, bottom + 2 * CHP_HEADER_WORDS + 2);
    EXPECT_EQ(m->B[-1], make_int(1));  // A1 just below the header
    EXPECT_EQ(m->B[-2], make_int(2));
    EXPECT_EQ(m->B[CHP_ALTERNATIVE], 0x10000200u);
    EXPECT_EQ(frame_ptr<term_cell>(m->B, CHP_H), m->H);
    EXPECT_EQ(frame_ptr(m->B, CHP_PREVIOUS_B), bottom + CHP_HEADER_WORDS);
    EXPECT_EQ(m->HB, m->H);
    // After the pop, HB falls back to the H saved in the frame now on top, which was pushed before
    // H moved.
    pop_choicepoint(m);
    EXPECT_EQ(m->B, bottom + CHP_HEADER_WORDS);
    EXPECT_EQ(m->HB, m->heap_start);
}

// raise_heap_floor sets heap_floor and HB to the current H and lifts the saved H of older frames,
// so popping back to an older frame cannot drop HB below cells written before the floor.
TEST(Machine, BacktrackingNeverLowersTheHeapBelowTheFloor) {
    test_machine t;
    machine *m = t.m;
    push_choicepoint(m, 0, 0);
    uint32_t *older = m->B;
    m->H += 10;
    push_choicepoint(m, 0, 0);
    m->H += 10;
    raise_heap_floor(m);  // a non-backtrackable write ends here
    term_cell *floor = m->H;
    EXPECT_EQ(m->heap_floor, floor);
    EXPECT_EQ(m->HB, floor);
    pop_choicepoint(m);
    EXPECT_EQ(m->B, older);
    // The older frame was pushed twenty cells below the floor, yet its saved H now reads the floor
    // itself.
    EXPECT_EQ(frame_ptr<term_cell>(older, CHP_H), floor);
    EXPECT_EQ(m->HB, floor);
}

// A plain entry is undone by making the cell unbound again, while a value entry restores the exact
// word the cell held before, here an attributed variable's header.
TEST(Machine, UndoingTheTrailRestoresBothEntryKinds) {
    test_machine t;
    machine *m = t.m;
    term_builder b(m);
    const term_cell v = b.var();
    const term_cell att = b.attvar(nil_atom);
    uint32_t *mark = m->TR;
    trail_plain(m, cell_ptr(v));
    *cell_ptr(v) = make_int(3);
    trail_value(m, cell_ptr(att));
    *cell_ptr(att) = make_atom(5);
    // The two entries take three trail words in all, and untrail_to consumes exactly those words
    // back to the mark.
    EXPECT_EQ(m->TR - mark, 3);
    untrail_to(m, mark);
    EXPECT_EQ(m->TR, mark);
    EXPECT_TRUE(is_unbound(v));
    EXPECT_EQ(*cell_ptr(att), term_cell{TAG_ATTVAR});  // the exact old header word
}

// Setting HB to H splits the variables: older lies below HB and newer at or above it. With
// below_hb, only a variable below HB is trailed, and always trails either one. After each case the
// trail is undone and the cell is made unbound by hand, because the untrailed case leaves nothing
// on the trail to undo.
TEST(Machine, BindingTrailsByRule) {
    test_machine t;
    machine *m = t.m;
    term_builder b(m);
    const term_cell older = b.var();
    m->HB = m->H;
    const term_cell newer = b.var();
    struct { term_cell var; trail_rule rule; long trailed; } cases[] = {
        {older, trail_rule::below_hb, 1},
        {newer, trail_rule::below_hb, 0},
        {newer, trail_rule::always, 1},
    };
    for (const auto &c : cases) {
        uint32_t *mark = m->TR;
        bind_variable(m, cell_ptr(c.var), make_int(7), c.rule);
        EXPECT_EQ(*cell_ptr(c.var), make_int(7));
        EXPECT_EQ(m->TR - mark, c.trailed);
        untrail_to(m, mark);
        make_unbound(cell_ptr(c.var));
    }
}

// A barrier is an integer term holding minus B's distance in words from choicepoint_start. From
// the empty stack with three saved registers, that distance is CHP_HEADER_WORDS + 3.
// cut_to_barrier drops the frames pushed above that choicepoint.
TEST(Machine, CutBarrierNamesAChoicepointByDistance) {
    test_machine t;
    machine *m = t.m;
    push_choicepoint(m, 3, 0);
    const term_cell barrier = make_cut_barrier(m, m->B);
    EXPECT_TRUE(is_int(barrier));
    EXPECT_EQ(int_value(barrier), -static_cast<int32_t>(m->B - m->choicepoint_start));
    uint32_t *kept = m->B;
    push_choicepoint(m, 1, 0);
    push_choicepoint(m, 0, 0);
    cut_to_barrier(m, barrier);
    EXPECT_EQ(m->B, kept);
}

// All 60 slots are taken by hand, the way an allocator would: pop the head, follow the next index
// stored in the slot, then overwrite the slot. expand_symbol_refs doubles the table and threads
// slots 60..119 into a new free list.
TEST(Machine, SymbolSlotsRunOutAfterSixtyAndDouble) {
    test_machine t;
    machine *m = t.m;
    for (int i = 0; i < 60; ++i) {
        const int32_t slot = m->symbol_slot_free;
        ASSERT_NE(slot, -1);
        m->symbol_slot_free = static_cast<int32_t>(m->symbol_slots[slot]);
        m->symbol_slots[slot] = make_atom(1);
    }
    EXPECT_EQ(m->symbol_slot_free, -1);
    expand_symbol_refs(m);
    EXPECT_EQ(m->symbol_slot_capacity, 120);
    EXPECT_EQ(m->symbol_slot_free, 60);
    EXPECT_EQ(m->symbol_slots[60], 61u);
    EXPECT_EQ(m->symbol_slots[119], static_cast<uint32_t>(-1));
    EXPECT_EQ(m->symbol_slots[59], make_atom(1));  // slots in use are kept
}

// Every arena block is taken, from 64 MiB down to 16 bytes, so the heap request fails and the
// process exits with code 1. The pattern escapes the dots of the message. A zero area size is
// refused the same way.
TEST(MachineDeathTest, AreasThatCannotBeHadEndTheProcess) {
    EXPECT_EXIT(
        {
            for (size_t size = size_t{64} << 20; size >= 16; size /= 2)
                while (arena_alloc(size) != nullptr) {}
            create_machine(machine_sizes{}, 0);
        },
        testing::ExitedWithCode(1), "Exiting because \\.\\.\\. cannot allocate heap");
    EXPECT_EXIT(create_machine(machine_sizes{8192, 0, 4096, 1024}, 0), testing::ExitedWithCode(1),
                "area size of 0 cells refused");
}

}  // namespace

namespace {

// offsetof is only well defined on a standard-layout type, which is checked as well. The offsets
// must rise strictly in the listed order, and the count of 70 catches a field left out of the
// list.
TEST(MachineLayout, FieldsFollowTheirContractOrder) {
#define AT(field) offsetof(machine, field)
    const size_t order[] = {
        AT(H), AT(TR), AT(E), AT(B), AT(HB), AT(CP), AT(local_top), AT(A), AT(heap_floor), AT(saved_P),
        AT(woken_count), AT(woken_capacity), AT(heap_start), AT(heap_end), AT(heap_limit), AT(live_heap_limit),
        AT(trail_start), AT(trail_end), AT(trail_limit), AT(local_end), AT(local_start), AT(local_limit),
        AT(choicepoint_start), AT(choicepoint_end), AT(choicepoint_limit), AT(woken), AT(excluded_start),
        AT(excluded_end), AT(excluded_top), AT(record_index_mask), AT(record_free_list), AT(record_table),
        AT(error_stream), AT(current_input), AT(current_output), AT(slots), AT(heap_collections),
        AT(spare_statistic), AT(heap_collection_ms), AT(bytes_freed), AT(bytes_freed_high), AT(heap_enlargements),
        AT(uncounted_statistic), AT(local_expansions), AT(local_expansion_ms), AT(choicepoint_expansions),
        AT(choicepoint_expansion_ms), AT(trail_expansions), AT(trail_expansion_ms), AT(undefined_predicate_mode),
        AT(last_collection_B), AT(bit_array), AT(bit_array_bits), AT(bit_array_rows), AT(bit_array_row_shift),
        AT(term_refs), AT(term_ref_count), AT(term_ref_capacity), AT(symbol_slots), AT(symbol_slot_free),
        AT(symbol_slot_capacity), AT(flock_retry_word), AT(adpack_nodes), AT(adpack_flags), AT(adpack_trail_top),
        AT(adpack_activations), AT(adpack_retry_code), AT(adpack_groups), AT(adpack_choicepoint),
        AT(compile_resume_point),
    };
#undef AT
    EXPECT_EQ(std::size(order), 70u);
    for (size_t i = 1; i < std::size(order); ++i) EXPECT_LT(order[i - 1], order[i]) << "field " << i + 1;
    EXPECT_TRUE(std::is_standard_layout_v<machine>);
    EXPECT_EQ(sizeof(machine::A), 250 * sizeof(term_cell));
    EXPECT_EQ(sizeof(machine::slots) / sizeof(stream_slot), 256u);
}

}  // namespace
