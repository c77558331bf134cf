#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "logicore/arena.h"
#include "logicore/stacks.h"
#include "memory/heap_roots.h"
#include "memory/tests/heap_gc_fixture.h"

namespace {

class HeapCollection : public testing::Test {
protected:
    void TearDown() override { reset_core_state(); }
};

void fill_garbage(gc_machine &g, int cells) {
    for (int i = 0; i < cells / 3; ++i) g.b.structure("junk", {make_int(i), g.b.var()});
}

TEST_F(HeapCollection, SmallHeapIsLeftAloneUpTo136Cells) {
    for (int used : {136, 137}) {
        gc_machine g;
        machine *m = g.m;
        for (int i = 0; i < used; ++i) g.b.var();
        quiet_flag = 0;
        testing::internal::CaptureStderr();
        heap_overflow(m, 0, 0);
        const std::string noise = testing::internal::GetCapturedStderr();
        quiet_flag = 1;
        if (used == 136) {
            EXPECT_EQ(m->H - m->heap_start, 136);
            EXPECT_EQ(m->heap_collections, 0);
            EXPECT_EQ(noise, "");
        } else {
            EXPECT_EQ(m->H, m->heap_start);
            EXPECT_EQ(m->heap_collections, 1);
            EXPECT_EQ(m->bytes_freed, 137 * 4);
            EXPECT_EQ(noise.rfind("\nHeap overflow - in use: 137 of total 16380\nmarking took ", 0), 0u) << noise;
            EXPECT_NE(noise.find("Finished heap overflow in "), std::string::npos);
            EXPECT_NE(noise.find(" - now 0 in use of total 16380\n"), std::string::npos);
        }
    }
}

TEST_F(HeapCollection, SmallHeapIsCollectedWhenItCannotGiveTheRoomAsked) {
    gc_machine g;
    machine *m = g.m;
    g.b.var();
    const int64_t room = m->heap_limit - m->H;
    heap_overflow(m, 0, static_cast<int>(room + 10));
    EXPECT_GE(m->heap_limit - m->H, room + 10);
    EXPECT_EQ(m->heap_enlargements, 1);
    EXPECT_EQ(heap_verify(m, 0), "");
}

TEST_F(HeapCollection, TrailEntriesAreUndoneOrDroppedWhenUseless) {
    gc_machine g;
    machine *m = g.m;
    const term_cell kept = g.b.var();
    const term_cell lost = g.b.var();
    m->A[1] = g.b.structure("keep", {kept});
    push_choicepoint(m, 1, 0);
    g.bind(kept, make_int(1));
    g.bind(lost, make_int(2));  // nothing refers to it any more
    const term_cell young = g.b.var();
    g.bind(young, make_int(3));  // newer than the choicepoint: no entry made
    m->A[2] = young;
    trail_plain(m, cell_ptr(young));  // an entry for a cell newer than the choicepoint
    fill_garbage(g, 300);
    ASSERT_EQ(m->TR - m->trail_start, 3);

    heap_overflow(m, 2, 0);
    EXPECT_EQ(heap_verify(m, 2), "");
    ASSERT_EQ(m->TR - m->trail_start, 1);  // only the binding of `kept` still needs undoing
    EXPECT_EQ(g.render(m->A[2]), "3");     // the newer cell keeps its binding
    EXPECT_EQ(g.render(m->A[1]), "keep(1)");
    untrail_to(m, frame_ptr(m->B, CHP_TR));
    EXPECT_EQ(g.render(m->A[1]), "keep(_G0)");
}

TEST_F(HeapCollection, YoungVariableInAnArgumentRegisterEndsAboveHB) {
    gc_machine g;
    machine *m = g.m;
    m->A[1] = g.b.structure("old", {g.b.var()});
    push_choicepoint(m, 1, 0);
    fill_garbage(g, 300);
    const term_cell v = g.b.var();
    m->A[2] = v;
    m->A[3] = g.b.structure("holds", {v});
    heap_overflow(m, 3, 0);
    EXPECT_EQ(heap_verify(m, 3), "");
    term_cell *cell = cell_ptr(deref(m->A[2]));
    EXPECT_GE(cell, m->HB);
    EXPECT_LT(cell, m->H);
    uint32_t *tr = m->TR;
    g.bind(m->A[2], make_int(7));
    EXPECT_EQ(m->TR, tr);
    EXPECT_EQ(g.render(m->A[3]), "holds(7)");
    EXPECT_EQ(frame_ptr<term_cell>(m->B, CHP_H), m->HB);
}

// A young variable that is the head of a list pair stays with its pair: moving it alone would
// leave the pair's first cell holding the variable's new address, which a list pointer to the
// pair then takes for the pair.
TEST_F(HeapCollection, YoungVariableHeadingAListPairStaysInItsPair) {
    gc_machine g;
    machine *m = g.m;
    push_choicepoint(m, 0, 0);
    fill_garbage(g, 300);
    m->A[1] = g.b.var();  // the head cell of the pair built next
    m->A[2] = make_list(cell_ptr(m->A[1]));
    *m->H++ = g.b.atom("tail");
    heap_overflow(m, 2, 0);
    EXPECT_EQ(heap_verify(m, 2), "");
    EXPECT_EQ(g.render(m->A[2]), "[_G0|tail]");
    g.bind(m->A[1], make_int(5));
    EXPECT_EQ(g.render(m->A[2]), "[5|tail]");
}

// A young variable whose old cell lies in a run of live cells is moved above HB and its old
// cell is still copied with the run, as a reference to it: it then takes two cells for the one
// the marker counted. Wherever the variable lies, the cells copied must account for the cells
// marked (with --noise a mismatch prints a panic line), the variable stays one variable, and
// binding it needs no trail entry; with the heap kept and with the heap enlarged.
TEST_F(HeapCollection, YoungVariablesAreCountedOnceWhereverTheyLie) {
    struct row {
        const char *where;
        int registers;  // A1 .. A(registers-1) are the young variables, the last holds the term
        term_cell (*build)(gc_machine &g);
        const char *after_binding;
    };
    // Each builder leaves the young variables in A1 .., the term holding them in the last register.
    const row rows[] = {
        {"alone among garbage", 2,
         [](gc_machine &g) {
             const term_cell v = g.b.var();
             fill_garbage(g, 30);
             g.m->A[1] = v;
             return v;
         },
         "1"},
        {"right before a live structure", 2,
         [](gc_machine &g) {
             const term_cell v = g.b.var();
             g.m->A[1] = v;
             return g.b.structure("holds", {v});
         },
         "holds(1)"},
        {"as a structure's argument", 2,
         [](gc_machine &g) {
             const term_cell s = g.b.structure("holds", {make_int(0)});
             make_unbound(cell_ptr(s) + 1);
             g.m->A[1] = make_ref(cell_ptr(s) + 1);
             return s;
         },
         "holds(1)"},
        {"as a list pair's tail", 2,
         [](gc_machine &g) {
             const term_cell l = g.b.cons(g.b.atom("a"), make_int(0));
             make_unbound(list_pair(l) + 1);
             g.m->A[1] = make_ref(list_pair(l) + 1);
             return l;
         },
         "[a|1]"},
        {"two in one structure", 3,
         [](gc_machine &g) {
             const term_cell s = g.b.structure("pair", {make_int(0), make_int(0)});
             for (int i = 1; i <= 2; ++i) {
                 make_unbound(cell_ptr(s) + i);
                 g.m->A[i] = make_ref(cell_ptr(s) + i);
             }
             return s;
         },
         "pair(1,2)"},
    };
    for (const row &r : rows) {
        for (int needed : {0, 30000}) {
            SCOPED_TRACE(std::string(r.where) + (needed == 0 ? ", heap kept" : ", heap enlarged"));
            gc_machine g;
            machine *m = g.m;
            push_choicepoint(m, 0, 0);
            fill_garbage(g, 300);
            m->A[r.registers] = r.build(g);
            fill_garbage(g, 30);
            quiet_flag = 0;
            testing::internal::CaptureStderr();
            heap_overflow(m, r.registers, needed);
            const std::string noise = testing::internal::GetCapturedStderr();
            quiet_flag = 1;
            EXPECT_EQ(noise.find("panic during heap gc"), std::string::npos) << noise;
            EXPECT_EQ(heap_verify(m, r.registers), "");
            uint32_t *tr = m->TR;
            for (int k = 1; k < r.registers; ++k) {
                EXPECT_GE(cell_ptr(deref(m->A[k])), m->HB);
                g.bind(m->A[k], make_int(k));
            }
            EXPECT_EQ(m->TR, tr);
            EXPECT_EQ(g.render(m->A[r.registers]), r.after_binding);
        }
    }
}

// A frame that a choicepoint protects is reached twice: first at a newer continuation that
// needs fewer of its variables, then at the choicepoint's older one that needs more.
TEST_F(HeapCollection, OlderContinuationOfAFrameKeepsItsOwnLiveVariables) {
    gc_machine g;
    machine *m = g.m;
    uint32_t *frame = g.allocate(4);  // Y2 and Y3
    frame[2] = g.b.structure("first", {g.b.atom("a")});
    fill_garbage(g, 30);
    frame[3] = g.b.structure("second", {g.b.atom("b")});
    m->CP = g.continuation(gc_machine::single_mask(0b11));  // both live after the first call
    push_choicepoint(m, 0, 0);
    m->CP = g.continuation(gc_machine::single_mask(0b01));  // only Y2 live after a later call
    fill_garbage(g, 300);
    heap_overflow(m, 0, 0);
    EXPECT_EQ(heap_verify(m, 0), "");
    EXPECT_EQ(g.render(frame[2]), "first(a)");
    EXPECT_EQ(g.render(frame[3]), "second(b)");
    EXPECT_LT(cell_ptr(frame[3]), m->H);
}

TEST_F(HeapCollection, EnlargesByDoublingUntilTheNeedFits) {
    struct row {
        int needed;
        int64_t size;
    };
    // 16,380 cells: 0.7 of it is 11,466; the heap doubles (plus 4) until need + 2,000 fits.
    for (const row &r : {row{9000, 16380}, row{9500, 32764}, row{40000, 65532}, row{70000, 131068}}) {
        gc_machine g;
        machine *m = g.m;
        m->A[1] = g.b.list({g.b.floating(2.5), g.b.atom("x")});
        fill_garbage(g, 300);
        heap_overflow(m, 1, r.needed);
        EXPECT_EQ(m->heap_end - m->heap_start, r.size) << r.needed;
        EXPECT_EQ(m->heap_enlargements, r.size == 16380 ? 0 : 1);
        EXPECT_GE(m->heap_limit - m->H, r.needed);
        EXPECT_EQ(g.render(m->A[1]), "[2.5|[x|[]]]");
        EXPECT_EQ(heap_verify(m, 1), "");
    }
}

// A heap that is nearly all live (a long list being built) grows fourfold, so that the live
// cells are copied fewer times on the way up; one with garbage doubles (above).
TEST_F(HeapCollection, NearlyAllLiveHeapGrowsFourfold) {
    gc_machine g;
    machine *m = g.m;
    term_cell l = nil_atom;
    for (int i = 0; i < 6000; ++i) l = g.b.cons(make_int(i), l);  // 12,000 live cells of 16,380
    m->A[1] = l;
    heap_overflow(m, 1, 10);
    EXPECT_EQ(m->heap_end - m->heap_start, 65532);
    EXPECT_EQ(m->heap_enlargements, 1);
    int n = 0;
    for (term_cell t = deref(m->A[1]); is_list(t); t = deref(list_pair(t)[1]), ++n)
        ASSERT_EQ(int_value(deref(list_pair(t)[0])), 5999 - n);
    EXPECT_EQ(n, 6000);
    EXPECT_EQ(heap_verify(m, 1), "");
}

// A heap whose free part is smaller than the stacks a collection walks grows, doubling until
// twice the stacks fit beside the need below its limit (its reserve kept apart); at its bound
// it stops growing, raising nothing.
TEST_F(HeapCollection, HeapGrowsWhenTheStacksOutgrowItsFreePart) {
    struct row {
        int local_words;
        int64_t bound;
        int64_t size;
    };
    // 16,380 cells, 2,000 of margin: a collection that keeps 3 cells leaves 14,377 free.
    for (const row &r : {row{14000, 0, 16380}, row{15000, 0, 65532}, row{40000, 0, 131068},
                         row{40000, 100000, 100000}, row{40000, 16380, 16380}}) {
        gc_machine g(machine_sizes{16384, 65536, 4096, 4096});
        machine *m = g.m;
        set_heap_bound_cells(r.bound);
        m->CP = g.continuation(gc_machine::single_mask(0));
        g.allocate(r.local_words);
        m->A[1] = g.b.structure("kept", {g.b.atom("x")});
        fill_garbage(g, 3000);
        heap_overflow(m, 1, 0);
        EXPECT_EQ(m->heap_end - m->heap_start, r.size) << r.local_words;
        EXPECT_EQ(m->heap_collections, 1);
        EXPECT_FALSE(exhaustion_pending());
        EXPECT_EQ(g.render(m->A[1]), "kept(x)");
        EXPECT_EQ(heap_verify(m, 1), "");
        reset_exhaustion_state();
    }
}

// Takes the arena's free memory, all but a hole of the given size, and gives it back at the end.
class arena_filler {
public:
    explicit arena_filler(size_t hole) {
        void *kept = hole > 0 ? arena_alloc(hole) : nullptr;
        for (size_t size = size_t{1} << 30; size >= 16; size /= 2)
            while (void *block = arena_alloc(size)) blocks_.push_back(block);
        arena_free(kept);
    }
    ~arena_filler() {
        for (void *block : blocks_) arena_free(block);
    }
    arena_filler(const arena_filler &) = delete;
    arena_filler &operator=(const arena_filler &) = delete;

private:
    std::vector<void *> blocks_;
};

// A collection that gets no memory to copy into leaves the heap as it was and raises the
// heap's error for the emulator to throw; once memory is back, the next one collects.
TEST_F(HeapCollection, NoRoomToCopyIntoRaisesTheHeapErrorAndKeepsTheHeap) {
    gc_machine g;
    machine *m = g.m;
    m->A[1] = g.b.structure("kept", {g.b.var(), g.b.floating(0.5)});
    fill_garbage(g, 3000);
    term_cell *const top = m->H;
    {
        arena_filler full(0);
        heap_overflow(m, 1, 0);
        EXPECT_EQ(m->H, top);
        EXPECT_EQ(m->heap_collections, 0);
        EXPECT_EQ(take_pending_exhaustion(), AREA_MEMORY);
        EXPECT_EQ(m->live_heap_limit, nullptr);
        EXPECT_EQ(g.render(m->A[1]), "kept(_G0,0.5)");
        EXPECT_EQ(heap_verify(m, 1), "");
        // Raised again while the first is not unwound past: the emulator must not loop.
        heap_overflow(m, 1, 0);
        EXPECT_EQ(take_pending_exhaustion(), AREA_MEMORY);
    }
    reset_exhaustion_state();
    m->live_heap_limit = m->heap_limit;
    heap_overflow(m, 1, 0);
    EXPECT_EQ(m->heap_collections, 1);
    EXPECT_EQ(m->H - m->heap_start, 7);
    EXPECT_EQ(g.render(m->A[1]), "kept(_G0,0.5)");
    EXPECT_EQ(heap_verify(m, 1), "");
}

// A heap collected while H is past its limit (the program ran into it) that gets no memory to
// copy into gives its reserve to the error: the throw and its handler find room below the
// limit instead of trapping at once into the same collection again.
TEST_F(HeapCollection, NoRoomToCopyIntoLeavesRoomForTheErrorAndItsHandler) {
    for (const int64_t bound : {int64_t{0}, int64_t{16380}}) {
        gc_machine g;
        machine *m = g.m;
        set_heap_bound_cells(bound);
        set_heap_limit(m);
        m->A[1] = g.b.structure("kept", {g.b.atom("x")});
        while (m->H <= m->heap_limit) fill_garbage(g, 30);
        {
            arena_filler full(0);
            heap_overflow(m, 1, 0);
        }
        EXPECT_EQ(m->heap_collections, 0);
        EXPECT_TRUE(area_exhausted(AREA_MEMORY));
        EXPECT_EQ(m->heap_limit, m->heap_end - HEAP_MARGIN_CELLS) << bound;
        EXPECT_GE(m->heap_limit - m->H, 900) << bound;  // the reserve, less the overshoot
        EXPECT_EQ(g.render(m->A[1]), "kept(x)");
        reset_exhaustion_state();
    }
}

// Near its bound, a heap that cannot grow and would keep less than a sixteenth of itself free
// after a collection raises the heap's error at once, instead of collecting again and again
// for next to nothing; with more free it is only collected.
TEST_F(HeapCollection, NearTheBoundACollectionThatFreesLittleRaisesTheHeapError) {
    struct row {
        int live_pairs;
        bool raised;
    };
    // 16,380 cells at their bound: 2,000 of margin and 1,023 of reserve; the error comes once
    // less than 1,023 cells would be free below the limit.
    for (const row &r : {row{5000, false}, row{6150, false}, row{6200, true}, row{6700, true}}) {
        gc_machine g;
        machine *m = g.m;
        set_heap_bound_cells(16380);
        term_cell l = nil_atom;
        for (int i = 0; i < r.live_pairs; ++i) l = g.b.cons(make_int(i), l);
        m->A[1] = l;
        fill_garbage(g, 1500);
        heap_overflow(m, 1, 0);
        EXPECT_EQ(m->heap_end - m->heap_start, 16380);
        EXPECT_EQ(m->heap_collections, 1);
        EXPECT_EQ(exhaustion_pending(), r.raised) << r.live_pairs;
        EXPECT_EQ(m->H - m->heap_start, 2 * r.live_pairs);
        EXPECT_LT(m->H, m->heap_limit);
        EXPECT_EQ(heap_verify(m, 1), "");
        reset_exhaustion_state();
    }
}

// A heap grown for a need keeps its size while the need may come back (a phase that builds,
// drops and builds again): it gives back only after 32 collections in a row found it four
// times larger than its use, to the size it would grow to for what is left.
TEST_F(HeapCollection, AHeapGrownForANeedGivesItBackOnlyAfterManyCollections) {
    gc_machine g(machine_sizes{16384, 65536, 4096, 4096});
    machine *m = g.m;
    m->A[1] = g.b.structure("kept", {g.b.floating(1.5)});
    fill_garbage(g, 300);
    heap_overflow(m, 1, 70000);
    ASSERT_EQ(m->heap_end - m->heap_start, 131068);
    for (int collection = 1; collection <= 32; ++collection) {
        fill_garbage(g, 3000);
        heap_overflow(m, 1, 0);
        EXPECT_EQ(m->heap_end - m->heap_start, collection < 32 ? 131068 : 16380) << collection;
    }
    EXPECT_EQ(m->heap_enlargements, 1);
    EXPECT_EQ(g.render(m->A[1]), "kept(1.5)");
    EXPECT_EQ(heap_verify(m, 1), "");
    // Collected again as it stands: it neither shrinks further nor grows back.
    fill_garbage(g, 3000);
    heap_overflow(m, 1, 0);
    EXPECT_EQ(m->heap_end - m->heap_start, 16380);
}

// The heap grows for the stacks a collection walks while they grow with what is allocated (a
// deep recursion), and once walking them costs more than the space freed while collecting takes
// most of the time, however slowly they grew; it gives that back once they are gone. Stacks
// that grow by a little for much allocated in a program that does much for what it allocates
// (a loop that compiles and leaves a choicepoint now and then) leave the heap as it is, even
// once they are larger than its free part.
TEST_F(HeapCollection, TheHeapGrowsForStacksThatCostMoreThanTheProgram) {
    struct row {
        int frame_words;  // pushed between two collections, each after 12,000 cells of garbage
        int64_t collection_us, program_us;
        bool grows;
    };
    for (const row &r : {row{300, 100, 1000, false}, row{300, 1000, 200, true}, row{3000, 0, 0, true}}) {
        gc_machine g(machine_sizes{16384, 262144, 4096, 4096});
        machine *m = g.m;
        fake_heap_clock::collection_us = r.collection_us;
        fake_heap_clock::program_us = r.program_us;
        m->A[1] = g.b.structure("kept", {g.b.floating(1.5)});
        uint32_t *const top = m->local_top, *const e = m->E;
        int64_t largest = 0;
        for (int collection = 0; collection < 60; ++collection) {
            g.allocate(r.frame_words);
            fill_garbage(g, 12000);
            heap_overflow(m, 1, 0);
            largest = std::max<int64_t>(largest, m->heap_end - m->heap_start);
        }
        EXPECT_GT(m->local_end - m->local_top, 16380) << r.frame_words;  // more than the heap held
        EXPECT_EQ(largest > 16380, r.grows) << r.frame_words << " " << r.collection_us;
        if (r.grows) {
            EXPECT_GE(m->heap_end - m->H, m->local_end - m->local_top);  // the free part holds the stacks
        }
        EXPECT_EQ(g.render(m->A[1]), "kept(1.5)");
        EXPECT_EQ(heap_verify(m, 1), "");
        // The frames popped: the next collection gives back what they took.
        m->local_top = top;
        m->E = e;
        fill_garbage(g, 3000);
        heap_overflow(m, 1, 0);
        EXPECT_EQ(m->heap_end - m->heap_start, 16380) << r.frame_words;
    }
}

// A heap that should grow and finds no memory for it is collected in place; when even then the
// room asked for does not fit, the heap's error is raised instead of ending the process.
TEST_F(HeapCollection, HeapThatCannotGrowIsCollectedInPlace) {
    struct row {
        int needed;
        bool raised;
    };
    for (const row &r : {row{10, false}, row{5000, true}}) {
        gc_machine g;
        machine *m = g.m;
        term_cell l = nil_atom;
        for (int i = 0; i < 5000; ++i) l = g.b.cons(make_int(i), l);  // 10,000 live cells of 16,380
        m->A[1] = l;
        fill_garbage(g, 3000);
        {
            arena_filler nearly_full(size_t{16384} * 4);  // room to copy into, none to grow
            heap_overflow(m, 1, r.needed);
        }
        EXPECT_EQ(m->heap_end - m->heap_start, 16380) << r.needed;
        EXPECT_EQ(m->heap_collections, 1);
        EXPECT_EQ(m->H - m->heap_start, 10000);
        EXPECT_EQ(exhaustion_pending(), r.raised);
        int n = 0;
        for (term_cell t = deref(m->A[1]); is_list(t); t = deref(list_pair(t)[1]), ++n)
            ASSERT_EQ(int_value(deref(list_pair(t)[0])), 4999 - n);
        EXPECT_EQ(n, 5000);
        EXPECT_EQ(heap_verify(m, 1), "");
        reset_exhaustion_state();
    }
}

// Terms kept outside the machine, as a module holding terms registers them.
term_cell held_outside[2];
int held_count = 0;
void walk_held_outside(machine *, heap_root_visit visit, void *context) {
    for (int i = 0; i < held_count; ++i) visit(&held_outside[i], context);
}
const bool held_outside_registered = register_heap_root_source("held outside", walk_held_outside);

TEST_F(HeapCollection, RegisteredRootSourcesAreKeptMovedAndChecked) {
    gc_machine g;
    machine *m = g.m;
    fill_garbage(g, 600);
    const term_cell *start = m->H;
    held_outside[0] = g.b.structure("kept", {g.b.var(), make_int(7)});
    int64_t kept_cells = m->H - start;
    fill_garbage(g, 600);
    start = m->H;
    held_outside[1] = g.b.list({make_int(1), make_int(2)});
    kept_cells += m->H - start;
    held_count = 2;
    heap_overflow(m, 0, 0);
    EXPECT_EQ(m->heap_collections, 1);
    EXPECT_EQ(m->H - m->heap_start, kept_cells);  // everything else was garbage
    EXPECT_EQ(g.render(held_outside[0]), "kept(_G0,7)");
    EXPECT_EQ(g.render(held_outside[1]), "[1|[2|[]]]");
    EXPECT_EQ(heap_verify(m, 0), "");

    // A word of a source that points above H is reported under the source's name.
    held_outside[1] = make_ref(m->H + 8);
    EXPECT_EQ(heap_verify(m, 0).rfind("held outside holds a word that is no term", 0), 0u) << heap_verify(m, 0);

    // Words the source no longer gives are not roots.
    held_count = 0;
    fill_garbage(g, 600);
    heap_overflow(m, 0, 0);
    EXPECT_EQ(m->H, m->heap_start);
}

TEST_F(HeapCollection, EnsureFreeKeepsTermReferencesAndSymbolSlots) {
    gc_machine g;
    machine *m = g.m;
    m->term_refs[0] = g.b.structure("held", {g.b.var(), g.b.floating(-1.5)});
    m->term_ref_count = 1;
    const int32_t slot = m->symbol_slot_free;
    m->symbol_slot_free = static_cast<int32_t>(m->symbol_slots[slot]);
    m->symbol_slots[slot] = g.b.list({make_int(4)});
    fill_garbage(g, 3000);
    EXPECT_EQ(heap_ensure_free(m, 0, 20000), 1);
    EXPECT_GE(m->heap_limit - m->H, 20000);
    EXPECT_EQ(g.render(m->term_refs[0]), "held(_G0,-1.5)");
    EXPECT_EQ(g.render(m->symbol_slots[slot]), "[4|[]]");
    EXPECT_EQ(heap_verify(m, 0), "");
    EXPECT_EQ(m->H - m->heap_start, 9);  // the garbage is gone

    // A request no heap can meet raises the heap's error each time, even while the heap's
    // error is raised and not yet unwound past.
    testing::internal::CaptureStderr();
    EXPECT_EQ(heap_ensure_free(m, 0, -1), 0);
    EXPECT_EQ(take_pending_exhaustion(), AREA_MEMORY);
    EXPECT_EQ(m->live_heap_limit, nullptr);
    EXPECT_EQ(heap_ensure_free(m, 0, int64_t{1} << 40), 0);
    EXPECT_EQ(take_pending_exhaustion(), AREA_MEMORY);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "heap request of -1 cells refused\nheap request of 1099511627776 cells refused\n");
    reset_exhaustion_state();
}

