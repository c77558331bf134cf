// Storing queries and regrouping their bodies, called as the emulator calls the predicates.
#include <pthread.h>

#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "qrewrite_predicates.h"
#include "query_plans.h"
#include "query_store.h"

namespace {

using bridge_test::BridgeTest;
using bridge_test::capture;
using Pred = int (*)(machine *);

// Every test starts with the module initialised; the start-up runs inside capture so its banner
// does not reach the test's output.
class QrewriteTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        capture([&] { ASSERT_EQ(gapic_module_init_query_qrewrite_qrewrite(m), 1); });
    }

    // One list per stored literal, the key at index 0, each holding the literal's variable numbers
    // in order of occurrence.
    std::vector<std::vector<int>> stored_vars() { return qrewrite::query_store().literal_vars(); }

    // The error pred(First, Second) raises: the text of its formal term, or "none".
    // The formal term of the error pred(First, Second) raises, or "none"; the error's context
    // is kept in raised_context.
    std::string raised(Pred pred, term_cell first, term_cell second) {
        m->A[1] = first;
        m->A[2] = second;
        // The count is put back after the call, so term references the predicate took do not pile
        // up across the cases a test runs in a row.
        const int32_t saved = m->term_ref_count;
        const int result = pred(m);
        m->term_ref_count = saved;
        // Cleared before the result is checked, so a call that raises nothing leaves
        // raised_context empty.
        raised_context.clear();
        if (result != FOREIGN_RAISE) return "none";
        // On a raise, A[1] holds the error term: its first argument is the formal term, its second
        // the context.
        raised_context = text(deref(cell_ptr(deref(m->A[1]))[2]));
        return text(deref(cell_ptr(deref(m->A[1]))[1]));
    }
    std::string raised_context;

    // Calls pred(Body, Out) with a fresh Out and gives Out's text, or "failed".
    std::string transformed(Pred pred, term_cell body) {
        // A fresh variable each time, so a second call is never matched against the first call's
        // result.
        const term_cell out = var();
        if (call(pred, {body, out}) != 1) return "failed";
        return text(value_of(out));
    }
};

// SetUp has already run the start-up once; a second start-up still prints the banner on standard
// output.
TEST_F(QrewriteTest, StartUpPrintsItsBanner) {
    const auto c = capture([&] { EXPECT_EQ(gapic_module_init_query_qrewrite_qrewrite(m), 1); });
    EXPECT_EQ(c.out, "Initializing Query Transformation Library\n");
}

// Trace: the key k(X) gives X the number 0, so p(X,Y) finds X already bound to '$CTVAR'(0) and
// records {0,1}. q(Y,f(Z)) reuses 1 and descends into f to number Z as 2, and the atom r records
// nothing. Index 2 is q, of arity 2.
TEST_F(QrewriteTest, StoringNumbersVariablesAcrossLiterals) {
    const term_cell X = var(), Y = var(), Z = var();
    const term_cell body = list({s("p", {X, Y}), s("q", {Y, s("f", {Z})}), atom("r")});
    ASSERT_EQ(call(qrewrite_set_query, {s("k", {X}), body}), 1);
    EXPECT_EQ(stored_vars(), (std::vector<std::vector<int>>{{0}, {0, 1}, {1, 2}, {}}));
    EXPECT_EQ(text(value_of(X)), "$CTVAR(0)");
    EXPECT_EQ(text(value_of(Z)), "$CTVAR(2)");
    EXPECT_EQ(qrewrite::query_store().variable_count(), 3);
    EXPECT_EQ(qrewrite::query_store().fixed_count(), 0);
    EXPECT_EQ(qrewrite::query_store().literal(2).arity, 2);
}

