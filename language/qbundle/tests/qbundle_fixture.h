// Fixture of the library's tests: the bridge fixture's machine with nodemetrics and this library
// started on it, and helpers to build packs through the predicates.
#pragma once

#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "gapic/object_predicates.h"
#include "qbundle/heap_types.h"
#include "qbundle/merged_pack.h"
#include "qbundle/predicates.h"

namespace qbundle_test {

using bridge_test::capture;

class QbundleTest : public bridge_test::BridgeTest {
protected:
    void SetUp() override;

    // Creates an object of the type from the initialisation term; returns its handle.
    term_cell create(const char *type, term_cell init);
    // A pack of the type ("c_query_pack" or "cadpack_impl"); its store is bound to `store`.
    term_cell new_pack(const char *type = "c_query_pack");
    int id_of(term_cell handle);
    template <class T>
    T *object(term_cell handle) {
        return dynamic_cast<T *>(static_cast<HierstoreImpl *>(the_gapic_heap.live(id_of(handle))->data));
    }
    // Calls pred with args and a fresh last argument; returns its value (0 when it failed).
    term_cell out(int (*pred)(machine *), std::initializer_list<term_cell> args);
    int int_out(int (*pred)(machine *), std::initializer_list<term_cell> args) { return int_value(out(pred, args)); }
    // A child of `parent` holding `lits` (a list).
    int child(term_cell pack, int parent, term_cell lits);
    // True when the two terms are identical (variables by identity).
    static bool same(term_cell a, term_cell b) { return compare_terms(a, b) == 0; }

    term_cell store = 0;
};

}  // namespace qbundle_test
