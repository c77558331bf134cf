// The object bridge and two plug-ins bound through $c_interface/4 as a program binds them: the
// bridge's start-up first, then each plug-in's, and the plug-ins recognise each other's objects
// through the shared object heap.
#include <gtest/gtest.h>

#include <string>

#include "code/library_search.h"
#include "emulator/tests/engine_harness.h"

namespace {

class bridge_plugins : public engine_test {
protected:
    void SetUp() override
    {
        engine_test::SetUp();
        std::string source = __FILE__;
        std::string path = source.substr(0, source.rfind('/')) + "/fixtures/foreign_calls.w";
        ASSERT_EQ(load_code_file(path.c_str(), m, atom_lookup(0, path.c_str())), LOAD_DONE);
    }

    // Loads a library by path and binds each name/arity to the symbol of the same name.
    void bind_library(const std::string &path, std::initializer_list<std::pair<const char *, int>> predicates)
    {
        term_cell h = var();
        ASSERT_EQ(run("load_path", {atom(path.c_str()), h}), 0) << path;
        for (auto [name, arity] : predicates)
            ASSERT_EQ(run("bind", {structure("/", {atom(name), make_int(arity)}), atom(name), h}), 0) << name;
    }
    std::string plugin(const char *name) { return std::string(BRIDGE_PLUGIN_DIR) + "/libgapic_" + name + ".so"; }
};

TEST_F(bridge_plugins, bound_through_the_engine_they_share_the_object_heap)
{
    bind_library(BRIDGELIB_PATH, {{"gapic_module_init_gapic_bridgelib", 0}, {"new_c_object", 2}});
    bind_library(plugin("test_plugin_b"), {{"gapic_module_init_tests_test_plugin_b", 0}, {"test_label_of_point", 2}});
    bind_library(plugin("test_plugin_a"), {{"gapic_module_init_tests_test_plugin_a", 0}, {"test_label_length", 2}});

    testing::internal::CaptureStdout();
    ASSERT_EQ(run("gapic_module_init_gapic_bridgelib", {}), 0);
    ASSERT_EQ(run("gapic_module_init_tests_test_plugin_b", {}), 0);
    ASSERT_EQ(run("gapic_module_init_tests_test_plugin_a", {}), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "GAPIC initializing: plugin_a_marker/0\n");

    term_cell point = var(), label = var();
    ASSERT_EQ(run("new_c_object", {atom("test_point"), point}), 0);
    ASSERT_EQ(run("new_c_object", {atom("test_label"), label}), 0);
    EXPECT_EQ(run("test_label_of_point", {point, label}), 0);  // b reads a's point
    term_cell length = var();
    EXPECT_EQ(run("test_label_length", {label, length}), 0);  // a reads b's label
    EXPECT_EQ(deref(length), make_int(0));

    testing::internal::CaptureStderr();
    EXPECT_NE(run("test_label_length", {point, var()}), 0);  // a point is no label
    EXPECT_NE(testing::internal::GetCapturedStderr().find("invalid c object ID"), std::string::npos);
}

} // namespace