// The key is an atom, so literal 0 has no variables. p(X,X) records the repeat {0,0}, and p([Y])
// records nothing because lists are not searched. A literal that is itself '$CTVAR'(3) records 3
// directly, and q('$CTVAR'(3)) finds it as an argument.
TEST_F(QrewriteTest, RepeatsListsAndNumberedVariables) {
    const term_cell X = var(), Y = var();
    const term_cell numbered = s("$CTVAR", {integer(3)});
    const term_cell body = list({s("p", {X, X}), s("p", {list({Y})}), numbered, s("q", {numbered})});
    ASSERT_EQ(call(qrewrite_set_query, {atom("k"), body}), 1);
    EXPECT_EQ(stored_vars(), (std::vector<std::vector<int>>{{}, {0, 0}, {}, {3}, {3}}));
    EXPECT_EQ(text(value_of(Y)), "[var]") << "a variable inside a list stays unbound";
}

// Backtracking undoes the bindings to '$CTVAR'(N) but not the store's records, which still hold
// the key and p(X).
TEST_F(QrewriteTest, BacktrackingOverStoringUndoesTheBindings) {
    const term_cell X = var();
    push_choicepoint();
    ASSERT_EQ(call(qrewrite_set_query, {s("k", {X}), list({s("p", {X})})}), 1);
    EXPECT_EQ(text(value_of(X)), "$CTVAR(0)");
    backtrack();
    EXPECT_EQ(text(value_of(X)), "[var]");
    EXPECT_EQ(stored_vars().size(), 2u) << "the store keeps its records";
}

// One query per row, stored as the row says; every transformation runs twice on it and gives
// the same list both times.
struct Row {
    const char *label;
    bool smart;
    Pred pred;
    const char *expected;
};

// Each check stores one query and runs each case twice on the same body; the same result in both
// rounds shows that a transformation leaves the stored query usable again.
class TransformationTable : public QrewriteTest {
protected:
    term_cell X = 0, Y = 0, Z = 0, W = 0;
    // Storing binds these variables, so each new query needs fresh ones, as the second check in
    // SmartWithoutFixedPartOrWithoutRest shows.
    void make_vars() { X = var(), Y = var(), Z = var(), W = var(); }
    term_cell f(const char *name, std::initializer_list<term_cell> args) { return s(name, args); }

    void check(const char *key_body_label, term_cell key, term_cell body, bool smart,
               std::initializer_list<std::pair<Pred, const char *>> cases) {
        ASSERT_EQ(call(smart ? qrewrite_set_query_smart : qrewrite_set_query, {key, body}), 1);
        for (const auto &[pred, expected] : cases)
            for (int round = 0; round < 2; ++round)
                EXPECT_EQ(transformed(pred, body), expected) << key_body_label << " round " << round;
    }
};

// Numbers: a {0,1}, b {1,2}, c {2}, d {1,3}, e {3}, with 0 bound by the key. Everything connects
// through 1, so cut keeps the body whole. Once splits after a: with 1 bound, b and c share only 2,
// and d and e share only 3. That gives two groups, and only the first is wrapped.
TEST_F(TransformationTable, ConnectedBodyIsKeptByCutAndSplitAfterItsFirstLiteralByOnce) {
    make_vars();
    check("a..e", f("k", {X}),
          list({f("a", {X, Y}), f("b", {Y, Z}), f("c", {Z}), f("d", {Y, W}), f("e", {W})}), false,
          {{qrewrite_cut, "[a($CTVAR(0),$CTVAR(1)),b($CTVAR(1),$CTVAR(2)),c($CTVAR(2)),d($CTVAR(1),$CTVAR(3)),e($CTVAR(3))]"},
           {qrewrite_once, "[a($CTVAR(0),$CTVAR(1)),once([b($CTVAR(1),$CTVAR(2)),c($CTVAR(2))]),d($CTVAR(1),$CTVAR(3)),e($CTVAR(3))]"},
           {qrewrite_once_nr, "[a($CTVAR(0),$CTVAR(1)),once([b($CTVAR(1),$CTVAR(2)),c($CTVAR(2))]),d($CTVAR(1),$CTVAR(3)),e($CTVAR(3))]"},
           {qrewrite_dummy, "[a($CTVAR(0),$CTVAR(1)),b($CTVAR(1),$CTVAR(2)),c($CTVAR(2)),d($CTVAR(1),$CTVAR(3)),e($CTVAR(3))]"}});
}

