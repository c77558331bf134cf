/*
 * Loads the two test plug-ins with dlopen, runs their module-init entries and calls their foreign
 * predicates on objects in the shared object heap. The helpers report a failed dlopen, dlsym or
 * new_c_object as a non-fatal expectation and still return whatever they got. The first test
 * depends on its order: types exist only after the inits run, and the heap is cleared before the
 * libraries close.
 */
#include <dlfcn.h>

#include "bridge_fixture.h"
#include "gapic/object_predicates.h"

namespace bridge_test {
namespace {

using foreign = int (*)(machine *);

class PluginTest : public BridgeTest {
protected:
    void *load(const char *name) {
        // For example "test_plugin_a" gives GAPIC_TEST_PLUGIN_DIR + "/libgapic_test_plugin_a.so";
        // RTLD_NOW makes an unresolved symbol fail here rather than at first use.
        const std::string path = std::string(GAPIC_TEST_PLUGIN_DIR) + "/libgapic_" + name + ".so";
        void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(lib, nullptr) << dlerror();
        return lib;
    }
    foreign symbol(void *lib, const char *name) {
        auto f = reinterpret_cast<foreign>(dlsym(lib, name));
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    term_cell create(const char *type) {
        const term_cell h = var();
        EXPECT_EQ(call(new_c_object, {atom(type), h}), 1);
        return deref(h);
    }
};

TEST_F(PluginTest, TwoPluginsShareTheHeapAndReadEachOthersObjects) {
    void *a = load("test_plugin_a");
    void *b = load("test_plugin_b");
    // Loaded descriptors are queued, but only a start-up predicate registers them.
    EXPECT_EQ(gapic_find_registered_type("test_point"), nullptr);
    auto c = capture([&] {
        EXPECT_EQ(call(symbol(a, "gapic_module_init_tests_test_plugin_a"), {}), 1);
        EXPECT_EQ(call(symbol(b, "gapic_module_init_tests_test_plugin_b"), {}), 1);
    });
    EXPECT_EQ(c.out, "GAPIC initializing: plugin_a_marker/0\n");
    ASSERT_NE(gapic_find_registered_type("test_point"), nullptr);
    ASSERT_NE(gapic_find_registered_type("test_label"), nullptr);

    const term_cell point = create("test_point");
    const term_cell label = create("test_label");
    // A default test_point has x = 0 and y = 0, so the label's length becomes 0 + 0.
    EXPECT_EQ(call(symbol(b, "test_label_of_point"), {point, label}), 1);
    const term_cell length = var();
    EXPECT_EQ(call(symbol(a, "test_label_length"), {label, length}), 1);
    EXPECT_EQ(deref(length), integer(0 + 0));
    const term_cell made = var();
    // The expected length 3 is x + y of a point built by test_point's long constructor, 1 + 2.
    // Binding integer(3) below succeeds only if the stored length matches.
    EXPECT_EQ(call(register_c_object, {atom("test_point"), atom("init"), made}), 1);
    EXPECT_EQ(call(symbol(b, "test_label_of_point"), {made, label}), 1);
    EXPECT_EQ(call(symbol(a, "test_label_length"), {label, integer(3)}), 1);

    c = capture([&] {
        // Each predicate gets an object of the other type, so its lookup finds no matching wrapper
        // and fails with the messages checked below.
        EXPECT_EQ(call(symbol(a, "test_label_length"), {point, var()}), 0);
        EXPECT_EQ(call(symbol(b, "test_label_of_point"), {label, label}), 0);
    });
    EXPECT_EQ(c.err, "test_label_length/2 - arg 1: invalid c object ID \n"
                     "HeapGetFromTerm returns 0\ntest_label_of_point/2 - arg 1: invalid c object ID \n");

    // Objects go before their libraries; unloaded descriptors and initialisers leave the bridge.
    the_gapic_heap.ClearAll();
    dlclose(b);
    dlclose(a);
    EXPECT_EQ(gapic_find_registered_type("test_point"), nullptr);
    EXPECT_EQ(gapic_find_registered_type("test_label"), nullptr);
    GAPICRegisterAllTypes();
    EXPECT_NE(gapic_find_registered_type("int_array"), nullptr);
}

TEST_F(PluginTest, ExampleLoadCallbackForwardsOnlyWhenAListenerExists) {
    gapic_example_load_callback(1);  // nothing listens: nothing happens
    // Static so the lambda can write it without capturing anything.
    static int seen = -1;
    gapic_example_load_hook = [](int loading) { seen = loading; };
    gapic_example_load_callback(0);
    gapic_example_load_hook = nullptr;
    EXPECT_EQ(seen, 0);
}

}  // namespace
}  // namespace bridge_test
