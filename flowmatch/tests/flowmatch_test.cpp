// The flowmatch plug-in through the bridge fixture: start-up, the class tree and its printouts,
// the number distances, the approximation, the user-predicate object's creation, and the
// min-cost max-flow network. (Running a user predicate needs the engine's images: the
// logic-program cases cover it.)
#include <climits>
#include <cmath>

#include "bridge_fixture.h"
#include "flow_network.h"
#include "flowmatch_predicates.h"
#include "gapic/object_predicates.h"

namespace bridge_test {
namespace {

// Each case starts from the bridge fixture with the module already started. Objects are made and
// printed through the bridge's own foreign predicates, so the registration is checked as a logic
// program would see it.
class FlowmatchTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        // Start-up prints a banner; capturing it keeps it out of the test output.
        capture([] { gapic_module_init_flowmatch_flowmatch(test_machine()); });
    }
    term_cell create(const char *type) {
        const term_cell h = var();
        // new_c_object binds the fresh variable to the new object's handle, which create returns
        // dereferenced.
        EXPECT_EQ(call(new_c_object, {atom(type), h}), 1) << type;
        return deref(h);
    }
    std::string printout(term_cell h) {
        return capture([&] { EXPECT_EQ(call(print_c_object, {h}), 1); }).out;
    }
    // The distance as a float, NAN when the predicate fails.
    double distance(term_cell obj, term_cell a, term_cell b) {
        const term_cell d = var();
        // Any failure maps to NAN. A failing case therefore has to be tested with std::isnan,
        // since NAN equals nothing.
        if (call(prolog_flowmatch_compute_distance, {obj, a, b, d}) != 1) return NAN;
        return float_at(cell_ptr(deref(d)));
    }
};

TEST_F(FlowmatchTest, StartUpPrintsItsBannerAndMakesItsSymbols) {
    // The symbols were made by SetUp's start-up; a second one says only the banner.
    const auto again = capture([] { EXPECT_EQ(gapic_module_init_flowmatch_flowmatch(test_machine()), 1); });
    // The whole printout is compared, so a second start-up that printed anything besides the
    // banner would fail here.
    EXPECT_EQ(again.out, "init Flowmatch:\n[]\n");
    for (const char *type : {"int_flowmatch", "float_flowmatch", "exact_predicate_flowmatch"})
        EXPECT_NE(gapic_find_registered_type(type), nullptr) << type;
    // The abstract classes are never created by name.
    for (const char *type : {"flowmatch", "exact_flowmatch"})
        EXPECT_EQ(gapic_find_registered_type(type), nullptr) << type;
}

TEST_F(FlowmatchTest, ConcreteTypesPrintTheirNamesAndAreFoundAsFlowmatch) {
    const term_cell i = create("int_flowmatch");
    const term_cell f = create("float_flowmatch");
    const term_cell p = var();
    // The predicate class needs an initial term, so it is made by register_c_object with a
    // skeleton instead of by create.
    ASSERT_EQ(call(register_c_object, {atom("exact_predicate_flowmatch"),
                                       s("dist", {var(), var(), var()}), p}), 1);
    EXPECT_EQ(printout(i), "[int_dist]");
    EXPECT_EQ(printout(f), "[float_dist]");
    EXPECT_EQ(printout(deref(p)), "[exact_predicate_dist]");
    // Each concrete object must also be found under both abstract kinds, so a predicate asking for
    // any flowmatch or any exact_flowmatch accepts it.
    for (term_cell h : {i, f, deref(p)}) {
        int id = -1;
        PrologIDToInt(ref(h), &id);
        EXPECT_NE(gapic_heap_get_kind(id, "flowmatch"), nullptr);
        EXPECT_NE(gapic_heap_get_kind(id, "exact_flowmatch"), nullptr);
    }
}

// The cases cover both argument orders, a zero distance, a float with an integer, and two negative
// floats. The two classes must agree on every one.
TEST_F(FlowmatchTest, NumberDistancesAreAbsoluteDifferences) {
    const term_cell i = create("int_flowmatch");
    const term_cell f = create("float_flowmatch");
    struct {
        term_cell a, b;
        double d;
    } cases[] = {{integer(3), integer(10), 7.0},
                 {integer(10), integer(3), 7.0},
                 {integer(-4), integer(-4), 0.0},
                 {flt(2.5), integer(1), 1.5},
                 {flt(-0.25), flt(0.5), 0.75}};
    for (const auto &c : cases) {
        EXPECT_EQ(distance(i, c.a, c.b), c.d);
        EXPECT_EQ(distance(f, c.a, c.b), c.d);
    }
    // A bound result is compared.
    EXPECT_EQ(call(prolog_flowmatch_compute_distance, {i, integer(3), integer(10), flt(7.0)}), 1);
    // The computed value is unified with the fourth argument: 6.0 differs from |3 - 10| = 7.0, so
    // the call fails.
    EXPECT_EQ(call(prolog_flowmatch_compute_distance, {i, integer(3), integer(10), flt(6.0)}), 0);
}