// p and q connect through 1, and r and s through 2; both transformations wrap the first group and
// leave the last one bare.
TEST_F(TransformationTable, IndependentGroupsAreWrappedExceptTheLast) {
    make_vars();
    check("p q r s", f("k", {X}), list({f("p", {X, Y}), f("q", {Y}), f("r", {Z}), f("s", {Z})}), false,
          {{qrewrite_cut, "[once([p($CTVAR(0),$CTVAR(1)),q($CTVAR(1))]),r($CTVAR(2)),s($CTVAR(2))]"},
           {qrewrite_cut_nr, "[once([p($CTVAR(0),$CTVAR(1)),q($CTVAR(1))]),r($CTVAR(2)),s($CTVAR(2))]"},
           {qrewrite_once, "[once([p($CTVAR(0),$CTVAR(1)),q($CTVAR(1))]),r($CTVAR(2)),s($CTVAR(2))]"}});
}

// p and q share 1, with r between them. cut moves q up beside p. cut_nr keeps the order, so r
// falls into the same group, and the whole body becomes one group that is left as it is.
TEST_F(TransformationTable, ComponentsMoveLiteralsOrderedGroupsTakeThemAlong) {
    make_vars();
    check("p r q", f("k", {X}), list({f("p", {Y}), f("r", {Z}), f("q", {Y})}), false,
          {{qrewrite_cut, "[once([p($CTVAR(1)),q($CTVAR(1))]),r($CTVAR(2))]"},
           {qrewrite_cut_nr, "[p($CTVAR(1)),r($CTVAR(2)),q($CTVAR(1))]"}});
}

// t and u have no variables and p shares nothing with them, so there are three groups: the first
// two are wrapped, and u, being last, stays bare.
TEST_F(TransformationTable, LiteralsWithoutVariablesAreGroupsOfTheirOwn) {
    make_vars();
    check("t p u", f("k", {X}), list({atom("t"), f("p", {X, Y}), atom("u")}), false,
          {{qrewrite_cut, "[once([t]),once([p($CTVAR(0),$CTVAR(1))]),u]"},
           {qrewrite_once, "[once([t]),once([p($CTVAR(0),$CTVAR(1))]),u]"}});
}

// The pairs a,b and c,d come out whole, with no once nested inside once([a,b]), unlike the
// five-literal group in the first table test.
TEST_F(TransformationTable, TwoGroupsOfTwoAreNotRefined) {
    make_vars();
    check("pairs", f("k", {X}), list({f("a", {Y}), f("b", {Y}), f("c", {Z}), f("d", {Z})}), false,
          {{qrewrite_once, "[once([a($CTVAR(1)),b($CTVAR(1))]),c($CTVAR(2)),d($CTVAR(2))]"}});
}

// A single literal is one group, the last, and stays bare; the empty body [] gives [] under every
// transformation.
TEST_F(TransformationTable, OneLiteralAndEmptyBodies) {
    make_vars();
    check("one", f("k", {X}), list({f("p", {Y})}), false,
          {{qrewrite_cut, "[p($CTVAR(1))]"}, {qrewrite_once, "[p($CTVAR(1))]"}});
    check("empty", f("k", {X}), nil_atom, false,
          {{qrewrite_once, "[]"}, {qrewrite_cut, "[]"}, {qrewrite_dummy, "[]"}, {qrewrite_cut_nr, "[]"}});
}

// The smart store takes the first element as the fixed part (a {0,1}, b {2}) and c {1} as the
// rest. b shares nothing with c, so smart and smart_once drop it. dummy just flattens, and cut
// groups a with c through 1 and leaves b last.
TEST_F(TransformationTable, SmartDropsFixedGroupsThatShareNothingWithTheRest) {
    make_vars();
    check("smart", f("k", {X}), list({list({f("a", {X, Y}), f("b", {Z})}), f("c", {Y})}), true,
          {{qrewrite_smart, "[a($CTVAR(0),$CTVAR(1)),c($CTVAR(1))]"},
           {qrewrite_smart_once, "[a($CTVAR(0),$CTVAR(1)),c($CTVAR(1))]"},
           {qrewrite_dummy, "[a($CTVAR(0),$CTVAR(1)),b($CTVAR(2)),c($CTVAR(1))]"},
           {qrewrite_cut, "[once([a($CTVAR(0),$CTVAR(1)),c($CTVAR(1))]),b($CTVAR(2))]"}});
}

