// Binding native functions as foreign predicates through $c_interface/4, called from compiled
// code, and unloading the libraries at the end.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>

#include "code/library_search.h"
#include "emulator/tests/engine_harness.h"
#include "startup/foreign_binding.h"

namespace {

namespace fs = std::filesystem;

// The fixture resets the foreign-library state, then loads fixtures/foreign_calls.w, found beside
// this source through __FILE__. That file defines the load_path, bind, ask, load_home and
// interface goals the tests run.
class foreign_binding : public engine_test {
protected:
    // The standard error of the last call is kept here, so a test can check messages after running
    // several goals.
    std::string said;

    void SetUp() override
    {
        engine_test::SetUp();
        reset_foreign_libraries();
        std::string source = __FILE__;
        std::string path = source.substr(0, source.rfind('/')) + "/fixtures/foreign_calls.w";
        ASSERT_EQ(load_code_file(path.c_str(), m, atom_lookup(0, path.c_str())), LOAD_DONE);
    }

    // Runs name(args...) and keeps what it wrote on standard error.
    int call(const char *name, std::initializer_list<term_cell> args)
    {
        // Capture wraps exactly one run, so each call's messages are kept apart from the next
        // call's.
        testing::internal::CaptureStderr();
        int result = run(name, args);
        said = testing::internal::GetCapturedStderr();
        return result;
    }
    // spec builds Name/Arity. handle builds [Hi|Lo], the list-cell shape that load_path gives
    // back.
    term_cell spec(const char *name, int arity) { return structure("/", {atom(name), make_int(arity)}); }
    term_cell handle(int hi, int lo) { return cons(make_int(hi), make_int(lo)); }
};

// The first load after the reset gives the handle [0|0]. Binding answer/1 to probe_first makes
// ask/1 give 1. Binding it again to probe_second replaces the entry, so ask gives 2 and ask(1) no
// longer holds.
TEST_F(foreign_binding, a_bound_function_runs_and_binding_again_replaces_it)
{
    term_cell h = var();
    ASSERT_EQ(call("load_path", {atom(FOREIGN_PROBE_PATH), h}), 0) << said;
    term_cell pair = deref(h);
    ASSERT_TRUE(is_list(pair));
    EXPECT_EQ(list_pair(pair)[0], make_int(0));
    EXPECT_EQ(list_pair(pair)[1], make_int(0));

    ASSERT_EQ(call("bind", {spec("answer", 1), atom("probe_first"), h}), 0) << said;
    term_cell x = var();
    ASSERT_EQ(call("ask", {x}), 0);
    EXPECT_EQ(deref(x), make_int(1));

    ASSERT_EQ(call("bind", {spec("answer", 1), atom("probe_second"), h}), 0) << said;
    term_cell y = var();
    ASSERT_EQ(call("ask", {y}), 0);
    EXPECT_EQ(deref(y), make_int(2));
    EXPECT_EQ(call("ask", {make_int(1)}), 2);
}

// A spec or handle built by a program often holds variables bound to its parts (member(N/A, L)).
TEST_F(foreign_binding, parts_given_through_bound_variables_are_read)
{
    term_cell h = var();
    ASSERT_EQ(call("load_path", {atom(FOREIGN_PROBE_PATH), h}), 0) << said;
    // bound_to writes the value straight into a fresh variable's cell. The binding code must
    // therefore dereference each part to reach its value.
    auto bound_to = [this](term_cell value) {
        term_cell v = var();
        *cell_ptr(v) = value;
        return v;
    };
    const term_cell *pair = list_pair(deref(h));
    // Every part of both the handle and the spec sits behind a variable, as in a term built by
    // member(N/A, L).
    term_cell indirect_handle = cons(bound_to(pair[0]), bound_to(pair[1]));
    term_cell indirect_spec = structure("/", {bound_to(atom("answer")), bound_to(make_int(1))});
    ASSERT_EQ(call("bind", {indirect_spec, atom("probe_first"), indirect_handle}), 0) << said;
    term_cell x = var();
    ASSERT_EQ(call("ask", {x}), 0);
    EXPECT_EQ(deref(x), make_int(1));
}

// Each load takes a new index in the handle's second part, even for the same path: before, then
// before + 1. free_libraries unloads every library, which dlopen with RTLD_NOLOAD confirms by
// returning null.
TEST_F(foreign_binding, every_load_is_remembered_and_all_are_freed_at_the_end)
{
    const size_t before = remembered_library_count();
    term_cell first = var(), second = var();
    ASSERT_EQ(call("load_path", {atom(FOREIGN_PROBE_PATH), first}), 0);
    ASSERT_EQ(call("load_path", {atom(FOREIGN_PROBE_PATH), second}), 0);
    EXPECT_EQ(list_pair(deref(first))[1], make_int(static_cast<int32_t>(before)));
    EXPECT_EQ(list_pair(deref(second))[1], make_int(static_cast<int32_t>(before + 1)));
    EXPECT_EQ(remembered_library_count(), before + 2);

    free_libraries();
    EXPECT_EQ(loaded_library_count(), 0u);
    EXPECT_EQ(dlopen(FOREIGN_PROBE_PATH, RTLD_NOW | RTLD_NOLOAD), nullptr);
    // A handle of an unloaded library binds nothing.
    EXPECT_EQ(call("bind", {spec("answer", 1), atom("probe_first"), deref(first)}), 2);
    EXPECT_EQ(said, "");
}

TEST_F(foreign_binding, a_library_is_found_in_the_lib_directory_under_the_home)
{
    // The home is named by the process id and given a trailing slash. load_home looks for the
    // library under its lib directory, as the expected message shows.
    fs::path home = fs::temp_directory_path() / ("foreign_home_" + std::to_string(::getpid()));
    fs::create_directories(home / "lib");
    fs::copy_file(FOREIGN_PROBE_PATH, home / "lib/libprobe_copy.so");
    set_engine_home_directory(home.string() + "/");

    term_cell h = var();
    EXPECT_EQ(call("load_home", {atom("libprobe_copy.so"), h}), 0) << said;
    EXPECT_TRUE(is_list(deref(h)));

    EXPECT_EQ(call("load_home", {atom("libabsent.so"), var()}), 2);
    // The message starts with the full path it tried. The dynamic loader's own reason follows,
    // which names the file again, so the search for the name starts after the fixed part.
    const std::string expected = "failed to open lib '" + home.string() + "/lib/libabsent.so' because:\n";
    EXPECT_EQ(said.rfind(expected, 0), 0u) << said;
    EXPECT_NE(said.find("libabsent.so", expected.size()), std::string::npos) << "the loader's own reason follows";
    free_libraries();
    fs::remove_all(home);
}

// A library that fails to open is not remembered, so the count stays as it was. A missing symbol
// is reported, and no entry is installed for never_bound/1.
TEST_F(foreign_binding, a_missing_library_or_symbol_is_reported_and_fails)
{
    const size_t before = remembered_library_count();
    EXPECT_EQ(call("load_path", {atom("/nonexistent/libnothing.so"), var()}), 2);
    EXPECT_EQ(said.rfind("failed to open lib '/nonexistent/libnothing.so' because:\n", 0), 0u) << said;
    EXPECT_GT(said.size(), std::string("failed to open lib '/nonexistent/libnothing.so' because:\n").size());
    EXPECT_EQ(remembered_library_count(), before);

    term_cell h = var();
    ASSERT_EQ(call("load_path", {atom(FOREIGN_PROBE_PATH), h}), 0);
    EXPECT_EQ(call("bind", {spec("never_bound", 1), atom("no_such_symbol"), h}), 2);
    EXPECT_EQ(said.rfind("failed to find foreign code for 'no_such_symbol' because:\n", 0), 0u) << said;
    EXPECT_EQ(entries[user_functor("never_bound", 1)], 0u);
}

// Each case breaks one argument of interface/4. From the cases, operation 0 takes a path and a
// free handle, and operation 1 takes a spec, a symbol and a handle. Every case must fail, write
// nothing, remember no new library and install no entry.
TEST_F(foreign_binding, arguments_of_the_wrong_kind_fail_silently)
{
    term_cell h = var();
    ASSERT_EQ(call("load_path", {atom(FOREIGN_PROBE_PATH), h}), 0);
    const size_t loaded = remembered_library_count();
    term_cell variable = var();
    const struct {
        const char *what;
        term_cell op, x, y, z;
    } cases[] = {
        {"operation not an integer", atom("zero"), atom(FOREIGN_PROBE_PATH), var(), var()},
        {"unknown operation", make_int(3), atom(FOREIGN_PROBE_PATH), var(), var()},
        {"path not an atom", make_int(0), make_int(5), var(), var()},
        {"handle already bound", make_int(0), atom(FOREIGN_PROBE_PATH), make_int(1), var()},
        {"name and arity not a structure", make_int(1), atom("never_bound"), atom("probe_first"), h},
        {"arity through a variable", make_int(1), structure("/", {atom("never_bound"), variable}), atom("probe_first"), h},
        {"negative arity", make_int(1), spec("never_bound", -1), atom("probe_first"), h},
        {"symbol not an atom", make_int(1), spec("never_bound", 1), make_int(1), h},
        {"handle of no library", make_int(1), spec("never_bound", 1), atom("probe_first"), handle(1000, 0)},
        {"handle not a pair", make_int(1), spec("never_bound", 1), atom("probe_first"), make_int(0)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(call("interface", {c.op, c.x, c.y, c.z}), 2) << c.what;
        EXPECT_EQ(said, "") << c.what;
    }
    EXPECT_EQ(remembered_library_count(), loaded);
    EXPECT_EQ(entries[user_functor("never_bound", 1)], 0u);
}

}  // namespace