// A request the heap can grow for is served at every size, also just below a growth step,
// where the enlarged heap's limit keeps back its reserve: requests across the first steps
// (16,380, 32,764, 65,532, 131,068 cells), with live cells and garbage on the heap.
TEST_F(HeapCollection, EveryRequestTheHeapCanGrowForIsServed) {
    for (int live_pairs : {0, 700}) {
        for (int64_t request = 9000; request <= 130000; request += 211) {
            gc_machine g;
            machine *m = g.m;
            term_cell l = nil_atom;
            for (int i = 0; i < live_pairs; ++i) l = g.b.cons(make_int(i), l);
            m->A[1] = l;
            fill_garbage(g, 1500);
            ASSERT_EQ(heap_ensure_free(m, 1, request), 1) << request << " beside " << live_pairs;
            ASSERT_GE(m->heap_limit - m->H, request) << request;
            ASSERT_FALSE(exhaustion_pending()) << request;
        }
    }
}

// --- randomised: terms reachable from every kind of root -----------------------------------------

// Builds the same random machine state for a seed, whatever the addresses.
class random_world {
public:
    random_world(gc_machine &g, unsigned seed) : g_(g), m_(g.m), rng_(seed) {}

    void build() {
        machine *m = m_;
        g_.set_global("gv", term(3));
        garbage();
        uint32_t *outer = g_.allocate(2 + Y);
        for (int i = 0; i < Y; ++i) outer[ENV_FIRST_PERMANENT + i] = term(3);
        live_[m->CP = g_.continuation(gc_machine::single_mask(0b111))] = 0b111;
        for (int c = 0; c < 3; ++c) {
            for (int k = 1; k <= 3; ++k) m->A[k] = term(3);
            push_choicepoint(m, 3, 0);
            garbage();
            bindings();
            const uint32_t mask = 1 + pick(7);
            live_[m->CP = g_.continuation_with_table({mask, 0x00000000u})] = mask;
        }
        for (int k = 1; k <= A; ++k) m->A[k] = term(2);
        m->A[A] = g_.b.var();  // a young variable
        m->term_refs[0] = term(3);
        m->term_ref_count = 1;
        m->woken[0] = make_ref(attvar_cell() + 1);  // the attribute cell
        m->woken[1] = term(2);
        m->woken_count = 2;
        garbage();
    }