// b shares 2 with d, so smart keeps every literal in order. smart_once groups a, c and e through
// 1, and b with d through 2. Inside the first group, once a has bound 1, c and e share nothing
// more, so c is wrapped and e, being last, is not.
TEST_F(TransformationTable, SmartOnceSplitsWhatSmartKeeps) {
    make_vars();
    check("smart once", f("k", {X}),
          list({list({f("a", {X, Y}), f("b", {Z, W})}), f("c", {Y}), f("d", {Z}), f("e", {Y})}), true,
          {{qrewrite_smart, "[a($CTVAR(0),$CTVAR(1)),b($CTVAR(2),$CTVAR(3)),c($CTVAR(1)),d($CTVAR(2)),e($CTVAR(1))]"},
           {qrewrite_smart_once, "[once([a($CTVAR(0),$CTVAR(1)),once([c($CTVAR(1))]),e($CTVAR(1))]),b($CTVAR(2),$CTVAR(3)),d($CTVAR(2))]"}});
}

// A query stored without the smart store has no fixed part, and smart returns its body unchanged.
// A smart body with only a fixed part gives [] under smart and smart_once, since it has no rest to
// share with, while dummy still returns its literals.
TEST_F(TransformationTable, SmartWithoutFixedPartOrWithoutRest) {
    make_vars();
    check("no fixed part", f("k", {X}), list({f("a", {X, Y}), f("b", {Z})}), false,
          {{qrewrite_smart, "[a($CTVAR(0),$CTVAR(1)),b($CTVAR(2))]"}});
    make_vars();
    check("no rest", f("k", {X}), list({list({f("a", {X, Y})})}), true,
          {{qrewrite_smart, "[]"}, {qrewrite_smart_once, "[]"}, {qrewrite_dummy, "[a($CTVAR(0),$CTVAR(1))]"}});
}

// '$CTVAR'(SMALL_INT_MAX) counts as a variable number even though the store numbered none, so p
// and q are grouped through it. '$CTVAR'(-2) is an ordinary term with no variable, so r forms a
// group of its own.
TEST_F(TransformationTable, NumbersPastTheCountAreGroupedAndOddOnesAreTerms) {
    const term_cell far = s("$CTVAR", {integer(SMALL_INT_MAX)});
    const term_cell odd = s("$CTVAR", {integer(-2)});
    check("far", atom("k"), list({s("p", {far}), s("r", {odd}), s("q", {far})}), false,
          {{qrewrite_cut, "[once([p($CTVAR(134217727)),q($CTVAR(134217727))]),r($CTVAR(-2))]"},
           {qrewrite_once, "[once([p($CTVAR(134217727)),q($CTVAR(134217727))]),r($CTVAR(-2))]"}});
}

// ---- deep and long queries ----

// Runs body on a thread with a 64 KiB stack: a walk that recurses once per nesting level of a
// few thousand overflows it.
template <class Body>
void on_small_stack(Body body) {
    // The stack size is set through the attribute. The join makes the caller wait, so body, passed
    // by address, outlives the thread's use of it.
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 64 * 1024);
    pthread_t thread;
    // Captures nothing, so it converts to the plain function pointer that pthread_create takes.
    auto run = [](void *b) -> void * {
        (*static_cast<Body *>(b))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, run, &body), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// f(V0,V1), f(V1,V2) .. f(Vd-1,Vd), then z(Vd) .. z(V1): once f(Vi-1,Vi) has bound Vi, z(Vi)
