// Test plug-in A: registers test_point at load and reads test_label objects of plug-in B, which
// it links against (as one plug-in uses another's exported classes), with its own instance of
// B's wrapper template.
#include "gapic/collectable.h"
#include "gapic/foreign.h"
#include "gapic/module_init.h"
#include "shared_shapes.h"

gapic_type test_point_type("test_point", DefaultCreateCollectable<GapicCollectable<test_point, &test_point_type>>,
                           InitCreateCollectable<GapicCollectable<test_point, &test_point_type>>);
// Defined and registered by plug-in B.
extern gapic_type test_label_type;
using label_wrapper = GapicCollectable<test_label, &test_label_type>;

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
        int id = -1;
        label_wrapper *l = PrologIDToInt(label, &id) == 1 ? HeapGetCollectable<label_wrapper>(id) : nullptr;
        if (l == nullptr) {
            std::cerr << "test_label_length/2 - arg 1: invalid c object ID " << std::endl;
            return false;
        }
        return gapic_bind_int(length, l->object()->length);
    });
}
}