    // Everything the current state reaches, then what each choicepoint's state reaches.
    std::string render_now() {
        std::string out;
        for (int k = 1; k <= A; ++k) out += g_.render(m_->A[k]) + " ";
        out += "| " + g_.render(m_->term_refs[0]) + " " + g_.render(m_->woken[0]) + " " + g_.render(m_->woken[1]);
        return out + " | " + render_shared(m_->CP);
    }
    std::string render_choicepoint(int depth) {
        uint32_t *q = m_->B;
        for (int i = 0; i < depth; ++i) q = frame_ptr(q, CHP_PREVIOUS_B);
        untrail_to(m_, frame_ptr(q, CHP_TR));
        std::string out;
        for (int k = 1; k <= 3; ++k) out += g_.render(q[-k]) + " ";
        return out + "| " + render_shared(frame_ptr(q, CHP_CP));
    }

    static constexpr int A = 5;
    static constexpr int Y = 3;

private:
    // The global variable and the permanent variables live at the continuation.
    std::string render_shared(const uint32_t *cp) {
        std::string out = g_.render(g_.global("gv"));
        uint32_t *outer = m_->local_end - (2 + Y);
        for (int i = 0; i < Y; ++i)
            out += " " + ((live_[cp] >> i) & 1 ? g_.render(outer[ENV_FIRST_PERMANENT + i]) : std::string("-"));
        return out;
    }

    uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }

    term_cell *attvar_cell() {
        const term_cell a = g_.b.attvar(g_.b.list({g_.b.atom("mod"), term(1)}));
        attvars_.push_back(cell_ptr(a));
        return cell_ptr(a);
    }

    term_cell term(int depth) {
        const uint32_t kind = pick(depth > 0 ? 9 : 5);
        switch (kind) {
        case 0: return g_.b.atom(pick(2) ? "p" : "q");
        case 1: return make_int(static_cast<int32_t>(pick(1000)) - 500);
        case 2: return g_.b.floating(pick(100) / 4.0);
        case 3: {
            const term_cell v = g_.b.var();
            vars_.push_back(v);
            return v;
        }
        case 4: return vars_.empty() ? nil_atom : vars_[pick(static_cast<uint32_t>(vars_.size()))];
        case 5: {
            const term_cell s = g_.b.structure("f", {term(depth - 1), term(depth - 1)});
            structures_.push_back(cell_ptr(s));
            return s;
        }
        case 6: return g_.b.list({term(depth - 1), term(depth - 1)});
        case 7: return make_ref(attvar_cell());
        default: return g_.b.structure("g", {term(depth - 1)});
        }
    }

    void garbage() {
        for (uint32_t i = 0, n = 10 + pick(20); i < n; ++i) term(2);
    }

    // Plain entries for older variables, value entries for updated arguments and bound
    // attributed variables.
    void bindings() {
        for (int i = 0; i < 4 && !vars_.empty(); ++i) {
            const term_cell v = deref(vars_[pick(static_cast<uint32_t>(vars_.size()))]);
            const term_cell value = deref(term(1));
            if (is_ref(v) && is_unbound(v) && value != v) g_.bind(v, value);
        }
        if (!structures_.empty()) g_.update(structures_[pick(static_cast<uint32_t>(structures_.size()))] + 1, term(1));
        if (!attvars_.empty()) {
            term_cell *a = attvars_[pick(static_cast<uint32_t>(attvars_.size()))];
            const term_cell value = deref(term(1));
            if (is_attvar_header(*a) && value != make_ref(a)) g_.update(a, value);
        }
    }

    gc_machine &g_;
    machine *m_;
    std::mt19937 rng_;
    std::vector<term_cell> vars_;
    std::vector<term_cell *> structures_;
    std::vector<term_cell *> attvars_;
    std::map<const uint32_t *, uint32_t> live_;  // variables each continuation keeps
};