// shares nothing more and the rest is one group, so the plan nests d - 1 levels deep:
// [f1, once([f2, once([.. [fd, zd] ..]), z2]), z1].
TEST_F(QrewriteTest, PlansNestedThousandsDeepAreMadeAndBuiltWithoutRecursion) {
    // Trace for d = 2: the key binds 0, and f1 {0,1} joins everything through 1. After f1, with 1
    // bound, f2 and z2 share 2 while z1 shares nothing, giving [f1, once([f2,z2]), z1], one level
    // deep.
    const int d = 1500;
    std::vector<term_cell> v{var()};
    std::vector<term_cell> literals;
    for (int i = 1; i <= d; ++i) {
        v.push_back(var());
        literals.push_back(s("f", {v[static_cast<size_t>(i - 1)], v[static_cast<size_t>(i)]}));
    }
    for (int i = d; i >= 1; --i) literals.push_back(s("z", {v[static_cast<size_t>(i)]}));
    term_cell body = nil_atom;
    // Built from the last literal backwards, so the list keeps the order the literals were made
    // in.
    for (auto l = literals.rbegin(); l != literals.rend(); ++l) body = gapic_build_pair(*l, body);
    const term_cell out = var();
    // Storing and transforming both run on the small stack, so a walk that recursed once per level
    // would overflow it.
    on_small_stack([&] {
        EXPECT_EQ(call(qrewrite_set_query, {s("k", {v[0]}), body}), 1);
        EXPECT_EQ(call(qrewrite_once, {body, out}), 1);
    });
    int depth = 0;
    term_cell level = value_of(out);
    // Each level is a list whose second element is the once(...) holding the next level; counting
    // down to the first level without one gives the depth.
    for (;;) {
        ASSERT_TRUE(is_list(level));
        const term_cell second = deref(list_pair(deref(list_pair(level)[1]))[0]);
        if (!is_structure(second) || std::string(gapic_symbol_name(*cell_ptr(second))) != "once") break;
        level = deref(cell_ptr(second)[1]);
        ++depth;
    }
    EXPECT_EQ(depth, d - 1);
    // The innermost group is fd with zd, here with d = 1500.
    EXPECT_EQ(text(level), "[f($CTVAR(1499),$CTVAR(1500)),z($CTVAR(1500))]");
}

// A chain of 100,000 literals through every transformation: the once transformations, which
// split the chain again after each literal, flatten it whole.
TEST(QueryPlanner, AHundredThousandLiteralChain) {
    // Literal 0, the key, has {0}, and literal i has {i-1,i}. A fixed_count of 2 makes literal 1
    // the fixed prefix; it shares 1 with literal 2, so smart drops nothing.
    const int n = 100000;
    std::vector<std::vector<int>> vars{{0}};
    for (int i = 1; i <= n; ++i) vars.push_back({i - 1, i});
    using qrewrite::Transformation;
    for (Transformation t : {Transformation::Cut, Transformation::CutNr, Transformation::Smart, Transformation::Dummy,
                             Transformation::Once, Transformation::OnceNr, Transformation::SmartOnce}) {
        // A fresh planner for each transformation, built from the same variable lists.
        qrewrite::QueryPlanner planner(vars, n + 1, 2);
        int plan = -1;
        on_small_stack([&] { plan = planner.run(t); });
        // The top plan is flat: n members, from literal 1 to literal n.
        const auto &members = planner.plan(plan).members;
        ASSERT_EQ(members.size(), static_cast<size_t>(n)) << static_cast<int>(t);
        EXPECT_EQ(members.front().value, 1);
        EXPECT_EQ(members.back().value, n);
    }
}

// ---- bad input: a message, failure, and the store as it was ----

