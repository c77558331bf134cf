// Programs loaded from text and run in the emulator, with their results read from the heap.
#include <cmath>
#include <csignal>
#include <set>

#include "code/loader_builtins.h"
#include "core/builtins.h"
#include "core/emulator_state.h"
#include "emulator/tests/engine_harness.h"

namespace {

// Fixture for the tests that run predicates of programs.w, loaded once; run returns 0 when the
// goal succeeds and 2 when it fails, and redo asks for the next solution the same way.
class programs : public engine_test {
protected:
    void SetUp() override
    {
        engine_test::SetUp();
        LOAD_FIXTURE_ONCE("programs.w");
    }
    // Dereferences a result variable so that tests compare the term it is bound to, not the
    // variable cell.
    term_cell bound(term_cell t) { return deref(t); }
};

// The label table must map each machine opcode to a distinct nonzero handler that label_to_opcode
// maps back to the same opcode; every other opcode, and the extra entry at OPCODE_COUNT, stays
// zero.
TEST(instruction_table, every_opcode_has_its_own_nonzero_handler)
{
    start_engine();
    std::set<uint32_t> seen;
    for (int op = 0; op < OPCODE_COUNT; ++op) {
        if (!is_machine_opcode(op)) {
            EXPECT_EQ(instr_labels_table[op], 0u) << opcode_table[op].name;
            continue;
        }
        ASSERT_NE(instr_labels_table[op], 0u) << opcode_table[op].name;
        ASSERT_TRUE(seen.insert(instr_labels_table[op]).second) << opcode_table[op].name;
        ASSERT_EQ(label_to_opcode(instr_labels_table[op]), op);
    }
    EXPECT_EQ(instr_labels_table[OPCODE_COUNT], 0u);
}

TEST_F(programs, append_joins_and_splits_lists)
{
    term_cell joined = var();
    ASSERT_EQ(run("app", {int_list(2), int_list(1, 3), joined}), 0);
    EXPECT_EQ(list_ints(joined), (std::vector<int>{1, 2, 3}));

    term_cell front = var(), back = var();
    // Splitting a two-element list gives three solutions in clause order, [] with [1,2], [1] with
    // [2], then [1,2] with [], and a fourth redo fails with 2.
    ASSERT_EQ(run("app", {front, back, int_list(2)}), 0);
    EXPECT_EQ(list_ints(front), std::vector<int>{});
    EXPECT_EQ(list_ints(back), (std::vector<int>{1, 2}));
    ASSERT_EQ(redo(), 0);
    EXPECT_EQ(list_ints(front), std::vector<int>{1});
    EXPECT_EQ(list_ints(back), std::vector<int>{2});
    ASSERT_EQ(redo(), 0);
    EXPECT_EQ(list_ints(front), (std::vector<int>{1, 2}));
    EXPECT_EQ(redo(), 2);
}

TEST_F(programs, naive_reverse_of_thirty)
{
    term_cell reversed = var();
    // Reversing 1..30 builds a list of 30 down to 1; the expected vector is filled in that order
    // below.
    ASSERT_EQ(run("nrev", {int_list(30), reversed}), 0);
    std::vector<int> expected;
    for (int i = 30; i >= 1; --i)
        expected.push_back(i);
    EXPECT_EQ(list_ints(reversed), expected);
}

TEST_F(programs, cut_removes_the_clause_alternatives)
{
    term_cell x = var();
    term_cell list = structure("dummy", {});
    list = nil_atom;
    // Conses c, b and a onto nil in that order, two heap cells per pair, so the list reads [a, b,
    // c].
    for (const char *name : {"c", "b", "a"}) {
        m->H[0] = atom(name);
        m->H[1] = list;
        list = make_list(m->H);
        m->H += 2;
    }
    ASSERT_EQ(run("first", {x, list}), 0);
    EXPECT_EQ(bound(x), atom("a"));
    // After the first solution the top choicepoint's alternative is failure_code, so the cut in
    // first/2 left no clause alternative for a redo.
    EXPECT_EQ(word_to_addr<uint32_t>(m->B[CHP_ALTERNATIVE]), failure_code);
    EXPECT_EQ(run("first", {atom("b"), list}), 0);
    EXPECT_EQ(run("first", {atom("d"), list}), 2);
}

TEST_F(programs, hash_switch_selects_by_constant_functor_and_kind)
{
    struct {
        term_cell key;
        const char *answer;
    } cases[] = {
        {atom("a"), "atom"},        {make_int(1), "one"},
        {make_int(17), "seventeen"}, {make_int(33), "other"},
        {0, "functor"},             {0, "list"},
        {0, "float"},               {0, "variable"},
    };
    // The four keys that are terms built on the heap are set after the table; the 0 placeholders
    // above never reach run.
    cases[4].key = structure("f", {atom("z")});
    cases[5].key = int_list(1);
    cases[6].key = floating(2.5);
    cases[7].key = var();
    // Each key must reach exactly its own clause of kind/2: 33 is an integer with no clause of its
    // own and ends in "other", while an unbound variable takes the variable branch.
    for (const auto &c : cases) {
        term_cell answer = var();
        ASSERT_EQ(run("kind", {c.key, answer}), 0) << c.answer;
        EXPECT_EQ(bound(answer), atom(c.answer));
    }
}

TEST_F(programs, disjunction_tries_each_branch)
{
    term_cell x = var();
    ASSERT_EQ(run("color", {x}), 0);
    EXPECT_EQ(bound(x), atom("red"));
    ASSERT_EQ(redo(), 0);
    EXPECT_EQ(bound(x), atom("green"));
    // A third solution is asked for and fails; the checks below then run color/1 with its argument
    // already bound.
    EXPECT_EQ(redo(), 2);
    EXPECT_EQ(run("color", {atom("green")}), 0);
    EXPECT_EQ(run("color", {atom("blue")}), 2);
}

TEST_F(programs, undefined_predicate_warns_then_fails)
{
    testing::internal::CaptureStderr();
    // In the default mode the call to the undefined nowhere/2 prints one warning line and fails.
    EXPECT_EQ(run("undefined_caller", {}), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Undefined predicate nowhere/2 from module user\n");
    // Mode 1 keeps the failure but prints nothing.
    m->undefined_predicate_mode = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run("undefined_caller", {}), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(programs, builtin_error_enters_error_builtin_with_arguments)
{
    // Replaces put/1 with a function that fails, so the emulator takes its builtin error path
    // instead of printing.
    register_builtin_function(OP_builtin_put_1, [](machine *) { return 0; });
    ASSERT_EQ(run("put_error", {atom("foo")}), 0);
    EXPECT_EQ(m->A[1], atom("foo"));
    // The error entry sees the builtin's number counted from FIRST_BUILTIN_OPCODE, not its opcode.
    EXPECT_EQ(m->A[2], make_int(OP_builtin_put_1 - FIRST_BUILTIN_OPCODE));
    EXPECT_EQ(m->A[3], atom("put_error"));
    EXPECT_EQ(m->A[4], make_int(1));
    // Clearing the registration puts the default put/1 back for later tests.
    register_builtin_function(OP_builtin_put_1, nullptr);
}

// Foreign functions of the tests.
int pushes_refs_and_succeeds(machine *m)
{
    // Leaves three term references and a null continuation behind, which the emulator must undo
    // after the call returns.
    m->term_ref_count += 3;
    m->CP = nullptr;  // where execution goes on is not the function's choice
    return 1;
}
int pushes_refs_and_fails(machine *m)
{
    m->term_ref_count += 3;
    return 0;
}

// Whether the foreign call succeeds or fails, term_ref_count must be back at 0 afterwards.
TEST_F(programs, foreign_call_restores_term_references_and_continuation)
{
    int32_t name = atom_lookup(0, "foreign");
    define_foreign_pred(name, 1, pushes_refs_and_succeeds, m);
    EXPECT_EQ(run("calls_foreign", {atom("x")}), 0);
    EXPECT_EQ(m->term_ref_count, 0);
    define_foreign_pred(name, 1, pushes_refs_and_fails, m);
    EXPECT_EQ(run("calls_foreign", {atom("x")}), 2);
    EXPECT_EQ(m->term_ref_count, 0);
}

// Fills the heap up to just past its limit with garbage, so that the next heap test collects.
int fills_the_heap(machine *m)
{
    // The test is <=, so H ends one cell past heap_limit and the next heap test must collect.
    while (m->H <= m->heap_limit)
        *m->H++ = make_int(0);
    return 1;
}

// A collection at dealloc_proceed must mark the caller's frame by the caller's own live word
// (the one before the continuation it returns to), not by the live word of the returning
// clause's last call: X of outer/0 survives the collection in inner/0's exit.
//   outer :- X = f(a, b, c), inner, Y = g(d, d, d, d), Y \\== X, X == f(a, b, c).
//   inner :- fill, atom(a).
TEST_F(engine_test, collection_at_dealloc_proceed_keeps_the_callers_live_variables)
{
    // The program is loaded from its compiled text form; load_body returns 1 when it loads.
    ASSERT_EQ(load_body("1 0 4 user 9 0 0 5 outer 0 3 1 f 0 0 1 a 0 0 1 b 0 0 1 c 0 0 5 inner "
                        "0 4 1 g 0 0 1 d 0 0 4 fill 2 "
                        "0 0 45 3 31 1 1 81 2 81 3 81 4 0 2 1 72 5 193 1 0 1 31 1 6 81 7 81 7 81 7 "
                        "81 7 2 2 249 141 1 249 -1 2 2 249 31 248 1 81 2 81 3 81 4 140 249 248 -1 "
                        "158 361 "
                        "5 0 45 2 72 8 193 1 0 0 28 249 2 241 249 158 361 \n",
                        1),
              1);
    // fill/0 is defined only after loading, so the call in inner/0 reaches fills_the_heap.
    define_foreign_pred(atom_lookup(0, "fill"), 0, fills_the_heap, m);
    int collections = m->heap_collections;
    EXPECT_EQ(run("outer", {}), 0);
    // Exactly one collection, at inner/0's return; outer/0 then still finds X equal to f(a, b, c).
    EXPECT_EQ(m->heap_collections, collections + 1);
}

// Written by the foreign predicates below and reset before each test that reads it, since it
// outlives every test.
term_cell recorded_goal = 0;
int record_goal(machine *m)
{
    recorded_goal = deref(m->A[1]);
    return 1;
}
int raise_interrupt(machine *)
{
    // The signal arrives during the foreign call; the test expects it handled later, with
    // record_sigint/1 given the goal callee and sigint_flag cleared.
    std::raise(SIGINT);
    return 1;
}

TEST_F(programs, interrupt_is_handled_at_the_next_heap_test)
{
    define_foreign_pred(atom_lookup(0, "record_sigint"), 1, record_goal, m);
    define_foreign_pred(atom_lookup(0, "foreign"), 1, raise_interrupt, m);
    recorded_goal = 0;
    EXPECT_EQ(run("calls_foreign", {atom("x")}), 0);
    EXPECT_EQ(recorded_goal, atom("callee"));
    EXPECT_EQ(sigint_flag, 0);
}

// A nested run of walk/1 on the list in A1; the nested goal's choicepoints are cut away after.
uint32_t *walk_query = nullptr;
// Globals, because a foreign function receives only the machine.
uint32_t *walk_failure = nullptr;
int run_walk_nested(machine *m)
{
    // Kept as an offset from choicepoint_start, not as a pointer, because the nested run expands
    // the choicepoint stack.
    ptrdiff_t base = m->B - m->choicepoint_start;
    // A choicepoint with failure_code as its alternative below the nested goal ends the nested run
    // when the goal has no more solutions.
    push_choicepoint(m, 0, addr_to_word(walk_failure));
    m->saved_P = walk_query;
    int result = execute_machine(m, 0);
    // Cuts every choicepoint the nested goal left, then recomputes the heap boundary for the
    // restored B.
    m->B = m->choicepoint_start + base;
    restore_heap_boundary(m);
    // execute_machine returns 0 on success, while a foreign function returns 1 for success.
    return result == 0;
}

class nested_runs : public programs {
protected:
    // Small initial sizes make a 2000-element walk outgrow the stacks during the nested run.
    machine_sizes sizes() override { return machine_sizes{65536, 1024, 1024, 256}; }
};

TEST_F(nested_runs, foreign_predicate_runs_a_goal_that_grows_the_stacks)
{
    walk_query = query_code(user_functor("walk", 1));
    walk_failure = failure_code;
    define_foreign_pred(atom_lookup(0, "foreign"), 1, run_walk_nested, m);
    term_cell list = nil_atom;
    // A list of 2000 fresh variables, which walk/1 is expected to bind to a one by one.
    for (int i = 0; i < 2000; ++i) {
        term_cell x = var();
        m->H[0] = x;
        m->H[1] = list;
        list = make_list(m->H);
        m->H += 2;
    }
    machine *outer_current = current_machine;
    ASSERT_EQ(run("calls_foreign", {list}), 0);
    // The trail, choicepoint and local stacks each grew at least once, and the outer machine is
    // current again after the nested run.
    EXPECT_GT(m->trail_expansions, 0);
    EXPECT_GT(m->choicepoint_expansions, 0);
    EXPECT_GT(m->local_expansions, 0);
    EXPECT_EQ(current_machine, outer_current);
    int bound_to_a = 0;
    // All 2000 elements must have kept their binding to a after the nested run returned.
    for (term_cell l = deref(list); is_list(l); l = deref(list_pair(l)[1]))
        bound_to_a += deref(list_pair(l)[0]) == atom("a");
    EXPECT_EQ(bound_to_a, 2000);
}

class small_heap : public programs {
protected:
    machine_sizes sizes() override { return machine_sizes{4096, 16384, 16384, 4096}; }
};

// The heap fills many times over, so the collector runs while nrev's environment holds its
// output variable and the reversed tail: both must be marked live at the call's return.
TEST_F(small_heap, naive_reverse_survives_collections_inside_its_clauses)
{
    term_cell input = int_list(200);
    // The list is built only to occupy heap below the output variable; its result is dropped.
    int_list(100);  // garbage below the output variable, so that collections move it
    // run_keeping_args keeps the arguments reachable through collections, so kept_arg reads them
    // at their new places.
    ASSERT_EQ(run_keeping_args("nrev", {input, var()}), 0);
    EXPECT_GT(m->heap_collections, 0);
    std::vector<int> expected;
    for (int i = 200; i >= 1; --i)
        expected.push_back(i);
    EXPECT_EQ(list_ints(kept_arg(2)), expected);
}

// fill/0 leaves the heap three cells short of its live limit, as a foreign predicate that
// built much would: the next term built inline passes the limit.
int fill_heap_to_limit(machine *m)
{
    // Stops three cells below live_heap_limit, so the six-argument g term that churn/0 builds next
    // crosses it.
    while (m->H < m->live_heap_limit - 3)
        *m->H++ = make_int(0);
    return 1;
}

// keep(R) :- build(X), churn, spoil, R = X.   churn :- fill, Y = g(Y, Y, Y, Y, Y, Y).
// churn returns through dealloc_proceed with the heap past its limit: the collection there must
// keep X, which keep/1's frame holds across the call of churn/0.
TEST_F(small_heap, collection_at_a_return_keeps_the_callers_permanent_variables)
{
    LOAD_FIXTURE_ONCE("collect_at_return.w");
    define_foreign_pred(atom_lookup(0, "fill"), 0, fill_heap_to_limit, m);
    // Garbage below X, so that the collection moves X and a stale reference would show.
    int_list(3);  // garbage below X, so that the collection moves X
    const int32_t before = m->heap_collections;
    ASSERT_EQ(run_keeping_args("keep", {var()}), 0);
    EXPECT_GT(m->heap_collections, before);
    // The result must be a reference to f/3 whose arguments are still a, b and c.
    const term_cell kept = deref(kept_arg(1));
    ASSERT_TRUE(is_ref(kept));
    const term_cell *f = cell_ptr(kept);
    ASSERT_EQ(f[0], functor_header_cell(0, 3, "f"));
    EXPECT_EQ(deref(f[1]), atom("a"));
    EXPECT_EQ(deref(f[2]), atom("b"));
    EXPECT_EQ(deref(f[3]), atom("c"));
}

TEST_F(programs, runs_end_by_halt_or_by_exhausted_alternatives)
{
    // Code that halts with 7 makes execute_machine return 7.
    m->saved_P = write_code({opcode_handler(OP_put_int), 249, make_int(7),
                             opcode_handler(OP_builtin_halt_1), 249});
    EXPECT_EQ(execute_machine(m, 0), 7);

    // A failure with no choicepoint left ends the run with 1 and a message on stderr.
    m->saved_P = write_code({opcode_handler(OP_fail)});
    testing::internal::CaptureStderr();
    EXPECT_EQ(execute_machine(m, 0), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");

    m->saved_P = write_code({opcode_handler(OP_end_clauses)});
    testing::internal::CaptureStderr();
    EXPECT_EQ(execute_machine(m, 0), 1);
    // end_clauses also ends the run with 1, after printing its own message.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "end_clauses will never be implemented\n");
}

// Small code blocks run directly: each ends by halting with its own exit value.
class instructions : public programs {
protected:
    // Returns the word address of a new code block that halts with value, used as a branch target.
    uint32_t exit_with(int value)
    {
        return addr_to_word(write_code({opcode_handler(OP_put_int), 249, make_int(value),
                                        opcode_handler(OP_builtin_halt_1), 249}));
    }
    // Runs code whose last instruction falls through to a halt with 0.
    int run_code(std::vector<uint32_t> words)
    {
        for (uint32_t word : {opcode_handler(OP_put_int), 249u, make_int(0),
                              opcode_handler(OP_builtin_halt_1), 249u})
            words.push_back(word);
        // A choicepoint whose alternative is failure_code makes a failing block return 2 rather
        // than the 1 of an exhausted run.
        push_choicepoint(m, 0, addr_to_word(failure_code));
        // The block needs room for its header and every instruction word, the appended halt
        // included.
        size_t bytes = BLOCK_HEADER_BYTES + 4 * words.size();
        if (!code_room(bytes))
            reserve_code(bytes);
        char *top = codezone.top;
        // The header records the block's end, codezone.top + bytes, before the words are copied
        // into the block.
        emit_block_header(top, BLOCK_PREDICATE, addr_to_word(codezone.top + bytes), 0);
        std::memcpy(top, words.data(), 4 * words.size());
        m->saved_P = reinterpret_cast<uint32_t *>(top);
        // The zone top moves past the block only after it is written, so later blocks do not
        // overlap it.
        codezone.top += bytes;
        return execute_machine(m, 0);
    }
    static uint32_t op(int code) { return opcode_handler(code); }
    // Splits a double into its two 32-bit words in memory order, as get_float takes its constant.
    static std::pair<uint32_t, uint32_t> dbl(double d)
    {
        uint32_t w[2];
        std::memcpy(w, &d, 8);
        return {w[0], w[1]};
    }
    term_cell attvar()
    {
        // An attributed variable: a TAG_ATTVAR cell followed by nil, returned as a reference to
        // the first cell.
        m->H[0] = TAG_ATTVAR;
        m->H[1] = nil_atom;
        m->H += 2;
        return make_ref(m->H - 2);
    }
};

TEST_F(instructions, float_constants_never_match_nan)
{
    double nan = std::nan("");
    auto [lo, hi] = dbl(nan);
    m->A[1] = floating(nan);
    // NaN compares unequal even to itself, so get_float fails with 2; 2.5 matches.
    EXPECT_EQ(run_code({op(OP_get_float), 1, lo, hi}), 2);
    auto [lo2, hi2] = dbl(2.5);
    m->A[1] = floating(2.5);
    EXPECT_EQ(run_code({op(OP_get_float), 1, lo2, hi2}), 0);
}

TEST_F(instructions, kind_tests_fail_on_the_wrong_kind)
{
    m->A[1] = nil_atom;
    EXPECT_EQ(run_code({op(OP_getlist), 1}), 2);  // an atom is not a list
    m->A[1] = structure("f", {atom("x")});
    // The header asks for f/2 but the argument is f/1, so the arity alone makes it fail.
    EXPECT_EQ(run_code({op(OP_get_structure), 1, functor_header_cell(0, 2, "f")}), 2);
    uint32_t to_five = exit_with(5);
    m->A[1] = structure("f", {atom("x")});
    // switchonlist on a structure takes none of the three branches and fails.
    EXPECT_EQ(run_code({op(OP_switchonlist), 1, to_five, to_five, to_five}), 2);
}

TEST_F(instructions, attributed_variables_take_the_variable_or_else_branch)
{
    uint32_t variable = exit_with(3), other = exit_with(4), matched = exit_with(5);
    m->A[1] = attvar();
    // switchonterm sends an attributed variable to its variable branch, 3.
    EXPECT_EQ(run_code({op(OP_switchonterm), 1, matched, matched, variable}), 3);
    m->A[1] = attvar();
    // select_functor2 treats an attributed variable as neither a match nor a plain variable, so it
    // takes its last target, 4.
    EXPECT_EQ(run_code({op(OP_select_functor2), 1, atom("a"), matched, functor_header_cell(0, 1, "g"),
                        matched, variable, other}),
              4);
    m->A[1] = var();
    EXPECT_EQ(run_code({op(OP_select_functor2), 1, atom("a"), matched, functor_header_cell(0, 1, "g"),
                        matched, variable, other}),
              3);
    // g(x) matches the g/1 header and takes that entry's target, 5.
    m->A[1] = structure("g", {atom("x")});
    EXPECT_EQ(run_code({op(OP_select_functor2), 1, atom("a"), other, functor_header_cell(0, 1, "g"),
                        matched, variable, other}),
              5);
}

TEST_F(instructions, hash_switch_masks_negative_keys)
{
    uint32_t slot3 = exit_with(3), none = 0;
    m->A[1] = make_int(-1);
    // Register 1 in the low 16 bits and the table size 4 above them.
    uint32_t size_word = 1u | (4u << 16);  // register 1, table of 4
    // The key -1 masked by 4 - 1 gives 3, the last table entry, so the result is 3.
    EXPECT_EQ(run_code({op(OP_switchonbound), size_word, 0, exit_with(9), none, none, none, slot3}), 3);
}

TEST_F(instructions, void_register_skips_the_store_in_read_mode)
{
    m->A[1] = cons(atom("head"), atom("tail"));
    m->A[0] = atom("untouched");
    // The operand packs register 0 and register 2 into separate bytes; register 0 is the void one,
    // so only the tail is stored.
    EXPECT_EQ(run_code({op(OP_getlist), 1, op(OP_uni_tvar_tvar), 0u | (2u << 8)}), 0);
    EXPECT_EQ(m->A[0], atom("untouched"));
    EXPECT_EQ(m->A[2], atom("tail"));
}

TEST_F(instructions, binding_an_attributed_variable_queues_a_wakeup)
{
    term_cell x = attvar();
    m->A[1] = x;
    EXPECT_EQ(run_code({op(OP_get_atom), 1, atom("a")}), 0);
    // Binding the attributed variable leaves woken_count at 2 and clears live_heap_limit so that
    // the next heap test takes notice.
    EXPECT_EQ(m->woken_count, 2);
    EXPECT_EQ(m->live_heap_limit, nullptr);
    EXPECT_EQ(deref(x), atom("a"));

    // Resets what the first binding changed before the second run.
    m->woken_count = 0;
    m->live_heap_limit = m->heap_limit;
    uint32_t *trail = m->TR;
    // A variable made after the last choicepoint lies above HB: bound without a trail entry.
    EXPECT_EQ(run_code({op(OP_bldtvar), 1, op(OP_get_atom), 1, atom("b")}), 0);
    EXPECT_EQ(m->TR, trail);
    EXPECT_EQ(deref(m->A[1]), atom("b"));
}

// The woken goal is handed on at the next call: deal_with_wakeup/2 receives callee in A2, and the
// queue is emptied.
TEST_F(instructions, woken_goals_enter_deal_with_wakeup_at_the_next_call)
{
    define_foreign_pred(atom_lookup(0, "deal_with_wakeup"), 2, [](machine *m) {
        recorded_goal = deref(m->A[2]);
        return 1;
    }, m);
    recorded_goal = 0;
    m->A[1] = attvar();
    EXPECT_EQ(run_code({op(OP_get_atom), 1, atom("a"), op(OP_call),
                        static_cast<uint32_t>(user_functor("callee", 0)), 0x80000000u}),
              0);
    EXPECT_EQ(recorded_goal, atom("callee"));
    EXPECT_EQ(m->woken_count, 0);
}

TEST_F(instructions, head_heap_check_leaves_a_waiting_interrupt_for_the_next_call)
{
    define_foreign_pred(atom_lookup(0, "record_sigint"), 1, record_goal, m);
    recorded_goal = 0;
    sigint_flag = 1;
    // A null limit makes the head heap check notice the interrupt; the test expects it left
    // waiting until the call, which passes callee to record_sigint/1.
    m->live_heap_limit = nullptr;
    EXPECT_EQ(run_code({op(OP_check_free_heap_head), 0, 2500, op(OP_call),
                        static_cast<uint32_t>(user_functor("callee", 0)), 0x80000000u}),
              0);
    EXPECT_EQ(recorded_goal, atom("callee"));
    EXPECT_EQ(sigint_flag, 0);
}

TEST_F(instructions, trace_mode_enters_the_debugger_with_the_goal)
{
    define_foreign_pred(atom_lookup(0, "debug_call"), 1, record_goal, m);
    uint32_t callee = static_cast<uint32_t>(user_functor("callee", 0));
    recorded_goal = 0;
    // debug_entry continues at CP, so CP is set to code that halts with 0.
    m->CP = word_to_addr<uint32_t>(exit_with(0));
    EXPECT_EQ(run_code({op(OP_debug_entry), callee}), 0);
    // With tracing off, debug_call/1 is never entered.
    EXPECT_EQ(recorded_goal, 0u);
    emulator_state.debug_trace_flag = 1;
    m->CP = word_to_addr<uint32_t>(exit_with(0));
    EXPECT_EQ(run_code({op(OP_debug_entry), callee}), 0);
    // Reset before the check, so the trace flag does not carry into later tests.
    reset_emulator_state();
    EXPECT_EQ(recorded_goal, atom("callee"));
}

TEST_F(instructions, barrier_saved_by_gettbreg_try_me_else_cuts_below_its_choicepoint)
{
    // The alternative clause: puttbreg cuts back to the barrier saved in A3, then halts with 0.
    uint32_t cut_and_succeed = addr_to_word(write_code({op(OP_puttbreg), 3, op(OP_put_int), 249,
                                                         make_int(0), op(OP_builtin_halt_1), 249}));
    push_choicepoint(m, 0, addr_to_word(failure_code));
    uint32_t *below = m->B;
    // Clause 1 fails; clause 2 (the alternative) restores A3 and cuts with it.
    m->saved_P = write_code({op(OP_gettbreg_try_me_else3), cut_and_succeed, op(OP_fail)});
    ASSERT_EQ(execute_machine(m, 0), 0);
    EXPECT_EQ(m->B, below);
}

TEST(emulator_entry, init_only_publishes_the_table)
{
    start_engine();
    // Called with a null machine and 1, execute_machine only fills the label table and returns 0.
    EXPECT_EQ(execute_machine(nullptr, 1), 0);
    EXPECT_NE(instr_labels_table, nullptr);
}

} // namespace