void check_seed(unsigned seed, int needed) {
    // The reference machine is never collected.
    gc_machine reference, collected;
    random_world r(reference, seed), c(collected, seed);
    r.build();
    c.build();
    const std::string now = r.render_now();
    machine *m = collected.m;
    const term_cell *floor = m->heap_floor;
    quiet_flag = 0;
    testing::internal::CaptureStderr();
    heap_overflow(m, random_world::A, needed);
    const std::string noise = testing::internal::GetCapturedStderr();
    quiet_flag = 1;
    EXPECT_EQ(noise.find("panic during heap gc"), std::string::npos) << "seed " << seed << noise;
    ASSERT_EQ(heap_verify(m, random_world::A), "") << "seed " << seed;
    ASSERT_EQ(m->heap_collections, 1);
    ASSERT_EQ(c.render_now(), now) << "seed " << seed;
    if (floor != nullptr) {
        EXPECT_EQ(m->heap_floor, m->H);
    }
    for (uint32_t *q = m->B; q != m->choicepoint_start; q = frame_ptr(q, CHP_PREVIOUS_B))
        EXPECT_EQ(frame_ptr<term_cell>(q, CHP_H), m->HB);
    for (int depth = 0; depth < 3; ++depth) {
        reference.forget_names();
        collected.forget_names();
        ASSERT_EQ(c.render_choicepoint(depth), r.render_choicepoint(depth)) << "seed " << seed << " depth " << depth;
    }
    // Backtracking never takes H below the floor.
    restore_heap_boundary(m);
    EXPECT_GE(frame_ptr<term_cell>(m->B, CHP_H), m->heap_floor);
}

TEST_F(HeapCollection, RandomStatesSurviveACollectionThatKeepsTheHeap) {
    for (unsigned seed = 1; seed <= 60; ++seed) check_seed(seed, 0);
}

TEST_F(HeapCollection, RandomStatesSurviveACollectionThatEnlargesTheHeap) {
    for (unsigned seed = 100; seed <= 130; ++seed) check_seed(seed, 30000);
}

}  // namespace