TEST_F(QrewriteTest, BadInputFailsWithAMessageAndChangesNothing) {
    const term_cell X = var(), Y = var(), Z = var();
    const term_cell body = list({s("p", {X, Y}), s("q", {Y}), s("r", {Z})});
    ASSERT_EQ(call(qrewrite_set_query, {s("k", {X}), body}), 1);
    // The cut result of the good query, compared after each bad case to show the store still holds
    // it.
    const std::string before = transformed(qrewrite_cut, body);

    struct Bad {
        const char *label;
        Pred pred;
        term_cell first, second;
        const char *message;
    };
    // Used only in keys; it must stay unbound, so a failing store binds none of the key's
    // variables.
    const term_cell free_key = var();
    const term_cell loop = list({s("p", {X, Y})});
    // The tail is set to the list itself, making an endless list of p(X,Y).
    list_pair(loop)[1] = loop;
    const term_cell cyclic = s("p", {var()});
    // The argument cell points back at the term, so p's argument is p itself.
    cell_ptr(cyclic)[1] = cyclic;
    // All of these fail, returning 0 with a message on standard error, rather than raising: cyclic
    // terms, a smart store of [], and bodies whose length differs from the stored query's.
    const Bad cases[] = {
        {"cyclic body", qrewrite_set_query, s("k", {free_key}), loop, "qrewrite_set_query/2 - arg 2: the term is cyclic\n"},
        {"cyclic key", qrewrite_set_query_smart, cyclic, list({nil_atom}), "qrewrite_set_query_smart/2 - arg 1: the term is cyclic\n"},
        {"cyclic literal", qrewrite_once, list({cyclic, atom("b")}), var(), "qrewrite_once/2 - arg 1: the term is cyclic\n"},
        {"cyclic body given back", qrewrite_cut, loop, var(), "qrewrite_cut/2 - arg 1: the term is cyclic\n"},
        {"smart store of []", qrewrite_set_query_smart, s("k", {free_key}), nil_atom, "Term has invalid type!\n"},
        {"shorter body", qrewrite_cut, list({s("p", {X, Y})}), var(), "qrewrite_cut/2 - arg 1: the body does not match the stored query\n"},
        {"longer body", qrewrite_once, list({atom("a"), atom("b"), atom("c"), atom("d")}), var(), "qrewrite_once/2 - arg 1: the body does not match the stored query\n"},
    };
    for (const Bad &b : cases) {
        const auto c = capture([&] { EXPECT_EQ(call(b.pred, {b.first, b.second}), 0) << b.label; });
        EXPECT_EQ(c.err, b.message) << b.label;
        EXPECT_EQ(text(value_of(free_key)), "[var]") << b.label;
        // Only the transformations take an Out as second argument; for the stores, the second
        // argument is the body.
        if (b.pred != qrewrite_set_query_smart && b.pred != qrewrite_set_query) {
            EXPECT_EQ(text(value_of(b.second)), "[var]") << b.label;
        }
        EXPECT_EQ(transformed(qrewrite_cut, body), before) << b.label;
    }
}

// [[a,c]] puts the fixed part in another shape and [] is no smart body; both fail with a message,
// and the stored body still transforms afterwards.
TEST_F(QrewriteTest, SmartBodyOfAnotherShapeIsRefused) {
    const term_cell X = var(), Y = var();
    const term_cell body = list({list({s("a", {X, Y})}), s("c", {Y})});
    ASSERT_EQ(call(qrewrite_set_query_smart, {s("k", {X}), body}), 1);
    const auto c = capture([&] {
        EXPECT_EQ(transformed(qrewrite_smart, list({list({s("a", {X, Y}), s("c", {Y})})})), "failed");
        EXPECT_EQ(transformed(qrewrite_smart, nil_atom), "failed");
    });
    EXPECT_EQ(c.err, "qrewrite_smart/2 - arg 1: the body does not match the stored query\nTerm has invalid type!\n");
    EXPECT_EQ(transformed(qrewrite_smart, body), "[a($CTVAR(0),$CTVAR(1)),c($CTVAR(1))]");
}

