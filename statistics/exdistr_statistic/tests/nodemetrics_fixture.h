// Fixture of the library's tests: the bridge fixture's machine with the library started on it,
// and helpers that create objects through register_c_object/3 and call predicates by handle.
#pragma once

#include <string>

#include "bridge_fixture.h"
#include "gapic/object_predicates.h"
#include "nodemetrics/heap_objects.h"
#include "nodemetrics/predicates.h"

namespace nodemetrics_test {

using bridge_test::capture;

class NodemetricsTest : public bridge_test::BridgeTest {
protected:
    void SetUp() override;

    // Creates an object of the type from the initialisation term; returns its handle term.
    term_cell create(const char *type, term_cell init);
    // The same, expected to fail; returns what went to the error stream.
    std::string refused(const char *type, term_cell init);
    int id_of(term_cell handle);
    template <class T>
    T *object(term_cell handle) {
        return static_cast<T *>(the_gapic_heap.live(id_of(handle))->data);
    }

    // A nominal target with class values a, b, c, ... (as many as `classes`) and `examples`
    // examples whose classes are `classes_of` (the rest 0).
    term_cell nominal_target(int classes, int examples, std::initializer_list<int> classes_of = {});
    // A class-count statistic on the target, resized to `groups`.
    term_cell class_counts(term_cell target, int groups);
    // Counts `weight` of class c in group g (the target's example c must be of class c).
    void count(term_cell target, term_cell stat, int group, int c, double weight);
    // The owner term f([Split], [Node]).
    term_cell owner(int split = 0, int node = 0) { return s("f", {list({integer(split)}), list({integer(node)})}); }
    // Binds Out by calling a predicate of the form P(H, ..., Out); returns the value.
    double float_out(int (*pred)(machine *), std::initializer_list<term_cell> args);
};

}  // namespace nodemetrics_test
