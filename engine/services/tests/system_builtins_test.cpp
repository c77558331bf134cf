/*
 * Calls the system builtins directly on a BuiltinMachine, loads their arguments with args_from or
 * args, and checks each return value along with the bindings it makes. The builtins covered report
 * memory statistics and time, expand file names and environment variables, run shell commands,
 * keep a counter, list predicates, and walk choicepoints and frames. Several tests therefore build
 * choicepoints, frames and code blocks by hand. SetUp resets the shared system-builtins state
 * before each test, and tests that set global entries clear them before returning.
 */
#include <cstdlib>
#include <fstream>

#include "builtin_machine.h"
#include "services/stream_slots.h"
#include "services/system_builtins.h"
#include "services/services_state.h"

namespace {

class SystemBuiltins : public BuiltinMachine {
public:
    void SetUp() override {
        BuiltinMachine::SetUp();
        // Resets the state the system builtins share across calls, so each test starts from the
        // same values.
        reset_system_builtins_state();
    }
    std::vector<term_cell> vars(int n) {
        std::vector<term_cell> v;
        for (int i = 0; i < n; ++i) v.push_back(var());
        return v;
    }
    // Each argument goes into register A[k+1], and operand byte 4 + k of the current instruction
    // names that register, which is where the builtin finds its k-th argument.
    void args_from(const std::vector<term_cell> &terms) {
        auto *operands = reinterpret_cast<uint8_t *>(instruction);
        for (size_t k = 0; k < terms.size(); ++k) {
            m->A[k + 1] = terms[k];
            operands[4 + k] = static_cast<uint8_t>(k + 1);
        }
    }
    static int32_t value(term_cell t) { return int_value(deref(t)); }
};

TEST_F(SystemBuiltins, StatisticsGiveTheAreasAndCountTheirOwnTrailEntries) {
    std::vector<term_cell> first = vars(26), second = vars(26);
    push_choicepoint(m, 0, 0);  // the variables are older than HB: their bindings are trailed
    m->heap_collections = 3;
    m->bytes_freed = 1234;
    m->bytes_freed_high = 2;
    args_from(first);
    // The 26 outputs are bound in turn and each binding is trailed, so output 7 counts the seven
    // bindings made before it.
    ASSERT_EQ(b_statistics_26(m), 1);
    EXPECT_EQ(value(first[0]), m->heap_end - m->heap_start);
    EXPECT_EQ(value(first[3]), m->local_end - m->local_start);
    EXPECT_EQ(value(first[6]), m->trail_end - m->trail_start);
    EXPECT_EQ(value(first[7]), 7);  // the seven bindings before it
    // One choicepoint is on the stack, so the choicepoint area in use is one header.
    EXPECT_EQ(value(first[10]), CHP_HEADER_WORDS);
    EXPECT_EQ(value(first[14]), 3);
    // bytes_freed and bytes_freed_high come back together as +(Low, High).
    EXPECT_EQ(show(first[16]), "+(1234,2)");
    EXPECT_GE(value(first[2]), value(first[1]));
    args_from(second);
    ASSERT_EQ(b_statistics_26(m), 1);
    // The 26 bindings from the first call are still on the trail, so the count is 26 + 7.
    EXPECT_EQ(value(second[7]), 26 + 7);
    // A bound argument is compared, not overwritten.
    std::vector<term_cell> third = vars(26);
    // A bound first output that differs from the heap size makes the call fail.
    third[0] = integer(1);
    args_from(third);
    EXPECT_EQ(b_statistics_26(m), 0);
}

TEST_F(SystemBuiltins, InternalStatisticByOperation) {
    auto call = [&](term_cell op, std::vector<term_cell> out) {
        args_from({op, out[0], out[1], out[2]});
        return b_internal_statistic_4(m);
    };
    std::vector<term_cell> a = vars(3), b = vars(3);
    // Op 1 gives a running value and its change since the previous op 1 call, and leaves the third
    // output unbound.
    ASSERT_EQ(call(integer(1), a), 1);
    ASSERT_EQ(call(integer(1), b), 1);
    EXPECT_EQ(value(b[1]), value(b[0]) - value(a[0]));
    EXPECT_TRUE(is_unbound(deref(b[2])));
    std::vector<term_cell> h = vars(3);
    // Op 3 gives the heap's size and the part of it in use.
    ASSERT_EQ(call(integer(3), h), 1);
    EXPECT_EQ(value(h[0]), m->heap_end - m->heap_start);
    EXPECT_EQ(value(h[1]), m->H - m->heap_start);
    std::vector<term_cell> unknown = vars(3);
    // An unknown op succeeds and binds nothing.
    ASSERT_EQ(call(integer(42), unknown), 1);
    EXPECT_TRUE(is_unbound(deref(unknown[0])));
    EXPECT_EQ(call(atom("x"), vars(3)), 0);
    // A bound output that does not match makes the call fail.
    EXPECT_EQ(call(integer(3), {integer(1), var(), var()}), 0);
}

TEST_F(SystemBuiltins, DateTimeAndFileTimes) {
    std::vector<term_cell> t = vars(6);
    args_from(t);
    ASSERT_EQ(b_dollar_system_datime_6(m), 1);
    EXPECT_GE(value(t[0]), 2020);
    EXPECT_TRUE(value(t[1]) >= 1 && value(t[1]) <= 12);
    // A bound sixth argument is compared with the current value rather than overwritten.
    t[5] = integer(0);
    args_from(t);
    EXPECT_EQ(b_dollar_system_datime_6(m), 0);

    const std::string path = testing::TempDir() + "mtime_probe";
    std::ofstream(path) << "x";
    const term_cell when = var();
    args({atom(path.c_str()), when});
    ASSERT_EQ(b_timelastmodified_2(m), 1);
    // The modification time is a float of seconds, well past 1e9 for a file just written.
    EXPECT_GT(float_at(cell_ptr(deref(when))), 1e9);
    args({atom(path.c_str()), when});
    EXPECT_EQ(b_timelastmodified_2(m), 1);  // compared with the bound float
    std::remove(path.c_str());
    testing::internal::CaptureStderr();
    // A missing file and a non-atom name each fail with their own message on standard error.
    args({atom("no/such/file"), var()});
    EXPECT_EQ(b_timelastmodified_2(m), 0);
    args({integer(1), var()});
    EXPECT_EQ(b_timelastmodified_2(m), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error while finding time for file\nillegal first argument for timelastmodified/2\n");
}

TEST_F(SystemBuiltins, EnvironmentFileNamesAndShell) {
    setenv("PLURN_TEST_HOME", "/h", 1);
    const term_cell expanded = var();
    // $NAME in a file name is replaced by the variable's value.
    args({atom("$PLURN_TEST_HOME/x"), expanded});
    ASSERT_EQ(b_make_absolute_file_name_2(m), 1);
    EXPECT_EQ(show(expanded), "/h/x");
    args({integer(1), var()});
    EXPECT_EQ(b_make_absolute_file_name_2(m), 0);

    const term_cell value_of = var();
    args({atom("PLURN_TEST_HOME"), value_of});
    ASSERT_EQ(b_getenv_2(m), 1);
    EXPECT_EQ(show(value_of), "/h");
    // A bound second argument is compared with the value.
    args({atom("PLURN_TEST_HOME"), atom("/h")});
    EXPECT_EQ(b_getenv_2(m), 1);
    args({atom("PLURN_TEST_UNSET_VARIABLE"), var()});
    EXPECT_EQ(b_getenv_2(m), 0);
    testing::internal::CaptureStdout();
    args({integer(1), var()});
    EXPECT_EQ(b_getenv_2(m), 0);
    // This message has no trailing newline.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Invalid first argument for getenv/2");

    const term_cell status = var();
    // The command's exit status is returned, so exit 3 gives 3.
    args({atom("exit 3"), status});
    ASSERT_EQ(b_shell_2(m), 1);
    EXPECT_EQ(value(status), 3);
    args({atom("true"), integer(0)});
    EXPECT_EQ(b_shell_2(m), 1);
    testing::internal::CaptureStdout();
    args({s("f", {atom("x")}), var()});
    EXPECT_EQ(b_shell_2(m), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "The argument of shell should be an atom\n");
}

TEST_F(SystemBuiltins, CounterAndCommandLineLists) {
    args({integer(10)});
    // Mode 0 sets the counter to 10, and each mode 1 call returns the counter and then moves it on
    // by one.
    ASSERT_EQ(b_gennum_1(m, 0), 1);
    const term_cell a = var(), b = var();
    args({a});
    ASSERT_EQ(b_gennum_1(m, 1), 1);
    args({b});
    ASSERT_EQ(b_gennum_1(m, 1), 1);
    EXPECT_EQ(value(a), 10);
    EXPECT_EQ(value(b), 11);
    // Mode 0 fails on an atom, and mode 1 fails on 1, which does not match the counter's next
    // value, 12.
    args({atom("x")});
    EXPECT_EQ(b_gennum_1(m, 0), 0);
    args({integer(1)});
    EXPECT_EQ(b_gennum_1(m, 1), 0);

    // The first list comes back through $argv/1 and the second through filev/1.
    set_command_line_lists({"u1", "u2"}, {});
    const term_cell users = var(), files = var();
    args({users});
    ASSERT_EQ(b_dollar_argv_1(m), 1);
    args({files});
    ASSERT_EQ(b_filev_1(m), 1);
    EXPECT_EQ(show(users), "[u1,u2]");
    EXPECT_EQ(show(files), "[]");
}

TEST_F(SystemBuiltins, CurrentPredicateModuleListsDefinedPredicates) {
    const int32_t other = module_index(atom_lookup(0, "lib"));
    const int32_t f2 = func_lookup(0, 2, "cpm_pair"), f1 = func_lookup(0, 1, "cpm_one");
    const int32_t g2 = func_lookup(other, 2, "cpm_other");
    func_lookup(0, 2, "cpm_undefined");
    // A nonzero entry marks a predicate as defined; cpm_undefined keeps entry 0 and so is not
    // listed.
    for (int32_t f : {f2, f1, g2}) entries[f] = 0x1000;
    const term_cell list = var();
    // Arity 2 with everything else unbound lists each defined arity-2 predicate as flat Name,
    // Arity, Module triples, with cpm_other of lib before cpm_pair of user.
    args({var(), integer(2), var(), list});
    ASSERT_EQ(b_dollar_current_predicate_module_4(m), 1);
    const std::string text = show(list);
    EXPECT_NE(text.find("cpm_other,2,lib,cpm_pair,2,user"), std::string::npos) << text;
    EXPECT_EQ(text.find("cpm_one"), std::string::npos);
    EXPECT_EQ(text.find("cpm_undefined"), std::string::npos);
    const term_cell only = var();
    args({atom("cpm_one"), var(), atom("user"), only});
    ASSERT_EQ(b_dollar_current_predicate_module_4(m), 1);
    EXPECT_EQ(show(only), "[cpm_one,1,user]");
    // The entries are cleared so that later tests see these predicates as undefined.
    for (int32_t f : {f2, f1, g2}) entries[f] = 0;
    testing::internal::CaptureStderr();
    args({integer(1), var(), var(), var()});
    EXPECT_EQ(b_dollar_current_predicate_module_4(m), 0);
    // A bound fourth argument fails too; both messages name current_key_module/3.
    args({var(), var(), var(), nil_atom});
    EXPECT_EQ(b_dollar_current_predicate_module_4(m), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "wrong first argument for current_key_module/3\nwrong fourth argument for current_key_module/3\n");
}

TEST_F(SystemBuiltins, InfoCpNamesTheOwnersAndToleratesAnyBarrier) {
    auto *code = static_cast<uint32_t *>(arena_calloc(64));
    const int32_t f = func_lookup(0, 2, "left_choice");
    entries[f] = addr_to_word(code);
    uint32_t *bottom = m->B;
    // Both choicepoints resume inside left_choice's code, at code + 2 and code + 4, so each is
    // named left_choice/2.
    push_choicepoint(m, 1, addr_to_word(code + 2));
    push_choicepoint(m, 0, addr_to_word(code + 4));
    testing::internal::CaptureStderr();
    // Given the bottom saved before the pushes, both choicepoints are listed.
    b_info_cp_1(m, bottom);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "/* choice points are left by */\nleft_choice/2.\nleft_choice/2.\n");
    testing::internal::CaptureStderr();
    b_info_cp_1(m, m->choicepoint_start - 1000);  // below the stack: taken as its start
    b_info_cp_1(m, m->choicepoint_end + 1000);    // above B: nothing to print
    b_info_cp_1(m, m->B);                         // B itself: nothing above it
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "/* choice points are left by */\nleft_choice/2.\nleft_choice/2.\n");
    entries[f] = 0;
    arena_free(code);
}