// A body or part of one that is no proper list raises type_error(list, L) (the instantiation
// error for an open tail), a literal that is a number type_error(callable, G); the store and
// the caller's terms stay as they were.
TEST_F(QrewriteTest, BodiesThatAreNoListsOfGoalsRaise) {
    // T serves as an open tail and as a whole body in several cases, and must still be unbound
    // after each one.
    const term_cell X = var(), Y = var();
    const term_cell body = list({s("p", {X, Y}), s("q", {Y})});
    ASSERT_EQ(call(qrewrite_set_query, {s("k", {X}), body}), 1);
    const std::string before = transformed(qrewrite_cut, body);
    const term_cell T = var();
    const struct {
        const char *label;
        Pred pred;
        const char *predicate;
        term_cell first, second;
        const char *error;
    } cases[] = {
        {"stored atom", qrewrite_set_query, "/(qrewrite_set_query,2)", s("k", {var()}), atom("foo"), "type_error(list,foo)"},
        {"stored partial list", qrewrite_set_query, "/(qrewrite_set_query,2)", s("k", {var()}), list({s("p", {var()})}, T), "instantiation_error"},
        {"stored variable", qrewrite_set_query, "/(qrewrite_set_query,2)", s("k", {var()}), T, "instantiation_error"},
        {"stored improper list", qrewrite_set_query, "/(qrewrite_set_query,2)", s("k", {var()}), list({atom("a")}, atom("b")), "type_error(list,[a|b])"},
        {"stored number", qrewrite_set_query, "/(qrewrite_set_query,2)", s("k", {var()}), list({atom("a"), integer(3)}), "type_error(callable,3)"},
        {"stored float", qrewrite_set_query, "/(qrewrite_set_query,2)", s("k", {var()}), list({flt(1.5)}), "type_error(callable,1.5)"},
        {"number as key", qrewrite_set_query, "/(qrewrite_set_query,2)", integer(7), list({atom("a")}), "type_error(callable,7)"},
        {"smart atom", qrewrite_set_query_smart, "/(qrewrite_set_query_smart,2)", s("k", {var()}), atom("foo"), "type_error(list,foo)"},
        {"smart fixed part no list", qrewrite_set_query_smart, "/(qrewrite_set_query_smart,2)", s("k", {var()}), list({atom("a"), atom("b")}), "type_error(list,a)"},
        {"smart rest partial", qrewrite_set_query_smart, "/(qrewrite_set_query_smart,2)", s("k", {var()}), list({list({atom("a")})}, T), "instantiation_error"},
        {"smart variable", qrewrite_set_query_smart, "/(qrewrite_set_query_smart,2)", s("k", {var()}), T, "instantiation_error"},
        {"cut of an atom", qrewrite_cut, "/(qrewrite_cut,2)", atom("foo"), var(), "type_error(list,foo)"},
        {"cut of a variable", qrewrite_cut, "/(qrewrite_cut,2)", T, var(), "instantiation_error"},
        {"once of a partial list", qrewrite_once, "/(qrewrite_once,2)", list({s("p", {X, Y})}, T), var(), "instantiation_error"},
        {"cut_nr of a partial list", qrewrite_cut_nr, "/(qrewrite_cut_nr,2)", list({s("p", {X, Y})}, T), var(), "instantiation_error"},
        {"cut with a number", qrewrite_cut, "/(qrewrite_cut,2)", list({s("p", {X, Y}), integer(3)}), var(), "type_error(callable,3)"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(raised(c.pred, c.first, c.second), c.error) << c.label;
        // The context is the predicate indicator written in canonical form, /(Name,2).
        EXPECT_EQ(raised_context, c.predicate) << c.label;
        EXPECT_EQ(value_of(T), T) << c.label;
        EXPECT_EQ(transformed(qrewrite_cut, body), before) << c.label;
    }
}

// dummy gives [p(..),q(..)], and q(..) does not unify with zzz: the call fails and free is left
// unbound.
TEST_F(QrewriteTest, AnOutThatDoesNotMatchFailsAndStaysAsItWas) {
    const term_cell X = var(), Y = var();
    const term_cell body = list({s("p", {X}), s("q", {Y})});
    ASSERT_EQ(call(qrewrite_set_query, {s("k", {X}), body}), 1);
    const term_cell free = var();
    const term_cell out = list({free, atom("zzz")});
    EXPECT_EQ(call(qrewrite_dummy, {body, out}), 0);
    EXPECT_EQ(text(value_of(free)), "[var]");
    EXPECT_EQ(transformed(qrewrite_dummy, body), "[p($CTVAR(0)),q($CTVAR(1))]");
}

}  // namespace