TEST_F(FlowmatchTest, ApproximationIsTheExactDistanceWhateverTheBound) {
    const term_cell i = create("int_flowmatch");
    // An integer, a large float and an unbound variable all give exact(7.0), which shows the bound
    // plays no part.
    for (term_cell bound : {integer(0), flt(1e9), var()}) {
        const term_cell r = var();
        ASSERT_EQ(call(prolog_flowmatch_approx_distance, {i, integer(3), integer(10), bound, r}), 1);
        const term_cell *e = cell_ptr(deref(r));
        // The first cell must be the exact/1 header and the second must reach the float |3 - 10| =
        // 7.0.
        ASSERT_EQ(e[0], functor_header_cell(0, 1, "exact"));
        ASSERT_TRUE(is_float_term(deref(e[1])));
        EXPECT_EQ(float_at(cell_ptr(deref(e[1]))), 7.0);
    }
    EXPECT_EQ(call(prolog_flowmatch_approx_distance,
                   {i, integer(3), integer(10), integer(0), s("exact", {flt(7.0)})}), 1);
    // A result with another functor fails the unification instead of being replaced.
    EXPECT_EQ(call(prolog_flowmatch_approx_distance,
                   {i, integer(3), integer(10), integer(0), s("approx", {var()})}), 0);
}

// Each bad call must fail, print its own message and leave the heap top unchanged, so nothing it
// built survives.
TEST_F(FlowmatchTest, BadArgumentsAreReportedAndFail) {
    const term_cell i = create("int_flowmatch");
    const term_cell array = create("int_array");
    struct {
        const char *what;
        int (*p)(machine *);
        std::vector<term_cell> args;
        const char *message;
    } cases[] = {
        {"unknown handle", prolog_flowmatch_compute_distance, {handle(4711), integer(1), integer(2), var()},
         "prolog_flowmatch_compute_distance/4 - arg 1: invalid c object ID \n"},
        {"no handle", prolog_flowmatch_approx_distance, {atom("x"), integer(1), integer(2), integer(0), var()},
         "prolog_flowmatch_approx_distance/5 - arg 1: invalid c object ID \n"},
        {"object of another type", prolog_flowmatch_compute_distance, {array, integer(1), integer(2), var()},
         "prolog_flowmatch_compute_distance/4 - arg 1: invalid c object ID \n"},
        {"atom term", prolog_flowmatch_compute_distance, {i, atom("a"), integer(2), var()},
         "Term has invalid type!\n"},
        {"unbound term", prolog_flowmatch_approx_distance, {i, integer(1), var(), integer(0), var()},
         "Term has invalid type!\n"},
    };
    for (const auto &c : cases) {
        const term_cell *h = m->H;
        int result = -1;
        const auto out = capture([&] {
            // The predicate is called directly, so the arguments go into A[1..] by hand. The
            // term-reference count is put back afterwards so each case starts from the same count.
            for (size_t k = 0; k < c.args.size(); ++k) m->A[k + 1] = c.args[k];
            const int32_t saved = m->term_ref_count;
            result = c.p(m);
            m->term_ref_count = saved;
        });
        EXPECT_EQ(result, 0) << c.what;
        EXPECT_NE(out.err.find(c.message), std::string::npos) << c.what << ": " << out.err;
        EXPECT_EQ(m->H, h) << c.what;
    }
}

