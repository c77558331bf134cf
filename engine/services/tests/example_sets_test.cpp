// Example sets: examples loaded from .ew sections through a .kbj index into a private code
// zone, cached and switched; the operations of example_sets/3 and the native exports.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "emulator/tests/engine_harness.h"
#include "logicore/example_sets.h"
#include "services/example_sets.h"
#include "code/code_state.h"
#include "code/loader_builtins.h"

namespace {

// The body of an example section defining '$$use'/0 and p/1 with one fact p(K) per value of
// `values` (a second value gives p a second clause), in text mode 0 or 1.
std::string example_body(const std::vector<int> &values, int mode, const char *extra_predicate = nullptr) {
    // Mode 0 spells out each record's opcode name or predicate name after its number, and modes 1
    // and 2 write the numbers only, so `names` picks between the two spellings of every record
    // below.
    const bool names = mode == 0;
    // Every body starts with these same two lines, whatever the mode or values.
    std::string text = "1\n0 4 user\n";
    // This is the count of predicate entries: two for '$$use' and p, or three when an extra
    // predicate is asked for. The same count is written again before the code blocks.
    text += extra_predicate ? "3\n" : "2\n";
    text += names ? "0 0 0 5 $$use\n1 0 1 1 p\n" : "0 0 5 $$use\n0 1 1 p\n";
    // The extra predicate's entry goes after p's entry. Its code block is appended last, after p's
    // end_clauses.
    if (extra_predicate) text += std::string(names ? "2 " : "") + "0 2 1 " + extra_predicate + "\n";
    text += extra_predicate ? "3\n" : "2\n";
    // The body of '$$use' is just proceed then end_clauses, so it succeeds once when called.
    text += names ? "$$use 0 0\n159 proceed\n361 end_clauses\n" : "0 0\n159\n361\n";
    text += names ? "p 1 0\n" : "1 0\n";
    // With one value, p has a single clause of get_int and proceed. For example, values {7} makes
    // p(X) bind X to 7.
    if (values.size() == 1) {
        text += (names ? "85 get_int 1 " : "85 1 ") + std::to_string(values[0]) + "\n";
        text += names ? "159 proceed\n" : "159\n";
    } else {
        // try_me_else 1 L1; get_int 1 V0; proceed; label L1; trust_me_else 1; get_int 1 V1; proceed
        text += names ? "101 try_me_else 1 1\n" : "101 1 1\n";
        text += (names ? "85 get_int 1 " : "85 1 ") + std::to_string(values[0]) + "\n";
        // The label number 1 is the one the try_me_else above names, so a retry of p lands on the
        // second clause.
        text += names ? "159 proceed\n362 label 1\n116 trust_me_else 1\n" : "159\n362 1\n116 1\n";
        text += (names ? "85 get_int 1 " : "85 1 ") + std::to_string(values[1]) + "\n";
        text += names ? "159 proceed\n" : "159\n";
    }
    // This closes p's clauses; end_clauses ends each predicate's block.
    text += names ? "361 end_clauses\n" : "361\n";
    // The extra predicate's block is a bare proceed. It is spelled "q 2 0" whatever name was
    // passed in.
    if (extra_predicate) text += std::string(names ? "q 2 0\n159 proceed\n361 end_clauses\n" : "2 0\n159\n361\n");
    // The numeric modes end with one more line holding a single space; mode 0 ends right after its
    // last record.
    return text + (names ? "" : " \n");
}

// A whole section: header, then the body (mode 2 packs it).
std::string section(const std::string &body, int mode) {
    // The mode 2 header has no newline: the compressed bytes follow "214 2" directly. Modes 0 and
    // 1 put the mode and a newline before the plain body, e.g. section(body, 1) is "214 1\n" +
    // body.
    if (mode == 2) return "214 2" + lzw_compress(body);
    return "214 " + std::to_string(mode) + "\n" + body;
}

// The file is written in binary so its bytes are exactly `text`. Byte offsets in the .kbj index
// depend on this.
void write_file(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Records the phases reported by the load-timer hook, in call order. SetUp clears it, and the
// tests expect 1 then 0 around each read from a file.
std::vector<int> timer_calls;
void record_timer(int phase) { timer_calls.push_back(phase); }

// Each test gets a fresh engine, a reset example-set registry, a private temporary directory
// removed at teardown, and a small zeroed instruction that passes argument registers to builtins.
class ExampleSets : public engine_test {
protected:
    std::string dir;
    uint32_t *instruction = nullptr;

    void SetUp() override {
        engine_test::SetUp();
        // This is the fake instruction whose operand bytes name the argument registers. It is
        // zeroed, so operand bytes no call sets stay 0.
        instruction = static_cast<uint32_t *>(arena_calloc(64));
        // Example-set state is global, so it is reset here. Set numbers handed out to a free
        // variable then start again at 1 in every test.
        reset_example_sets(m);
        char pattern[] = "/tmp/example_sets_XXXXXX";
        // mkdtemp rewrites the X's in place, which is why the pattern is a writable array and not
        // a literal.
        dir = mkdtemp(pattern);
        timer_calls.clear();
    }
    void TearDown() override {
        arena_free(instruction);
        engine_test::TearDown();
        // The directory is removed after the engine is torn down, so no part file is read once it
        // is gone.
        std::system(("rm -rf " + dir).c_str());
    }

    std::string path(const std::string &name) const { return dir + "/" + name; }

    // Calls a builtin the way compiled code would. Argument k goes into A[k], and byte 3+k of the
    // instruction holds register number k. saved_P points at that instruction. The builtin's own
    // result comes back unchanged: 1 on success, 0 on failure, and -1 as one test shows for a
    // non-integer set.
    int call(int (*builtin)(machine *), std::initializer_list<term_cell> arguments) {
        auto *operands = reinterpret_cast<uint8_t *>(instruction);
        int k = 1;
        for (term_cell t : arguments) {
            m->A[k] = t;
            operands[3 + k] = static_cast<uint8_t>(k);
            ++k;
        }
        m->saved_P = instruction;
        return builtin(m);
    }
    // Same as call, but stderr is captured and thrown away, so expected error messages don't
    // clutter the output. The result is unchanged.
    int quietly(int (*builtin)(machine *), std::initializer_list<term_cell> arguments) {
        testing::internal::CaptureStderr();
        const int result = call(builtin, arguments);
        testing::internal::GetCapturedStderr();
        return result;
    }

    // This is the predicate list that sets are built over, with '$$use'/0 first and p/1 second. A
    // test shows that putting p first makes uses answer "no".
    term_cell predicates() { return list({atom("$$use"), structure("p", {var()})}); }

    // The list is built from the last item back to the first, so the items keep their order. An
    // empty vector gives nil.
    term_cell list_of(const std::vector<term_cell> &items) {
        term_cell result = nil_atom;
        for (auto it = items.end(); it != items.begin();) result = cons(*--it, result);
        return result;
    }
    // The compound term whose name is the atom parts[0] and whose arguments are the rest.
    term_cell compound(const std::vector<term_cell> &parts) {
        // The term is built directly at the heap top. For parts {h, '$$use', 0}, the header gets
        // arity 2, two argument cells follow, and H moves up by 3.
        term_cell *header = m->H;
        header[0] = functor_header_cell(0, static_cast<int32_t>(parts.size() - 1), atom_cell_name(parts[0]));
        for (size_t i = 1; i < parts.size(); ++i) header[i] = parts[i];
        m->H += parts.size();
        return make_ref(header);
    }

    // x.ew with examples 1..3 in part 0 (modes 0, 2, 1), example 4 in part 1 and 5 in part 3.
    void write_five_examples() {
        // The index starts with the example count 5. Each offset line is written before its
        // section is appended, so it is that section's first byte in x.ew.
        std::string part0, kbj = "5\n";
        const int modes[] = {0, 2, 1};
        for (int k = 1; k <= 3; ++k) {
            kbj += std::to_string(part0.size()) + "\n";
            part0 += section(example_body({k}, modes[k - 1]), modes[k - 1]);
        }
        write_file(path("x.ew"), part0);
        // The two leading newlines put example 4's section at byte 2 of x.ew1, the offset in the
        // entry "2f1". Example 5's entry "0f3" points at the start of x.ew3.
        write_file(path("x.ew1"), "\n\n" + section(example_body({4}, 1), 1));
        write_file(path("x.ew3"), section(example_body({5}, 2), 2));
        write_file(path("x.kbj"), kbj + "2f1\n0f3\n");
    }

    // A variable `set` lets the load pick the set number and binds it; an integer asks for that
    // number. A budget of 0 becomes the largest byte limit, as BudgetsBecomeByteLimits checks.
    int load(const char *ew, const char *kbj, term_cell set, int budget = 0) {
        return call(b_load_ew_file_5, {atom(path(ew).c_str()), atom(path(kbj).c_str()), predicates(), set,
                                       make_int(budget)});
    }

    // $$use_example(Set, Example, Answer): the answer's name, or "fail".
    std::string use(int set, int example) {
        // The answer is "yes" when the example's '$$use' is to run and "no" when it isn't. "fail"
        // means the builtin did not return 1.
        const term_cell answer = var();
        if (call(b_dollar_dollar_use_example_3, {make_int(set), make_int(example), answer}) != 1) return "fail";
        return atom_cell_name(deref(answer));
    }

    // The solutions of p(X) up to the first, or -1 when it fails.
    int p_answer() {
        // A nonzero result from run means p/1 failed or is undefined. Tests read this as -1, so -1
        // cannot be an example value.
        const term_cell x = var();
        if (run("p", {x}) != 0) return -1;
        return int_value(deref(x));
    }

    // Wraps example_sets/3. The tests use these operations: 0 highest example number, 1 current
    // example (0 for none), 2 drop a cached example, 3 clear, 4 delete the set, 5 construct, 6 add
    // an example given as instruction terms, 7 peak, 8 show.
    int op(int operation, int set, term_cell arg) { return call(b_example_sets_3, {make_int(operation), make_int(set), arg}); }
    // Passes a fresh variable and reads its bound integer. The result is -1 when the operation
    // fails.
    int op_value(int operation, int set) {
        const term_cell v = var();
        return op(operation, set, v) == 1 ? int_value(deref(v)) : -1;
    }
};

// Five examples spread over three modes and three files. They are used in the order 2, 1, 3, 4, 5,
// so each switch replaces what the one before installed.
TEST_F(ExampleSets, ExamplesLoadFromEveryModeAndPartAndSwitch) {
    write_five_examples();
    const term_cell set = var();
    ASSERT_EQ(load("x.ew", "x.kbj", set), 1);
    EXPECT_EQ(deref(set), make_int(1));
    // Operation 0 binds the highest example number, 5 here.
    EXPECT_EQ(op_value(0, 1), 5);
    EXPECT_EQ(op(0, 1, make_int(5)), 1);  // a bound argument is compared
    EXPECT_EQ(op(0, 1, make_int(4)), 0);
    // Right after the load no example is installed, so the current example is 0.
    EXPECT_EQ(op_value(1, 1), 0);
    for (int k : {2, 1, 3, 4, 5}) {
        EXPECT_EQ(use(1, k), "yes") << k;
        EXPECT_EQ(p_answer(), k);
    }
    EXPECT_EQ(use(1, 5), "no");  // already current: nothing is loaded again
    EXPECT_EQ(op_value(1, 1), 5);
    // Example numbers run from 1 to 5, so 0 and 6 fail. p keeps example 5's clause.
    EXPECT_EQ(use(1, 0), "fail");
    EXPECT_EQ(use(1, 6), "fail");
    EXPECT_EQ(p_answer(), 5);
    // Part 3 stays open: with its file gone, a dropped example 5 still loads.
    std::remove(path("x.ew3").c_str());
    // The first drop removes the cached example 5 and succeeds. The second finds nothing cached
    // and returns 0.
    EXPECT_EQ(op(2, 1, make_int(5)), 1);
    EXPECT_EQ(op(2, 1, make_int(5)), 0);  // no longer cached
    EXPECT_EQ(use(1, 5), "yes");
    EXPECT_EQ(p_answer(), 5);
    // Example 2 comes from x.ew itself, which is still on disk.
    EXPECT_EQ(use(1, 2), "yes");
    EXPECT_EQ(p_answer(), 2);
}

// The predicate list puts p before '$$use'. The load still succeeds, but the use answers "no"
// while p gets example 1's clause all the same.
TEST_F(ExampleSets, AnswerIsNoWhenTheFirstPredicateIsNotUse) {
    write_five_examples();
    ASSERT_EQ(call(b_load_ew_file_5, {atom(path("x.ew").c_str()), atom(path("x.kbj").c_str()),
                                      list({structure("p", {var()}), atom("$$use")}), make_int(2), make_int(0)}),
              1);
    EXPECT_EQ(use(2, 1), "no");
    EXPECT_EQ(p_answer(), 1);
    EXPECT_EQ(call(b_dollar_dollar_use_example_3, {make_int(2), make_int(3), atom("yes")}), 0);  // compared
    // A set argument that is not an integer makes the builtin return -1 instead of 0.
    EXPECT_EQ(call(b_dollar_dollar_use_example_3, {atom("a"), make_int(3), var()}), -1);
}

// The native entry points return 0 and print one line for a bad example or set number. Example
// numbers must be in 1..5, set 0 or a negative set has no such set, and set 7 is reported as too
// large.
TEST_F(ExampleSets, NativeUseAndDeleteCheckTheirNumbers) {
    write_five_examples();
    ASSERT_EQ(load("x.ew", "x.kbj", var()), 1);
    struct case_t {
        int set, example;
        const char *message;
    };
    const case_t cases[] = {
        {1, 0, "example_sets: example identifier out of range, 0\n"},
        {1, 6, "example_sets: example identifier out of range, 6\n"},
        {0, 1, "example_sets: invalid example_set, no such example-set, 0\n"},
        {-3, 1, "example_sets: invalid example_set, no such example-set, -3\n"},
        {7, 1, "example_sets: invalid example_set, number too large, example-set 7\n"},
    };
    for (const case_t &c : cases) {
        testing::internal::CaptureStderr();
        // The message is compared in full, newline included, for each case.
        EXPECT_EQ(c_use_example_2(m, c.set, c.example), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.set << " " << c.example;
    }
    EXPECT_EQ(c_use_example_2(m, 1, 3), 1);
    EXPECT_EQ(p_answer(), 3);
    // Using the current example again still returns 1 here, where $$use_example answers "no".
    EXPECT_EQ(c_use_example_2(m, 1, 3), 1);
    EXPECT_GT(c_example_sets_size(), 0);
    EXPECT_EQ(c_delete_example_2(1, 3), 1);  // the current one: its predicates are cleared
    EXPECT_EQ(entries[user_functor("p", 1)], 0u);
    EXPECT_EQ(op_value(1, 1), 0);
    // Example 3 is no longer cached, so the second delete returns 0, and so does example 0.
    EXPECT_EQ(c_delete_example_2(1, 3), 0);
    EXPECT_EQ(c_delete_example_2(1, 0), 0);
    // Example 3 was the only cached one, so the cache size falls back to 0.
    EXPECT_EQ(c_example_sets_size(), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(c_delete_example_2(0, 1), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "example_sets: invalid example_set, no such example-set, 0\n");
}

TEST_F(ExampleSets, BadSectionHeadersFailTheLoadWithTheirMessages) {
    struct case_t {
        std::string header;
        const char *messages;
    };
    const case_t cases[] = {
        {"215 1\n", "Loading example failed\n"},
        {"xx", "found incompatible version in .ew\nLoading example failed\n"},
        {"214 7\n", "found incompatible version in .ew\nLoading example failed\n"},
    };
    // The timer hook stays set for the whole test. Each failed load must still report phase 1 and
    // then phase 0.
    c_set_example_load_timer(record_timer);
    int set = 0;
    for (const case_t &c : cases) {
        ++set;
        write_file(path("h.ew"), c.header + example_body({1}, 1));
        // A one-example index at offset 0, so the damaged header is the first thing read.
        write_file(path("h.kbj"), "1\n0\n");
        ASSERT_EQ(load("h.ew", "h.kbj", make_int(set)), 1);
        // The load itself may touch the timer, so the list is cleared here and only the use's
        // calls are compared.
        timer_calls.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(use(set, 1), "fail");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.messages) << c.header;
        // The cases are a wrong section tag, an unreadable header and an unknown mode. Each one
        // fails the use, still reports both timer phases, and leaves p undefined and no current
        // example.
        EXPECT_EQ(timer_calls, (std::vector<int>{1, 0}));
        EXPECT_EQ(entries[user_functor("p", 1)], 0u);
        EXPECT_EQ(op_value(1, set), 0);
    }
}

// Only reads from a file reach the timer: three uses with two reads give two pairs of phases.
TEST_F(ExampleSets, TimerSeesEachExampleReadFromAFileOnly) {
    write_five_examples();
    c_set_example_load_timer(record_timer);
    ASSERT_EQ(load("x.ew", "x.kbj", var()), 1);
    EXPECT_EQ(use(1, 1), "yes");
    EXPECT_EQ(use(1, 2), "yes");
    EXPECT_EQ(use(1, 1), "yes");  // cached: not read again
    // Each read contributes the pair 1, 0 in that order.
    EXPECT_EQ(timer_calls, (std::vector<int>{1, 0, 1, 0}));
}

// The example defines q/2 as well, which is not in the set's predicate list, so loading it is
// refused.
TEST_F(ExampleSets, ExampleDefiningAnotherPredicateIsRefused) {
    write_file(path("q.ew"), section(example_body({1}, 1, "q"), 1));
    write_file(path("q.kbj"), "1\n0\n");
    ASSERT_EQ(load("q.ew", "q.kbj", var()), 1);
    // The engine's code zone is saved before the refused load. It must come out with the same
    // segment and top.
    const codezone_segment *segment = codezone.current_segment;
    const char *top = codezone.top;
    testing::internal::CaptureStderr();
    EXPECT_EQ(use(1, 1), "fail");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Loading example failed\n");
    // The engine's own zone and loader are as they were.
    EXPECT_EQ(codezone.current_segment, segment);
    EXPECT_EQ(codezone.top, top);
    // The loader's predicate filter must be reset to null after the refused load.
    EXPECT_EQ(code_state.loaded_predicate_filter, nullptr);
    EXPECT_EQ(entries[user_functor("q", 2)], 0u);
    EXPECT_EQ(entries[user_functor("p", 1)], 0u);
}

// Construct refuses 10002 and duplicates. Capacity starts at 1 and grows to the highest number
// built. The other cases check each error message of example_sets/3.
TEST_F(ExampleSets, SetNumbersAndOperationErrors) {
    testing::internal::CaptureStderr();
    // 10002 is refused and the capacity stays 1, as the next check shows.
    EXPECT_EQ(op(5, 10002, predicates()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "example_set_construct: inconvenient example-set number\n");
    // This checks that the refused 10002 left the capacity at 1.
    EXPECT_EQ(example_set_capacity(), 1);
    EXPECT_EQ(op(5, 5, predicates()), 1);
    EXPECT_EQ(example_set_capacity(), 5);
    testing::internal::CaptureStderr();
    // Building set 5 a second time is refused. That message has no trailing newline.
    EXPECT_EQ(op(5, 5, predicates()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "example_set_construct: identifier for example set already in use, cannot load");
    struct case_t {
        term_cell op, set;
        const char *message;
    };
    // With the capacity at 5, set 3 does not exist and set 50 is too large. Operations outside the
    // tested range, or non-integer, are illegal, and dropping from a missing set fails.
    const case_t cases[] = {
        {make_int(0), make_int(3), "example_sets: invalid example_set, no such example-set, 3\n"},
        {make_int(0), make_int(0), "example_sets: invalid example_set, no such example-set, 0\n"},
        {make_int(0), make_int(50), "example_sets: invalid example_set, number too large, example-set 50 \n"},
        {make_int(9), make_int(5), "illegal call to example_sets\n"},
        {make_int(-1), make_int(5), "illegal call to example_sets\n"},
        {atom("zero"), make_int(5), "illegal call to example_sets\n"},
        {make_int(0), atom("five"), "example_sets: illegal call to example set predicate\n"},
        {make_int(2), make_int(5), "illegal call to delete example\n"},
    };
    for (const case_t &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(call(b_example_sets_3, {c.op, c.set, atom("x")}), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
    testing::internal::CaptureStderr();
    // The use path checks the set number against the capacity too.
    EXPECT_EQ(use(50, 1), "fail");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "example_sets: invalid example_set, number too large, example-set 50\n");
    const term_cell free_set = var();
    testing::internal::CaptureStderr();
    EXPECT_EQ(op(5, 0, predicates()), 0);  // 0 is no set number
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "example_set_construct: inconvenient example-set number\n");
    // A free variable gets the lowest free number, 1 here, since 5 is taken.
    EXPECT_EQ(call(b_example_sets_3, {make_int(5), free_set, predicates()}), 1);
    EXPECT_EQ(deref(free_set), make_int(1));
}

TEST_F(ExampleSets, DeletingASetLeavesItsPredicatesUndefined) {
    write_five_examples();
    ASSERT_EQ(load("x.ew", "x.kbj", var()), 1);
    ASSERT_EQ(use(1, 2), "yes");
    testing::internal::CaptureStderr();
    // Operation 4 prints one line naming the set it deletes.
    EXPECT_EQ(call(b_example_sets_3, {make_int(4), make_int(1), make_int(1)}), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "deleting example-set 1\n");
    EXPECT_EQ(entries[user_functor("p", 1)], 0u);
    EXPECT_EQ(c_example_sets_size(), 0);
    EXPECT_EQ(example_set_record(1), nullptr);
    ASSERT_EQ(load("x.ew", "x.kbj", make_int(1)), 1);  // the number is free again
}

// Each malformed index or predicate list fails the load with its message, and no set 1 record is
// left behind. Then come missing files, and a missing part file that fails only its own examples.
TEST_F(ExampleSets, BadFilesAndListsLeaveNoSetBehind) {
    write_five_examples();
    struct case_t {
        const char *kbj_text;
        term_cell preds;
        const char *message;
    };
    // The number after "error while reading kbj" differs between cases. The messages are compared
    // exactly as printed.
    const case_t cases[] = {
        {"3\n0\nabc\n", 0, "error while reading kbj 0\n"},
        {"3\n0\n-5\n", 0, "error while reading kbj 1\n"},
        {"3\n0\n5f-1\n", 0, "error while reading kbj 1\n"},
        {"3\n0\n5fz\n", 0, "error while reading kbj 0\n"},
        {"", 0, "error while reading kbj\n"},
        {"1\n0\n", atom("p"), "example_set_construct: error in predicate list"},
        {"1\n0\n", make_int(1), "example_set_construct: error in predicate list"},
    };
    for (const case_t &c : cases) {
        write_file(path("bad.kbj"), c.kbj_text);
        // A zero term_cell in the table stands for the standard predicate list.
        const term_cell preds = c.preds != 0 ? c.preds : predicates();
        testing::internal::CaptureStderr();
        EXPECT_EQ(call(b_load_ew_file_5, {atom(path("x.ew").c_str()), atom(path("bad.kbj").c_str()), preds, var(),
                                          make_int(0)}),
                  0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message) << c.kbj_text;
        EXPECT_EQ(example_set_record(1), nullptr);
    }
    // A list whose tail is the atom `tail` instead of nil is refused too.
    const term_cell improper = cons(atom("$$use"), atom("tail"));
    EXPECT_EQ(quietly(b_load_ew_file_5, {atom(path("x.ew").c_str()), atom(path("x.kbj").c_str()), improper, var(),
                                         make_int(0)}),
              0);
    testing::internal::CaptureStderr();
    // The missing .ew message names no path, while the missing .kbj message does.
    EXPECT_EQ(load("missing.ew", "x.kbj", var()), 0);
    EXPECT_EQ(load("x.ew", "missing.kbj", var()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "could not open ew-file\ncould not open kbj " + path("missing.kbj") + "\n");
    EXPECT_EQ(example_set_record(1), nullptr);
    // A part file that is missing fails its examples only.
    std::remove(path("x.ew1").c_str());
    // The load does not open x.ew1 up front: it succeeds, and only example 4 fails when used.
    ASSERT_EQ(load("x.ew", "x.kbj", var()), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(use(1, 4), "fail");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "could not open " + path("x.ew1") + "\n");
    EXPECT_EQ(use(1, 1), "yes");
}

// A damaged section fails its example's load with a message and changes nothing: the example
// installed before stays installed, and the session goes on. Each class of damage once.
TEST_F(ExampleSets, DamagedSectionsFailTheirLoadAndLeaveTheSetAsItWas) {
    // Every damage is applied to one good mode 1 body for value 2. Its numeric spelling lets
    // patterns like "85 1 2\n159\n" match.
    const std::string good = example_body({2}, 1);
    auto replaced = [&](const std::string &from, const std::string &to) {
        std::string text = good;
        // Only the first match is replaced. The EXPECT_NE makes sure each pattern really occurs,
        // so no case passes undamaged.
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return text.replace(at, from.size(), to);
    };
    const std::string packed = section(good, 2);
    std::string flipped_packed = packed;
    // XOR with a nonzero mask always changes the middle byte of the compressed section.
    flipped_packed[packed.size() / 2] = static_cast<char>(flipped_packed[packed.size() / 2] ^ 0x5a);
    const std::string sections[] = {
        section(good.substr(0, good.size() / 2), 1),          // truncated
        section(replaced("85 1 2\n159\n", "85 1 2\n1x9\n"), 1),  // a byte turned into a letter
        section(replaced("85 1 2\n159\n", "133 9\n"), 1),        // a jump to a label never defined
        section(replaced("85 1 2\n159\n", "85 1 2\n58\n"), 1),   // proceed turned into nop: runs off
        section(replaced("85 1 2\n", "85 300 2\n"), 1),          // a register out of range
        section(replaced("0 1 1 p\n", "0 1 16777217 p\n"), 1),   // an arity beyond any functor
        packed.substr(0, packed.size() / 2),                    // compressed, truncated
        flipped_packed,                                         // compressed, a byte flipped
    };
    int set = 0;
    for (const std::string &damaged : sections) {
        ++set;
        // A good example 1 comes first and the damaged example 2 follows in the same file. The
        // index's second offset is the length of the first section.
        const std::string first = section(example_body({1}, 1), 1);
        write_file(path("d.ew"), first + damaged);
        write_file(path("d.kbj"), "2\n0\n" + std::to_string(first.size()) + "\n");
        ASSERT_EQ(load("d.ew", "d.kbj", make_int(set)), 1);
        ASSERT_EQ(use(set, 1), "yes");
        // The code zone top is saved after example 1 is installed. A failed load must leave it
        // where it was.
        const char *top = codezone.top;
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        EXPECT_EQ(use(set, 2), "fail") << set;
        EXPECT_EQ(codezone.top, top);
        testing::internal::GetCapturedStdout();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("Loading example failed\n"), std::string::npos) << set << said;
        EXPECT_EQ(op_value(1, set), 1) << set;
        EXPECT_EQ(p_answer(), 1) << set;
        // A damaged section must not leave the engine marking broken code as recoverable.
        EXPECT_EQ(code_state.broken_code_recoverable, false);
        // The set is deleted at the end of each round, and the next round builds the next set
        // number.
        EXPECT_EQ(quietly(b_example_sets_3, {make_int(4), make_int(set), var()}), 1);
    }
}

// Damaged files and instruction lists of every kind, drawn from a fixed seed: a load may fail,
// but never ends the process or raises a signal, and the session answers afterwards.
TEST_F(ExampleSets, FuzzedFilesAndInstructionListsNeverEndTheSession) {
    // A fixed seed makes every run draw the same damage.
    std::mt19937 random(20261215);
    // Returns a value in [0, n); n must not be 0. The text is never empty here.
    auto below = [&](size_t n) { return static_cast<size_t>(random() % n); };
    std::string base, kbj = "3\n";
    const int modes[] = {0, 1, 2};
    for (int k = 1; k <= 3; ++k) {
        kbj += std::to_string(base.size()) + "\n";
        base += section(example_body({k, k + 10}, modes[k - 1]), modes[k - 1]);
    }
    write_file(path("f.kbj"), kbj);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    // The 300 rounds rotate through three kinds of damage: overwrite one byte, truncate to a
    // shorter length, or insert one byte. Only that the calls return matters, so their results are
    // ignored.
    for (int variant = 0; variant < 300; ++variant) {
        std::string text = base;
        switch (variant % 3) {
        case 0: text[below(text.size())] = static_cast<char>(below(256)); break;
        // Truncation always shortens the text, to a length between 0 and one byte short of the
        // whole.
        case 1: text.resize(below(text.size())); break;
        default: text.insert(below(text.size()), 1, static_cast<char>(below(256))); break;
        }
        write_file(path("f.ew"), text);
        const term_cell set = var();
        ASSERT_EQ(call(b_load_ew_file_5, {atom(path("f.ew").c_str()), atom(path("f.kbj").c_str()), predicates(), set,
                                          make_int(0)}),
                  1);
        // Example 1 is used again at the end, so the cached path also runs on damaged input.
        for (int k : {1, 2, 3, 1}) use(int_value(deref(set)), k);
        // The set is deleted so every round loads into a fresh set.
        op(4, int_value(deref(set)), var());
    }
    // Instruction lists: an opcode or an operand changed, an element dropped or replaced.
    ASSERT_EQ(call(b_example_sets_3, {make_int(5), make_int(1), predicates()}), 1);
    for (int variant = 0; variant < 300; ++variant) {
        // The items are rebuilt every round because the damage writes into `parts`.
        std::vector<std::vector<term_cell>> items = {
            {atom("h"), atom("$$use"), make_int(0)},  {atom("i"), make_int(159)},
            {atom("i"), make_int(361)},               {atom("h"), structure("p", {var()}), make_int(0)},
            {atom("i"), make_int(101), make_int(1), make_int(1)},
            {atom("i"), make_int(85), make_int(1), make_int(7)},
            {atom("i"), make_int(159)},               {atom("i"), make_int(362), make_int(1)},
            {atom("i"), make_int(116), make_int(1)},  {atom("i"), make_int(133), make_int(1)},
            {atom("i"), make_int(361)},
        };
        std::vector<term_cell> elements;
        const size_t chosen = below(items.size());
        // This chooses the kind of damage: 0 drops the element, 1 sets a random opcode below 370,
        // 2 sets an operand in [-1000, 999] where there is one, and 3 puts the atom junk in its
        // place.
        const int how = variant % 4;
        for (size_t e = 0; e < items.size(); ++e) {
            std::vector<term_cell> &parts = items[e];
            if (e == chosen && how == 0) continue;                                  // dropped
            if (e == chosen && how == 1) parts[1] = make_int(static_cast<int>(below(370)));  // opcode
            if (e == chosen && how == 2 && parts.size() > 2)
                parts[2 + below(parts.size() - 2)] = make_int(static_cast<int>(below(2000)) - 1000);
            if (e == chosen && how == 3) {
                elements.push_back(atom("junk"));
                continue;
            }
            elements.push_back(compound(parts));
        }
        const term_cell code = list_of(elements);
        // The list is stored as example 1 to 5 in turn, then also passed to load_in_core/1.
        // Results are ignored.
        op(6, 1, cons(make_int(1 + variant % 5), code));
        call(b_load_in_core_1, {code});
    }
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    // After all the damage, a file set must still load and answer normally.
    write_five_examples();
    ASSERT_EQ(load("x.ew", "x.kbj", make_int(2)), 1);
    EXPECT_EQ(use(2, 3), "yes");
    EXPECT_EQ(p_answer(), 3);
}

// Each bad argument fails the load with its own message, before any file is opened.
TEST_F(ExampleSets, ArgumentsOfLoadEwFileAreChecked) {
    struct case_t {
        term_cell ew, kbj, set, budget;
        const char *message;
    };
    const term_cell ew = atom("a.ew"), kbj = atom("a.kbj");
    const case_t cases[] = {
        {ew, kbj, atom("s"), make_int(0), "third argument must be var or integer\n"},
        {make_int(1), kbj, var(), make_int(0), "invalid file-name for ew\n"},
        {ew, var(), var(), make_int(0), "invalid file-name for kbj\n"},
        {ew, kbj, var(), atom("yes"), "invalid boolean\n"},
    };
    for (const case_t &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(call(b_load_ew_file_5, {c.ew, c.kbj, predicates(), c.set, c.budget}), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
}

// Budgets map to byte limits as the tables show. 10 becomes 10 × 1024 = 10240 bytes, the tested 1,
// 9 and −4 become 50000000, and 0 and 100000000 become 2147483647.
TEST_F(ExampleSets, BudgetsBecomeByteLimits) {
    write_five_examples();
    const int budgets[] = {0, 1, 9, -4, 10, 100000000};
    const int64_t bytes[] = {2147483647, 50000000, 50000000, 50000000, 10240, 2147483647};
    for (int i = 0; i < 6; ++i) {
        ASSERT_EQ(load("x.ew", "x.kbj", make_int(i + 1), budgets[i]), 1);
        EXPECT_EQ(example_set_record(i + 1)->budget, bytes[i]) << budgets[i];
    }
}

// Many one-fact examples in one file.
void write_many(const std::string &ew, const std::string &kbj, int count) {
    std::string text, index = std::to_string(count) + "\n";
    for (int k = 1; k <= count; ++k) {
        index += std::to_string(text.size()) + "\n";
        text += section(example_body({k, k + 1000}, 1), 1);
    }
    write_file(ew, text);
    write_file(kbj, index);
}

// A budget of 10 gives a limit of 10240 bytes. Using 400 examples runs past it, so the cache is
// cleaned along the way. Operation 7 keeps the highest value reached, which does not drop after a
// cleaning.
TEST_F(ExampleSets, OverBudgetTheCacheIsCleanedAndThePeakKept) {
    write_many(path("m.ew"), path("m.kbj"), 400);
    ASSERT_EQ(load("m.ew", "m.kbj", var(), 10), 1);
    testing::internal::CaptureStderr();
    for (int k = 1; k <= 400; ++k) ASSERT_EQ(use(1, k), "yes") << k;
    const std::string messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("example_sets: cleaning example cache\n"), std::string::npos);
    // The peak is compared with the budget of 10, so it is counted in the same units.
    const int peak_k = op_value(7, 1);
    EXPECT_GE(peak_k, 10);
    // After cleaning, the cache stays under 11 × 1024 bytes, one kilobyte above the limit.
    EXPECT_LT(c_example_sets_size(), 11 * 1024);
    EXPECT_EQ(p_answer(), 400);
    EXPECT_EQ(use(1, 1), "yes");
    EXPECT_EQ(p_answer(), 1);
    // Loading example 1 again leaves the recorded peak unchanged.
    EXPECT_EQ(op_value(7, 1), peak_k);
}

// Sets that share their predicates: a failed load of one set's example keeps the example installed
// before, whichever set it came from; its own set's current example stays as well while cached.
TEST_F(ExampleSets, AFailedLoadKeepsTheExampleOfAnotherSet) {
    // Example 2 of set 1 is cut to 40 characters, so its load fails. Set 2's only example gives
    // p(9).
    const std::string first = section(example_body({1}, 1), 1);
    const std::string truncated = section(example_body({2}, 1).substr(0, 40), 1);
    write_file(path("d.ew"), first + truncated);
    write_file(path("d.kbj"), "2\n0\n" + std::to_string(first.size()) + "\n");
    write_file(path("g.ew"), section(example_body({9}, 1), 1));
    write_file(path("g.kbj"), "1\n0\n");
    ASSERT_EQ(load("d.ew", "d.kbj", make_int(1)), 1);
    // Both sets are built over the same predicate list, so they install into the same p/1.
    ASSERT_EQ(call(b_load_ew_file_5, {atom(path("g.ew").c_str()), atom(path("g.kbj").c_str()), predicates(),
                                      make_int(2), make_int(0)}), 1);
    ASSERT_EQ(use(1, 1), "yes");
    ASSERT_EQ(use(2, 1), "yes");
    ASSERT_EQ(p_answer(), 9);
    testing::internal::CaptureStderr();
    EXPECT_EQ(use(1, 2), "fail");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Loading example failed\n");
    EXPECT_EQ(p_answer(), 9);
    // Both sets keep 1 as their current example after the failure.
    EXPECT_EQ(op_value(1, 1), 1);
    EXPECT_EQ(op_value(1, 2), 1);
    // The same for an example given as instruction terms that are refused.
    const term_cell jump_nowhere = list_of({compound({atom("h"), structure("p", {var()}), make_int(0)}),
                                            compound({atom("i"), make_int(133), make_int(7)}),
                                            compound({atom("i"), make_int(361)})});
    // A jump to label 7, which is never defined, makes the instruction terms refused without a
    // change.
    EXPECT_EQ(quietly(b_example_sets_3, {make_int(6), make_int(1), cons(make_int(1), jump_nowhere)}), 0);
    EXPECT_EQ(p_answer(), 9);
    // Set 1's example is still cached: installed again without a load.
    EXPECT_EQ(op(3, 1, var()), 1);
    EXPECT_EQ(use(1, 1), "yes");
    EXPECT_EQ(p_answer(), 1);
}

// A load that cleaned its set's cache first and then failed: the other set's example stays, the
// cleaned set has none installed, and its examples load again afterwards.
TEST_F(ExampleSets, AFailedLoadAfterACleaningKeepsTheExampleOfAnotherSet) {
    // There are 400 good examples plus a 401st cut to 40 characters. Its offset is written before
    // that truncated section is appended.
    std::string text, index = "401\n";
    for (int k = 1; k <= 400; ++k) {
        index += std::to_string(text.size()) + "\n";
        text += section(example_body({k, k + 1000}, 1), 1);
    }
    index += std::to_string(text.size()) + "\n";
    write_file(path("m.ew"), text + section(example_body({7}, 1).substr(0, 40), 1));
    write_file(path("m.kbj"), index);
    write_file(path("g.ew"), section(example_body({9}, 1), 1));
    write_file(path("g.kbj"), "1\n0\n");
    ASSERT_EQ(load("m.ew", "m.kbj", make_int(1), 10), 1);
    testing::internal::CaptureStderr();
    // The loop stops once the cache passes 10240 bytes, so the next read from a file has to clean
    // first.
    for (int k = 1; c_example_sets_size() <= 10 * 1024; ++k) ASSERT_EQ(use(1, k), "yes") << k;
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(call(b_load_ew_file_5, {atom(path("g.ew").c_str()), atom(path("g.kbj").c_str()), predicates(),
                                      make_int(2), make_int(0)}), 1);
    ASSERT_EQ(use(2, 1), "yes");
    testing::internal::CaptureStderr();
    // The cleaning runs and then the load fails. Set 2's p(9) stays installed, and set 1 has no
    // current example.
    EXPECT_EQ(use(1, 401), "fail");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "example_sets: cleaning example cache\nLoading example failed\n");
    EXPECT_EQ(p_answer(), 9);
    EXPECT_EQ(op_value(1, 1), 0);
    EXPECT_EQ(use(1, 3), "yes");
    EXPECT_EQ(p_answer(), 3);
}

// Sets 1 and 2 over the same predicates, each with two examples: p(11) and p(12), p(21) and
// p(22). Every order of three steps, each a use of one of the four examples, a clearing or a
// deletion of a set, is checked against a model: p/1 answers the example that the last use
// asked for, unless that set was cleared or deleted since (then nothing); a use answers yes
// (its '$$use' is to run) unless that very example is installed already; each set's current
// example is the one it last used.
TEST_F(ExampleSets, SetsSharingPredicatesAnswerTheLastUseInEveryOrder) {
    // Each set's file holds two one-fact examples, 10×set+1 and 10×set+2. The index puts the
    // second at the length of the first.
    for (int set : {1, 2}) {
        const std::string first = section(example_body({10 * set + 1}, 1), 1);
        write_file(path("s" + std::to_string(set) + ".ew"), first + section(example_body({10 * set + 2}, 1), 1));
        write_file(path("s" + std::to_string(set) + ".kbj"), "2\n0\n" + std::to_string(first.size()) + "\n");
    }
    struct step {
        char kind;  // 'u' use, 'c' clear, 'd' delete
        int set, example;
    };
    const std::vector<step> steps = {{'u', 1, 1}, {'u', 1, 2}, {'u', 2, 1}, {'u', 2, 2},
                                     {'c', 1, 0}, {'c', 2, 0}, {'d', 1, 0}, {'d', 2, 0}};
    auto answer = [&]() {
        testing::internal::CaptureStderr();  // an undefined p/1 is reported
        const int value = p_answer();
        testing::internal::GetCapturedStderr();
        return value;
    };
    // 8 × 8 × 8 = 512 orders, each started from a fresh reset and fresh loads, because deletions
    // would otherwise carry over.
    for (const step &a : steps)
        for (const step &b : steps)
            for (const step &c : steps) {
                reset_example_sets(m);
                for (int set : {1, 2}) {
                    const std::string base = "s" + std::to_string(set);
                    ASSERT_EQ(load((base + ".ew").c_str(), (base + ".kbj").c_str(), make_int(set)), 1);
                }
                // `installed` is the value p/1 should answer, -1 for none, and `installer` is the
                // set that put it there.
                int installed = -1, installer = 0;
                int current[3] = {0, 0, 0};
                // Index 0 is unused, so it starts dead. Sets 1 and 2 start alive.
                bool alive[3] = {false, true, true};
                std::string order;
                for (const step &s : {a, b, c}) {
                    order += std::string(1, s.kind) + std::to_string(s.set) + std::to_string(s.example) + " ";
                    // A deleted set fails a use, and operation 3 on it returns 0.
                    if (!alive[s.set]) {
                        testing::internal::CaptureStderr();
                        EXPECT_EQ(s.kind == 'u' ? use(s.set, s.example) : std::to_string(op(3, s.set, var())),
                                  s.kind == 'u' ? "fail" : "0") << order;
                        testing::internal::GetCapturedStderr();
                    } else if (s.kind == 'u') {
                        const int value = 10 * s.set + s.example;
                        // "no" comes only when this example is its set's current one and that same
                        // set installed last. After the other set installs, the same example
                        // answers "yes" again.
                        const bool already = current[s.set] == s.example && installer == s.set;
                        EXPECT_EQ(use(s.set, s.example), already ? "no" : "yes") << order;
                        installed = value;
                        installer = s.set;
                        current[s.set] = s.example;
                    } else {
                        // Clearing keeps the set alive and deleting ends it. Both reset its
                        // current example, and p/1 loses its code only if this set installed it.
                        EXPECT_EQ(quietly(b_example_sets_3, {make_int(s.kind == 'c' ? 3 : 4), make_int(s.set), var()}), 1);
                        alive[s.set] = s.kind == 'c';
                        current[s.set] = 0;
                        if (installer == s.set) installed = -1, installer = 0;
                    }
                    // The real p/1 answer must match the model after every step.
                    EXPECT_EQ(answer(), installed) << order;
                    for (int set : {1, 2}) {
                        if (alive[set]) {
                            EXPECT_EQ(op_value(1, set), current[set]) << order << "set " << set;
                        }
                    }
                }
            }
}

// The collector moves a set's code and puts its current example back, but only where the set's
// code was installed: what another set installed since stays.
TEST_F(ExampleSets, CollectionKeepsTheCodeAnotherSetInstalled) {
    // Set 1 has 40 examples and set 2 gives p(9). Dropping 2..30 leaves gaps in set 1's code, and
    // set 2 installs last.
    write_many(path("m.ew"), path("m.kbj"), 40);
    write_file(path("g.ew"), section(example_body({9}, 1), 1));
    write_file(path("g.kbj"), "1\n0\n");
    ASSERT_EQ(load("m.ew", "m.kbj", make_int(1)), 1);
    ASSERT_EQ(call(b_load_ew_file_5, {atom(path("g.ew").c_str()), atom(path("g.kbj").c_str()), predicates(),
                                      make_int(2), make_int(0)}), 1);
    for (int k = 2; k <= 40; ++k) ASSERT_EQ(use(1, k), "yes");
    // Every one of these examples is cached, so each drop returns 1.
    for (int k = 2; k <= 30; ++k) ASSERT_EQ(op(2, 1, make_int(k)), 1);
    ASSERT_EQ(use(1, 1), "yes");
    ASSERT_EQ(use(2, 1), "yes");
    testing::internal::CaptureStderr();
    // The collector returns 0 and prints a line starting with "Example set amount gc = ".
    EXPECT_EQ(c_example_sets_gc(m), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("Example set amount gc = ", 0), 0u);
    EXPECT_EQ(p_answer(), 9);
    // Set 1 still records example 1 as current after the move.
    EXPECT_EQ(op_value(1, 1), 1);
    EXPECT_EQ(use(1, 1), "yes");  // set 2's code is installed: set 1's example comes back
    EXPECT_EQ(p_answer(), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(c_example_sets_gc(m), 0);  // nothing dropped since: set 1's zone stays as it is
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(p_answer(), 1);
}

// Example 1's p/1 has two clauses. The first answer leaves a choicepoint, which must still reach
// the second clause after 399 more loads have cleaned the cache.
TEST_F(ExampleSets, CleaningKeepsCodeThatAChoicepointStillReaches) {
    write_many(path("m.ew"), path("m.kbj"), 400);
    ASSERT_EQ(load("m.ew", "m.kbj", var(), 10), 1);
    ASSERT_EQ(use(1, 1), "yes");
    const term_cell x = var();
    ASSERT_EQ(run("p", {x}), 0);
    EXPECT_EQ(deref(x), make_int(1));
    testing::internal::CaptureStderr();
    // Using examples 2 to 400 overflows the 10240-byte budget and triggers cleaning.
    for (int k = 2; k <= 400; ++k) ASSERT_EQ(use(1, k), "yes") << k;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cleaning"), std::string::npos);
    ASSERT_EQ(redo(), 0);  // the second clause of example 1's p/1, still in place
    EXPECT_EQ(deref(x), make_int(1001));
}

// A choicepoint into example 2's p/1 must survive the deletion of its set.
TEST_F(ExampleSets, DeletionKeepsCodeThatAChoicepointStillReaches) {
    write_many(path("m.ew"), path("m.kbj"), 3);
    ASSERT_EQ(load("m.ew", "m.kbj", var()), 1);
    ASSERT_EQ(use(1, 2), "yes");
    const term_cell x = var();
    ASSERT_EQ(run("p", {x}), 0);
    EXPECT_EQ(deref(x), make_int(2));
    // After the deletion p/1 has no entry, yet the choicepoint's code must stay readable.
    EXPECT_EQ(quietly(b_example_sets_3, {make_int(4), make_int(1), var()}), 1);
    EXPECT_EQ(entries[user_functor("p", 1)], 0u);
    // Memory taken now must not be the code that the choicepoint runs next.
    std::vector<void *> blocks;
    // Sixty-four zeroed 32 KiB blocks would overwrite any code freed by the deletion.
    for (int i = 0; i < 64; ++i) {
        blocks.push_back(arena_alloc(32768));
        std::memset(blocks.back(), 0, 32768);
    }
    // The retry reaches the second clause, p(1002).
    ASSERT_EQ(redo(), 0);
    EXPECT_EQ(deref(x), make_int(1002));
    for (void *block : blocks) arena_free(block);
}

// With gaps made by dropping 2..30, example 1 is loaded above them. The collector moves p/1's
// entry down, and a choicepoint taken before the collection still retries correctly.
TEST_F(ExampleSets, CollectionKeepsSnapshotsAndChoicepointsRight) {
    write_many(path("m.ew"), path("m.kbj"), 40);
    ASSERT_EQ(load("m.ew", "m.kbj", var()), 1);
    for (int k = 2; k <= 40; ++k) ASSERT_EQ(use(1, k), "yes");
    // These drops leave the gaps the collector closes.
    for (int k = 2; k <= 30; ++k) ASSERT_EQ(op(2, 1, make_int(k)), 1);
    ASSERT_EQ(use(1, 1), "yes");  // loaded behind the dropped code
    // p/1's entry address is saved, to check that the collector moves it lower.
    const uint32_t before = entries[user_functor("p", 1)];
    const term_cell x = var();
    ASSERT_EQ(run("p", {x}), 0);
    EXPECT_EQ(deref(x), make_int(1));
    testing::internal::CaptureStderr();
    // The collector returns 0 and prints a line starting with "Example set amount gc = ".
    EXPECT_EQ(c_example_sets_gc(m), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("Example set amount gc = ", 0), 0u);
    EXPECT_LT(entries[user_functor("p", 1)], before);  // moved down
    EXPECT_EQ(op_value(1, 1), 1);
    ASSERT_EQ(redo(), 0);
    EXPECT_EQ(deref(x), make_int(1001));
    // Examples that stayed cached through the collection still install and answer.
    for (int k : {35, 31, 40, 1}) {
        ASSERT_EQ(use(1, k), "yes");
        EXPECT_EQ(p_answer(), k);
    }
    ASSERT_EQ(use(1, 2), "yes");  // dropped before: read again
    EXPECT_EQ(p_answer(), 2);
}

// Operation 6 takes [N|Code] and stores Code as example N of the set. The code is a list of
// h(Head, 0) and i(Opcode, Operands...) terms. Malformed lists are refused with one message and
// change nothing.
TEST_F(ExampleSets, ExamplesGivenAsInstructionTerms) {
    const term_cell set = var();
    // The set is built directly over the standard predicates, with no files behind it.
    ASSERT_EQ(call(b_example_sets_3, {make_int(5), set, predicates()}), 1);
    auto code = [&](int k) {
        return list({structure("h", {atom("$$use"), make_int(0)}), structure("i", {make_int(159)}),
                     structure("i", {make_int(361)}), structure("h", {structure("p", {var()}), make_int(0)}),
                     structure("i", {make_int(85), make_int(1), make_int(k)}), structure("i", {make_int(159)}),
                     structure("i", {make_int(361)})});
    };
    // Storing example 3 also installs it, so it becomes the highest and the current example.
    ASSERT_EQ(op(6, 1, cons(make_int(3), code(30))), 1);
    EXPECT_EQ(op_value(0, 1), 3);
    EXPECT_EQ(op_value(1, 1), 3);
    EXPECT_EQ(p_answer(), 30);
    // Storing example 1 installs it in turn, replacing p(30).
    ASSERT_EQ(op(6, 1, cons(make_int(1), code(10))), 1);
    EXPECT_EQ(p_answer(), 10);
    EXPECT_EQ(use(1, 3), "yes");
    EXPECT_EQ(p_answer(), 30);
    ASSERT_EQ(op(6, 1, cons(make_int(3), code(33))), 1);  // replaces the cached one
    EXPECT_EQ(p_answer(), 33);
    testing::internal::CaptureStderr();
    EXPECT_EQ(use(1, 2), "fail");  // never given
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "example_sets: example 2 not in memory for set 1\n");
    EXPECT_GT(op_value(7, 1), -1);

    // Every malformed list is reported with this same message.
    const char *bad = "example_sets: loading code incore failed - invalid format\n";
    struct case_t {
        term_cell arg;
        const char *message;
    };
    // The malformed lists are a bare atom for an element, a head for q/1 outside the set, a
    // missing end_clauses, an improper tail, and a non-list. Example 0 is out of range.
    const case_t cases[] = {
        {cons(make_int(2), list({atom("h")})), bad},
        {cons(make_int(2), list({structure("h", {structure("q", {var()}), make_int(0)}),
                                  structure("i", {make_int(361)})})),
         bad},
        {cons(make_int(2), list({structure("h", {atom("$$use"), make_int(0)}), structure("i", {make_int(159)})})),
         bad},
        {cons(make_int(2), cons(structure("h", {atom("$$use"), make_int(0)}), atom("x"))), bad},
        {atom("x"), bad},
        {cons(make_int(0), code(1)), "example_sets: example identifier out of range, 0\n"},
    };
    // Each refused call returns 0 and prints exactly its message.
    for (const case_t &c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(op(6, 1, c.arg), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
    // No refused call touched p/1, which still answers 33 from the last stored example.
    EXPECT_EQ(p_answer(), 33);  // nothing changed
}

// Example 40 given as terms goes past the index's 5 examples, and operation 0 then reports 40.
// Once dropped, it cannot be read back from the file.
TEST_F(ExampleSets, InstructionTermsGrowAFileSetsCache) {
    write_five_examples();
    ASSERT_EQ(load("x.ew", "x.kbj", var()), 1);
    const term_cell code = list({structure("h", {structure("p", {var()}), make_int(0)}),
                                 structure("i", {make_int(85), make_int(1), make_int(77)}),
                                 structure("i", {make_int(159)}), structure("i", {make_int(361)})});
    // This list defines p only, with no '$$use' head.
    ASSERT_EQ(op(6, 1, cons(make_int(40), code)), 1);
    EXPECT_EQ(op_value(0, 1), 40);
    EXPECT_EQ(p_answer(), 77);
    EXPECT_EQ(use(1, 5), "yes");
    EXPECT_EQ(use(1, 40), "no");  // p only: no '$$use'
    EXPECT_EQ(p_answer(), 77);
    // Dropping example 40 succeeds because it is cached, but the file index has no entry for it.
    EXPECT_EQ(op(2, 1, make_int(40)), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(use(1, 40), "fail");  // beyond the index: not read from the file
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "example_sets: example 40 not in memory for set 1\n");
}

// Operation 8 prints to stdout: example 2 has nothing cached, and example 1 lists its two entries,
// '$$use'/0 then p/1.
TEST_F(ExampleSets, ShowsTheCachedEntriesOfAnExample) {
    write_five_examples();
    ASSERT_EQ(load("x.ew", "x.kbj", var()), 1);
    ASSERT_EQ(use(1, 1), "yes");
    testing::internal::CaptureStdout();
    // Example 2 was never used, so it shows as having no entries in memory.
    EXPECT_EQ(op(8, 1, make_int(2)), 1);
    EXPECT_EQ(op(8, 1, make_int(1)), 1);
    const std::string shown = testing::internal::GetCapturedStdout();
    // The report for example 2 comes first. It is followed by example 1's first entry, whose line
    // starts with an asterisk.
    EXPECT_EQ(shown.rfind("Example: 2, no entries in memory\n*  Example 1/1 [", 0), 0u) << shown;
    EXPECT_NE(shown.find("]: $$use/0 at "), std::string::npos);
    EXPECT_NE(shown.find("\n   Example 1/2 ["), std::string::npos);
    EXPECT_NE(shown.find("]: p/1 at "), std::string::npos);
}

}  // namespace
