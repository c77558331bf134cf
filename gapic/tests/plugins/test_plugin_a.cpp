// Test plug-in A: registers test_point at load and reads test_label objects of plug-in B.
#include "gapic/collectable.h"
#include "gapic/foreign.h"
#include "gapic/module_init.h"
#include "shared_shapes.h"

gapic_type test_point_type("test_point", DefaultCreateCollectable<GapicCollectable<test_point, &test_point_type>>,
                           InitCreateCollectable<GapicCollectable<test_point, &test_point_type>>);
// A view of B's type: abstract, so never registered here, but matched by name.
gapic_type test_label_view("test_label", nullptr, nullptr, gapic_type::Abstract);

static GAPIC_atom_static plugin_a_atom("plugin_a_marker");

extern "C" {

int gapic_module_init_tests_test_plugin_a(machine *) {
    GAPICRegisterAllTypes();
    return 1;
}

// test_label_length(+Label, ?Length)
int test_label_length(machine *m) {
    return gapic_foreign_call(m, "test_label_length/2", [] {
        const long label = gapic_arg(1);
        const long length = gapic_arg(2);
        auto *l = HeapGetFromTerm<GapicCollectable<test_label, &test_label_view>>(label);
        if (l == nullptr) {
            std::cerr << "test_label_length/2 - arg 1: invalid c object ID " << std::endl;
            return false;
        }
        return gapic_bind_int(length, l->length);
    });
}
}