// Only dist/3 is kept: the bound second argument 1 of the skeleton is not stored.
TEST_F(FlowmatchTest, PredicateDistanceKeepsOnlyTheFunctorOfAnArityThreeSkeleton) {
    const term_cell p = var();
    ASSERT_EQ(call(register_c_object, {atom("exact_predicate_flowmatch"),
                                       s("dist", {var(), integer(1), var()}), p}), 1);
    int id = -1;
    PrologIDToInt(ref(deref(p)), &id);
    auto *object = static_cast<ExactPredicateFlowmatch *>(the_gapic_heap.live(id)->data);
    EXPECT_EQ(object->skeleton.cell(), functor_header_cell(0, 3, "dist"));

    // An atom, an integer, and structures of arity 2 and 4 are all refused with the same message.
    for (term_cell bad : {atom("dist"), s("dist", {var(), var()}), integer(3),
                          s("dist", {var(), var(), var(), var()})}) {
        const int before = the_gapic_heap.LiveCount();
        const term_cell h = var();
        int result = -1;
        const auto out = capture([&] {
            result = call(register_c_object, {atom("exact_predicate_flowmatch"), bad, h});
        });
        EXPECT_EQ(result, 0) << text(bad);
        EXPECT_EQ(out.err, "Term has invalid type!\n") << text(bad);
        // A refused creation adds no live object and leaves the handle variable unbound.
        EXPECT_EQ(the_gapic_heap.LiveCount(), before);
        EXPECT_TRUE(is_unbound(deref(h)));
    }
    // Without the engine's call/1 and halt/0 (no images here) nothing can be run.
    const auto out = capture([&] { EXPECT_TRUE(std::isnan(distance(deref(p), integer(1), integer(2)))); });
    EXPECT_NE(out.err.find("call/1 and halt/0 must be loaded"), std::string::npos) << out.err;
}

// ---- the flow network ----

struct Edge {
    int u, v, capacity;
    double cost;
};

// Edges are set with setEdge in list order on a network of n nodes.
FlowNetwork network(int n, std::initializer_list<Edge> edges) {
    FlowNetwork net(n);
    for (const Edge &e : edges) net.setEdge(e.u, e.v, e.capacity, e.cost);
    return net;
}

TEST(FlowNetworkTest, WorkedExamples) {
    FlowNetwork one = network(2, {{0, 1, 3, 2.5}});
    FlowNetworkFlow f1(&one);
    f1.MaxFlow(0, 1);
    EXPECT_EQ(f1.totalFlow, 3);
    // One edge of capacity 3 at cost 2.5 carries all 3 units, for a cost of 3 * 2.5 = 7.5.
    EXPECT_EQ(f1.totalCost, 7.5);
    EXPECT_EQ(f1.flowOn(0, 1), 3);

    // Two routes of capacity 1: over node 1 (costs 1, 1) and over node 2 (costs 2, 2).
    FlowNetwork two = network(4, {{0, 1, 1, 1}, {1, 3, 1, 1}, {0, 2, 1, 2}, {2, 3, 1, 2}});
    FlowNetworkFlow f2(&two);
    f2.MaxFlow(0, 3);
    EXPECT_EQ(f2.totalFlow, 2);
    // Both routes are saturated: 1 * (1 + 1) + 1 * (2 + 2) = 6.
    EXPECT_EQ(f2.totalCost, 6.0);
}

// The total flow is a sum of int capacities: two paths of 2e9 carry 4e9, three of the largest
// int three times it.
TEST(FlowNetworkTest, TotalsBeyondAnInt) {
    const struct {
        int capacity;
        int paths;
    } cases[] = {{2000000000, 2}, {INT_MAX, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.capacity);
        // Node 0 is the source, nodes 1 .. paths are the middle nodes and paths + 1 is the sink.
        // Middle node p has two edges, each costing p.
        FlowNetwork net(c.paths + 2);
        const int sink = c.paths + 1;
        for (int p = 1; p <= c.paths; ++p) {
            net.setEdge(0, p, c.capacity, p);
            net.setEdge(p, sink, c.capacity, p);
        }
        FlowNetworkFlow f(&net);
        f.MaxFlow(0, sink);
        // The expected total is taken in int64_t because 3 * INT_MAX = 6442450941 does not fit in
        // an int.
        EXPECT_EQ(f.totalFlow, int64_t{c.capacity} * c.paths);
        double cost = 0;
        for (int p = 1; p <= c.paths; ++p) {
            EXPECT_EQ(f.flowOn(0, p), c.capacity);
            EXPECT_EQ(f.flowOn(p, sink), c.capacity);
            // Path p carries its full capacity over two edges of cost p. With capacity 2e9 and 2
            // paths, the cost is 2 * 1 * 2e9 + 2 * 2 * 2e9 = 1.2e10.
            cost += 2.0 * p * c.capacity;
        }
        EXPECT_EQ(f.totalCost, cost);
    }
}