TEST_F(SystemBuiltins, UnwindStackCutsTheChoicepointsOfTheScope) {
    auto *code = static_cast<uint32_t *>(arena_calloc(64));
    // The test treats code + 5 as the marker address once this call has run on code.
    b_dollar_dollar_set_scope_marker_0(m, code);
    uint32_t *marker = code + 5;
    // Frames: outer (the scope frame), then the frame whose continuation is the marker.
    uint32_t *outer = m->local_end - 4;
    set_frame_ptr(outer, ENV_PREVIOUS_E, m->local_end);
    set_frame_ptr(outer, ENV_CP, code);
    uint32_t *inner = outer - 4;
    set_frame_ptr(inner, ENV_PREVIOUS_E, outer);
    set_frame_ptr(inner, ENV_CP, marker);
    m->local_top = inner;
    m->E = m->local_end;  // a choicepoint made before the scope was entered
    push_choicepoint(m, 0, 1);
    uint32_t *before_scope = m->B;
    m->E = outer;
    push_choicepoint(m, 0, 2);
    m->E = inner;
    push_choicepoint(m, 0, 3);
    m->CP = code;
    // The unwind finds the frame whose continuation is the marker and cuts back to the choicepoint
    // made before the scope, dropping the two made inside it.
    EXPECT_EQ(b_dollar_dollar_unwind_stack_0(m), 0);
    EXPECT_EQ(m->B, before_scope);
    // Without a frame holding the marker nothing changes.
    set_frame_ptr(inner, ENV_CP, code);
    push_choicepoint(m, 0, 4);
    uint32_t *b = m->B;
    EXPECT_EQ(b_dollar_dollar_unwind_stack_0(m), 0);
    EXPECT_EQ(m->B, b);
    arena_free(code);
}

}  // namespace

namespace {

TEST_F(SystemBuiltins, SetPromptTakesAnAtom) {
    // The prompt is saved so that it can be restored at the end for later tests.
    const std::string before = services_state.prompt_text;
    args({atom("ready> ")});
    ASSERT_EQ(b_set_prompt_1(m), 1);
    EXPECT_EQ(services_state.prompt_text, "ready> ");
    // A non-atom argument fails.
    args({integer(1)});
    EXPECT_EQ(b_set_prompt_1(m), 0);
    set_prompt(before.c_str());
}

}  // namespace
