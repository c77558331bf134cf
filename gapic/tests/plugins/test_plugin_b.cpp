// Test plug-in B: registers test_label at load and reads test_point objects of plug-in A without
// linking it: its own descriptor of that name (abstract, never registered) identifies them.
#include "gapic/collectable.h"
#include "gapic/foreign.h"
#include "gapic/module_init.h"
#include "shared_shapes.h"

gapic_type test_label_type("test_label", DefaultCreateCollectable<GapicCollectable<test_label, &test_label_type>>,
                           nullptr);
gapic_type test_point_view("test_point", nullptr, nullptr, gapic_type::Abstract);

extern "C" {

int gapic_module_init_tests_test_plugin_b(machine *) {
    GAPICRegisterAllTypes();
    return 1;
}

// test_label_of_point(+Point, +Label): the label's length becomes the point's x + y.
int test_label_of_point(machine *m) {
    return gapic_foreign_call(m, "test_label_of_point/2", [] {
        const long point = gapic_arg(1);
        const long label = gapic_arg(2);
        auto *p = HeapGetFromTerm<GapicCollectable<test_point, &test_point_view>>(point);
        if (p == nullptr) {
            std::cerr << "test_label_of_point/2 - arg 1: invalid c object ID " << std::endl;
            return false;
        }
        auto *l = HeapGetFromTerm<GapicCollectable<test_label, &test_label_type>>(label);
        if (l == nullptr) {
            std::cerr << "test_label_of_point/2 - arg 2: invalid c object ID " << std::endl;
            return false;
        }
        l->length = p->x + p->y;
        return true;
    });
}
}