TEST(FlowNetworkTest, SourceEqualToSinkKeepsTheTotals) {
    FlowNetwork net = network(2, {{0, 1, 3, 2.5}});
    FlowNetworkFlow f(&net);
    // Totals set before the call must survive it: MaxFlow does not reset them, and with source
    // equal to sink it pushes nothing.
    f.totalFlow = 4;
    f.totalCost = 1.5;
    f.MaxFlow(1, 1);
    EXPECT_EQ(f.totalFlow, 4);
    EXPECT_EQ(f.totalCost, 1.5);
    EXPECT_EQ(f.flowOn(0, 1), 0);
}

// Three workers (1..3) and three jobs (4..6), source 0, sink 7. The first cheapest path gives
// job 4 to worker 1, but worker 2 suits only job 4: the least cost 2 + 1 + 1 = 4 needs a step
// that takes job 4 back from worker 1.
TEST(FlowNetworkTest, AssignmentNeedsFlowTakenBack) {
    // Row w is worker 1 + w and column j is job 4 + j. The least total is worker 1 on job 5 (2),
    // worker 2 on job 4 (1) and worker 3 on job 6 (1).
    const double cost[3][3] = {{1, 2, 100}, {1, 100, 100}, {100, 100, 1}};
    FlowNetwork net(8);
    for (int w = 0; w < 3; ++w) {
        net.setEdge(0, 1 + w, 1, 0);
        net.setEdge(4 + w, 7, 1, 0);
        for (int j = 0; j < 3; ++j) net.setEdge(1 + w, 4 + j, 1, cost[w][j]);
    }
    FlowNetworkFlow f(&net);
    f.MaxFlow(0, 7);
    EXPECT_EQ(f.totalFlow, 3);
    EXPECT_EQ(f.totalCost, 4.0);
    EXPECT_EQ(f.flowOn(1, 5), 1);
    EXPECT_EQ(f.flowOn(2, 4), 1);
    EXPECT_EQ(f.flowOn(3, 6), 1);
    // Edge 1 -> 4 ends empty because its unit was sent back along the residual edge.
    EXPECT_EQ(f.flowOn(1, 4), 0);
}

TEST(FlowNetworkTest, SecondCallGoesOnFromTheFlowItFinds) {
    // 0 -> 1 -> 2 and 0 -> 2, then more from 0 to 1 after a first run to 2.
    FlowNetwork net = network(3, {{0, 1, 2, 1}, {1, 2, 1, 1}, {0, 2, 1, 5}});
    FlowNetworkFlow f(&net);
    f.MaxFlow(0, 2);
    EXPECT_EQ(f.totalFlow, 2);
    // The first run fills 0 -> 1 -> 2 at cost 2 and 0 -> 2 at cost 5, for a total of 7.
    EXPECT_EQ(f.totalCost, 7.0);
    f.MaxFlow(0, 1);
    EXPECT_EQ(f.totalFlow, 3);
    // The second run can only add the one unit left on 0 -> 1, at cost 1: flow 2 + 1 = 3 and cost
    // 7 + 1 = 8.
    EXPECT_EQ(f.totalCost, 8.0);
    EXPECT_EQ(f.flowOn(0, 1), 2);
}

TEST(FlowNetworkTest, BadCallsAreReportedAndPushNothing) {
    FlowNetwork net = network(2, {{0, 1, 3, 2.5}});
    FlowNetwork negative = network(2, {{0, 1, 3, -1}});
    // A path this dear would compare with the search's bound 1e100 as no path at all.
    FlowNetwork dear = network(3, {{0, 1, 3, 6e99}, {1, 2, 3, 6e99}});
    struct {
        FlowNetwork *net;
        int source, sink;
        const char *message;
    } cases[] = {
        {&net, -1, 1, "source -1 or sink 1 outside the nodes 0 .. 1"},
        {&net, 0, 2, "source 0 or sink 2 outside the nodes 0 .. 1"},
        {&negative, 0, 1, "edge 0 -> 1 has the cost -1"},
        {&dear, 0, 2, "the edge costs sum to 1.2e+100; they must sum below 1e+100"},
    };
    for (const auto &c : cases) {
        FlowNetworkFlow f(c.net);
        ::testing::internal::CaptureStderr();
        f.MaxFlow(c.source, c.sink);
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        // Every refused call leaves both totals at zero and edge 0 -> 1 empty, even in networks
        // where that edge has capacity.
        EXPECT_EQ(f.totalFlow, 0);
        EXPECT_EQ(f.totalCost, 0.0);
        EXPECT_EQ(f.flowOn(0, 1), 0);
    }
}

}  // namespace
}  // namespace bridge_test
