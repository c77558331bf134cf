// load_in_core/1, add_dynamic_predicate/1 and the table of loaded files.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "code/loader_builtins.h"
#include "code/tests/code_room_test.h"
#include "platform/file_times.h"

namespace {

class loader_builtins : public code_room_test {
protected:
    // Points saved P at a one-argument built-in instruction reading A1.
    void argument(term_cell term)
    {
        // write_code lays down the opcode word of the load_in_core/1 built-in followed by operand
        // 1, and saved_P points at it so the built-in knows which argument register to read. The
        // tests also call this before b_add_dynamic_predicate_1, which then reads its term from
        // the same A1.
        m->saved_P = write_code({opcode_handler(OP_builtin_load_in_core_1), 1});
        m->A[1] = term;
    }
    // Each instruction is an i/N structure: the first argument is the opcode number and any
    // further arguments are its operands.
    term_cell instruction(std::initializer_list<term_cell> args) { return structure("i", args); }
    // list_of builds a list from a vector filled at run time, for cases whose length is known only
    // then, unlike list, which takes an initializer list.
    term_cell list_of(const std::vector<term_cell> &items)
    {
        term_cell result = nil_atom;
        // The loop walks backwards from the end so each cons puts the earlier item in front: {a,
        // b} gives cons(a, cons(b, [])), and an empty vector gives [].
        for (auto it = items.end(); it != items.begin();)
            result = cons(*--it, result);
        return result;
    }
};

// Two predicates in one list, each a pred(Head, 0) term followed by its instructions up to
// end_clauses: in_core_yes/0 just proceeds, and in_core_call/1 allocates, calls in_core_yes, then
// unifies its argument with done.
TEST_F(loader_builtins, load_in_core_builds_predicates_from_terms)
{
    term_cell yes = atom("in_core_yes");
    term_cell list = this->list({
        structure("pred", {yes, make_int(0)}),
        instruction({make_int(OP_proceed)}),
        instruction({make_int(OP_end_clauses)}),
        structure("pred", {structure("in_core_call", {var()}), make_int(0)}),
        instruction({make_int(OP_allocate), make_int(2)}),
        instruction({make_int(OP_call), yes}),
        instruction({make_int(OP_active_yvar), this->list({make_int(1), make_int(0), make_int(0)})}),
        instruction({make_int(OP_get_atom), make_int(1), atom("done")}),
        instruction({make_int(OP_dealloc_proceed)}),
        instruction({make_int(OP_end_clauses)}),
    });
    argument(list);
    // The built-in returns 1 when the whole list was loaded and 0 when it was refused.
    ASSERT_EQ(b_load_in_core_1(m), 1);
    term_cell x = var();
    // run returns 0 when the goal succeeds; the other tests use 2 for a goal that fails.
    EXPECT_EQ(run("in_core_call", {x}), 0);
    EXPECT_EQ(deref(x), atom("done"));

    // An empty list is accepted as a load of no predicates.
    argument(nil_atom);
    EXPECT_EQ(b_load_in_core_1(m), 1);
}

// The operands of active_yvar may come flat as well as in one list; a list that ends in
// anything but [] is refused.
TEST_F(loader_builtins, load_in_core_takes_a_list_only_for_active_variables)
{
    // Builds in_core_active/1, which calls in_core_yes_2 and puts the caller's active-variable
    // instruction right after that call.
    auto call_with_active = [&](term_cell active) {
        return list({
            structure("pred", {structure("in_core_active", {var()}), make_int(0)}),
            instruction({make_int(OP_allocate), make_int(2)}),
            instruction({make_int(OP_call), atom("in_core_yes_2")}),
            active,
            instruction({make_int(OP_get_atom), make_int(1), atom("done")}),
            instruction({make_int(OP_dealloc_proceed)}),
            instruction({make_int(OP_end_clauses)}),
        });
    };
    // The callee comes from its own load_in_core/1 call, made before the caller's list is loaded.
    argument(list({structure("pred", {atom("in_core_yes_2"), make_int(0)}), instruction({make_int(OP_proceed)}),
                   instruction({make_int(OP_end_clauses)})}));
    ASSERT_EQ(b_load_in_core_1(m), 1);
    // Here the three operands of active_yvar come flat, as separate arguments of one i/4 term,
    // rather than as one list.
    argument(call_with_active(instruction({make_int(OP_active_yvar), make_int(1), make_int(0), make_int(0)})));
    ASSERT_EQ(b_load_in_core_1(m), 1);
    term_cell x = var();
    EXPECT_EQ(run("in_core_active", {x}), 0);
    EXPECT_EQ(deref(x), atom("done"));

    // The list 1, 0, 0, but with the atom tail as its last tail instead of [].
    term_cell improper = cons(make_int(1), cons(make_int(0), cons(make_int(0), atom("tail"))));
    argument(call_with_active(instruction({make_int(OP_active_yvar), improper})));
    // Instruction refusals are reported on standard output, so it is captured to check the exact
    // text.
    testing::internal::CaptureStdout();
    EXPECT_EQ(b_load_in_core_1(m), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "invalid .w file opcode 193\n");
}

// in_core_switch/1 declares a hash switch: one arglabel entry sends the atom a to label 1 and
// another sends g(_) to label 2, and switchonbound dispatches on argument register 1.
TEST_F(loader_builtins, load_in_core_reads_hash_switches_from_terms)
{
    argument(list({
        structure("pred", {structure("in_core_switch", {var()}), make_int(0)}),
        instruction({make_int(OP_cases), make_int(-1), make_int(0), make_int(2)}),
        instruction({make_int(OP_arglabel), atom("c"), atom("a"), make_int(1)}),
        instruction({make_int(OP_arglabel), atom("s"), structure("g", {var()}), make_int(2)}),
        instruction({make_int(OP_switchonbound), make_int(1), make_int(2), make_int(0), make_int(-1)}),
        instruction({make_int(OP_label), make_int(1)}),
        instruction({make_int(OP_get_atom), make_int(1), atom("a")}),
        instruction({make_int(OP_proceed)}),
        instruction({make_int(OP_label), make_int(2)}),
        instruction({make_int(OP_fail)}),
        instruction({make_int(OP_end_clauses)}),
    }));
    ASSERT_EQ(b_load_in_core_1(m), 1);
    // The atom a reaches label 1, where get_atom succeeds and the goal proceeds.
    EXPECT_EQ(run("in_core_switch", {atom("a")}), 0);
    // g(x) matches the g/1 entry and so reaches label 2, which fails.
    EXPECT_EQ(run("in_core_switch", {structure("g", {atom("x")})}), 2);
    // The atom b is in no entry; it fails as well.
    EXPECT_EQ(run("in_core_switch", {atom("b")}), 2);
}

// A refused list is an error with a message, never the end of the process, and loads none of
// its predicates: shapes that are no list of predicates, instructions that code in the code
// zone may not hold or not where they stand, and code that would run off its end.
TEST_F(loader_builtins, load_in_core_refuses_what_could_not_run_and_loads_nothing)
{
    // Every case uses this head, so the single check on entries for refused/0 covers all of them.
    const term_cell head = structure("pred", {atom("refused"), make_int(0)});
    // code(...) turns a list of bare opcodes into i/1 instructions that follow the shared head.
    auto code = [&](std::initializer_list<int> ops) {
        std::vector<term_cell> items{head};
        for (int op : ops)
            items.push_back(instruction({make_int(op)}));
        return list_of(items);
    };
    const term_cell cyclic = list({head, instruction({make_int(OP_proceed)})});
    // list_pair(cyclic)[1] is the tail of the first cell, and its [1] is the tail of the second;
    // pointing that back at cyclic makes a two-cell cycle with no [] end.
    list_pair(list_pair(cyclic)[1])[1] = cyclic;
    // Each case pairs an input with the exact text expected on standard output and on standard
    // error: shape errors go to standard error, instruction errors to standard output.
    struct case_t {
        term_cell list;
        const char *out, *err;
    };
    // The bodies made only of end_clauses, or of nop then end_clauses, are refused at end_clauses
    // because nothing before it ends the clause. The jump to label 1 is refused the same way,
    // because that label stands directly before end_clauses.
    const case_t cases[] = {
        {make_int(3), "", "invalid input for load_in_core/1\n"},
        {list({head, atom("not_an_instruction")}), "invalid .w file opcode 0\n", ""},
        {cyclic, "", "invalid input for load_in_core/1\n"},
        {code({OP_proceed}), "invalid .w file opcode 159\n", ""},
        {code({OP_inplace_reset, OP_proceed, OP_end_clauses}), "invalid .w file opcode 223\n", ""},
        {code({OP_adpack_success, OP_end_clauses}), "invalid .w file opcode 189\n", ""},
        {code({OP_adpack_retry, OP_proceed, OP_end_clauses}), "invalid .w file opcode 188\n", ""},
        {code({OP_flock_retry, OP_proceed, OP_end_clauses}), "invalid .w file opcode 181\n", ""},
        {code({OP_flock_success, OP_end_clauses}), "invalid .w file opcode 182\n", ""},
        {code({OP_active_xvar, OP_proceed, OP_end_clauses}), "invalid .w file opcode 194\n", ""},
        {code({OP_end_clauses}), "invalid .w file opcode 361\n", ""},
        {code({OP_nop, OP_end_clauses}), "invalid .w file opcode 361\n", ""},
        {list({head, instruction({make_int(OP_jump), make_int(4)}), instruction({make_int(OP_end_clauses)})}),
         "invalid .w file opcode 133\n", ""},
        {list({head, instruction({make_int(OP_jump), make_int(1)}), instruction({make_int(OP_label), make_int(1)}),
               instruction({make_int(OP_end_clauses)})}),
         "invalid .w file opcode 361\n", ""},
        {list({head, instruction({make_int(OP_cf_putargs1), atom("x")}), instruction({make_int(OP_proceed)}),
               instruction({make_int(OP_end_clauses)})}),
         "invalid .w file opcode 212\n", ""},
        // Operands of the wrong kind or count: a register written as a list (a one-element list,
        // a code list), more operands than the instruction takes, an operand after the end.
        {list({head, instruction({make_int(OP_gettval), list({make_int(1)}), make_int(2)}),
               instruction({make_int(OP_proceed)}), instruction({make_int(OP_end_clauses)})}),
         "invalid .w file opcode 6\n", ""},
        {list({head, instruction({make_int(OP_gettval), list({make_int(1), make_int(2)})}),
               instruction({make_int(OP_proceed)}), instruction({make_int(OP_end_clauses)})}),
         "invalid .w file opcode 6\n", ""},
        {list({head, instruction({make_int(OP_fail), atom("foo"), atom("bar"), atom("baz")}),
               instruction({make_int(OP_end_clauses)})}),
         "invalid .w file opcode 157\n", ""},
        {list({head, instruction({make_int(OP_gettval), make_int(1), make_int(2), make_int(3)}),
               instruction({make_int(OP_proceed)}), instruction({make_int(OP_end_clauses)})}),
         "invalid .w file opcode 6\n", ""},
        {list({head, instruction({make_int(OP_proceed)}), instruction({make_int(OP_end_clauses), make_int(0)})}),
         "invalid .w file opcode 361\n", ""},
    };
    for (const case_t &c : cases) {
        argument(c.list);
        // The code zone top is saved for each case, so the check after the call shows the refused
        // load left nothing allocated.
        const char *top = codezone.top;
        testing::internal::CaptureStdout();
        // Both streams are captured for every case, because each case expects one of them to stay
        // empty.
        testing::internal::CaptureStderr();
        EXPECT_EQ(b_load_in_core_1(m), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        // entries maps a functor to the word of its code; 0 means no predicate was entered under
        // it.
        EXPECT_EQ(entries[user_functor("refused", 0)], 0u);
        EXPECT_EQ(codezone.top, top);
    }
    // Of two predicates the first is built before the second is refused: neither is entered.
    argument(list({head, instruction({make_int(OP_proceed)}), instruction({make_int(OP_end_clauses)}),
                   structure("pred", {atom("refused_too"), make_int(0)}), instruction({make_int(OP_nop)}),
                   instruction({make_int(OP_end_clauses)})}));
    testing::internal::CaptureStdout();
    // The second predicate's body is nop followed by end_clauses, which is refused at end_clauses
    // just as in the cases above.
    EXPECT_EQ(b_load_in_core_1(m), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "invalid .w file opcode 361\n");
    // The first predicate was valid and already built, yet it is not entered either: refusal is
    // for the whole list.
    EXPECT_EQ(entries[user_functor("refused", 0)], 0u);
    EXPECT_EQ(entries[user_functor("refused_too", 0)], 0u);
}

TEST_F(loader_builtins, dynamic_predicate_block_is_made_once)
{
    // An atom names a predicate of arity 0; a compound term gives both name and arity, as
    // dyn_two/2 does below.
    argument(atom("dyn_once"));
    EXPECT_FALSE(has_dynamic_code(user_functor("dyn_once", 0)));
    ASSERT_EQ(b_add_dynamic_predicate_1(m), 1);
    uint32_t entry = entries[user_functor("dyn_once", 0)];
    // The entry word points at code whose first instruction is dyn_execute.
    EXPECT_EQ(label_to_opcode(*word_to_addr<uint32_t>(entry)), OP_dyn_execute);
    EXPECT_TRUE(has_dynamic_code(user_functor("dyn_once", 0)));
    // A second call is accepted and leaves the entry word unchanged: the dynamic block is not
    // rebuilt.
    ASSERT_EQ(b_add_dynamic_predicate_1(m), 1);
    EXPECT_EQ(entries[user_functor("dyn_once", 0)], entry);

    argument(structure("dyn_two", {var(), var()}));
    ASSERT_EQ(b_add_dynamic_predicate_1(m), 1);
    EXPECT_NE(entries[user_functor("dyn_two", 2)], 0u);

    // An integer is neither an atom nor a compound term, so it is refused with a message on
    // standard output.
    argument(make_int(4));
    testing::internal::CaptureStdout();
    EXPECT_EQ(b_add_dynamic_predicate_1(m), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid operand for add_dynamic_predicate/1\n");

    testing::internal::CaptureStdout();
    // Calling the dynamic predicate fails here (2), and the message it prints has no trailing
    // newline.
    EXPECT_EQ(run("dyn_once", {}), 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Meta interpreter not found");
}

TEST_F(loader_builtins, older_than_on_load_compares_with_the_file)
{
    std::string path = testing::TempDir() + "older_than_on_load.w";
    // The test needs a real file whose modification time it can read and move.
    std::ofstream(path) << "214\n";
    int32_t file = atom_lookup(0, path.c_str());
    // A file that was never recorded in the loaded-file table gives 0.
    EXPECT_EQ(b_older_than_on_load_1(file), 0);  // never loaded
    int64_t modified;
    ASSERT_TRUE(file_modification_time(path.c_str(), modified));
    // Recording the file's own modification time as its load time makes the file count as not
    // changed since loading, which gives 1.
    ASSERT_TRUE(record_loaded_file(file, modified));
    EXPECT_EQ(b_older_than_on_load_1(file), 1);
    // Moving the write time one hour later makes the file newer than the recorded load time.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + std::chrono::hours(1));
    EXPECT_EQ(b_older_than_on_load_1(file), 0);  // touched after loading
    // A load time 7200 seconds after the original lies past the touched time, one hour later, so
    // the file again counts as not newer.
    ASSERT_TRUE(record_loaded_file(file, modified + 7200));
    EXPECT_EQ(b_older_than_on_load_1(file), 1);
    std::filesystem::remove(path);
    // Once the file is removed its time cannot be read, and the answer is 0.
    EXPECT_EQ(b_older_than_on_load_1(file), 0);  // gone
}

TEST_F(loader_builtins, loaded_file_table_holds_two_hundred_files)
{
    int32_t first = atom_lookup(0, "table_file_0");
    int recorded = 0;
    // The table-full warning goes to standard error; capturing it lets the test check that it is
    // printed once.
    testing::internal::CaptureStderr();
    // The loop allows one attempt past the limit and stops at the first record_loaded_file that
    // returns false, so recorded ends as the count of files that fit; the attempt at index
    // LOADED_FILE_LIMIT is the one refused.
    while (recorded <= LOADED_FILE_LIMIT &&
           record_loaded_file(atom_lookup(0, ("table_file_" + std::to_string(recorded)).c_str()), 0))
        ++recorded;
    // Exactly one warning appears, for the one refused file, even though record_loaded_file
    // returned false for it.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "maximum of loaded files reached, loading anyway\n");
    EXPECT_EQ(recorded, LOADED_FILE_LIMIT);
    // Full: a new file is not recorded, a known one still gets its new time.
    EXPECT_TRUE(record_loaded_file(first, 5));
}

} // namespace
