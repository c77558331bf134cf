/*
 * Checks the term-access layer that foreign predicates use on the machine m. It covers the
 * term-ref stack and symbol slots growing, list length and cycle detection, list fillers and
 * builders, printing, binding with trailing, undone unification, typed readers, handles, heap
 * requests, constructor arguments and CTerm views. Most checks also pin the exact captured
 * message, because the readers report a wrong kind of term and then return false.
 */
#include <sstream>

#include "bridge_fixture.h"
#include "gapic/arrays.h"
#include "gapic/object_predicates.h"
#include "gapic/prolog_array.h"

namespace bridge_test {
namespace {

using TermAccessTest = BridgeTest;

TEST_F(TermAccessTest, PushingPastCapacityDoublesAndKeepsEarlierValues) {
    const int32_t capacity = m->term_ref_capacity;
    // capacity + 1 pushes overflow once, so capacity doubles exactly once, and the earlier values
    // must have been carried across.
    for (int32_t i = 0; i <= capacity; ++i) gapic_push_ref(make_int(i));
    EXPECT_EQ(m->term_ref_capacity, 2 * capacity);
    for (int32_t i = 0; i <= capacity; ++i) EXPECT_EQ(gapic_ref(i), make_int(i));
}

TEST_F(TermAccessTest, SymbolSlotsAreTakenReleasedAndGrownThroughTheEngine) {
    std::vector<int *> taken;
    const int32_t capacity = m->symbol_slot_capacity;
    for (int32_t i = 0; i <= capacity; ++i) taken.push_back(gapic_take_symbol());
    EXPECT_GT(m->symbol_slot_capacity, capacity);
    EXPECT_EQ(gapic_symbol_cell(taken.back()), nil_atom);
    const int index = *taken.back();
    for (int *r : taken) gapic_release_symbol(r);
    // Slots are released in the order they were taken, so the free-list head ends on the last one
    // released, the newest slot.
    EXPECT_EQ(m->symbol_slot_free, index);
}

TEST_F(TermAccessTest, ListLengthsOfProperPartialAndImproperLists) {
    const term_cell partial = list({atom("a"), atom("b")}, var());
    const term_cell improper = list({atom("a")}, atom("b"));
    // listLength counts the two pairs of a partial list without complaint. list_length with an out
    // count returns false for it and prints its message on stdout.
    EXPECT_EQ(listLength(ref(partial)), 2);
    struct Case {
        term_cell list;
        bool proper;
        const char *message;
    } cases[] = {
        {list({integer(1), integer(2)}), true, ""},
        {nil_atom, true, ""},
        {partial, false,
         "bridgelib: list_length: arg 1 is not a list (last element is not a functor; failing ...\n"},
        {improper, false,
         "bridgelib: list_length: arg 1 is not a list (last element is not nil; failing ...\n"},
    };
    for (const Case &c : cases) {
        int n = -1;
        auto out = capture([&] { EXPECT_EQ(list_length(ref(c.list), &n), c.proper); });
        EXPECT_EQ(out.out, c.message);
    }
}

TEST_F(TermAccessTest, CyclicListsRaiseTypeErrorListFromTheForeignCall) {
    // [1, 2, 3 | ...] whose last tail comes back to the pair `back` steps from the front.
    const auto cyclic_list = [this](int back) {
        const term_cell l = list({integer(1), integer(2), integer(3)}, var());
        // last points at the tail cell of the third pair, which is overwritten to close the cycle.
        term_cell *last = cell_ptr(deref(list_pair(deref(list_pair(deref(list_pair(l)[1]))[1]))[1]));
        term_cell target = l;
        // back 0 closes the cycle on the first pair. back 2 closes it on the third pair, whose
        // tail then points to itself after a lead-in of two pairs.
        for (int i = 0; i < back; ++i) target = deref(list_pair(target)[1]);
        *last = target;
        return l;
    };
    // The cycle closing on the first pair, and on a later one (a list with a lead-in).
    for (int back : {0, 2}) {
        const term_cell l = cyclic_list(back);
        // listLength throws gapic_error on a cycle. The foreign call instead returns FOREIGN_RAISE
        // and leaves its error term in m->A[1].
        EXPECT_THROW(listLength(ref(l)), gapic_error);
        const term_cell h = var();
        ASSERT_EQ(call(new_c_object, {atom("int_array"), h}), 1);
        ASSERT_EQ(call(int_array_set_list, {deref(h), l}), FOREIGN_RAISE);
        // error(type_error(list, L), int_array_set_list/2), L the list given (cyclic: not printed).
        const term_cell *ball = cell_ptr(deref(m->A[1]));
        ASSERT_EQ(ball[0], functor_header_cell(0, 2, "error"));
        const term_cell *formal = cell_ptr(deref(ball[1]));
        EXPECT_EQ(formal[0], functor_header_cell(0, 2, "type_error"));
        EXPECT_EQ(deref(formal[1]), atom("list"));
        EXPECT_EQ(deref(formal[2]), l);
        EXPECT_EQ(text(ball[2]), "/(int_array_set_list,2)");
        EXPECT_THROW(text(l), gapic_error);  // nor is it printed
    }
}

TEST_F(TermAccessTest, FillIntegerListWalksAtMostNCells) {
    int out[3] = {-7, -7, -7};
    // n = 2 stops the walk after two cells. The return counts cells walked and the atom x is
    // skipped, so out[1] stays untouched.
    EXPECT_EQ(fillIntegerList(ref(list({integer(1), atom("x"), integer(3)})), out, 2), 2);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], -7);
    int ids[2] = {-7, -7};
    EXPECT_EQ(fillPrologIDList(ref(list({handle(5), atom("x")})), ids, 2), 2);
    EXPECT_EQ(ids[0], 5);
    EXPECT_EQ(ids[1], -7);
}

TEST_F(TermAccessTest, PrintTermWritesPlainNotation) {
    const term_cell t = s("f", {list({integer(1), integer(2)}, var()), s("g", {atom("a")})});
    EXPECT_EQ(text(t), "f([1,2|[var]],g(a))");
    EXPECT_EQ(text(list({flt(2.5), atom("it's")})), "[2.5,it's]");
    // A long right-nested term prints without deep recursion.
    term_cell chain = atom("end");
    for (int i = 0; i < 50000; ++i) chain = s("c", {integer(i % 10), chain});
    // Each link adds c(, a digit, a comma and a closing parenthesis, five characters, and end adds
    // three: 50000 * 5 + 3.
    EXPECT_EQ(text(chain).size(), 50000u * 5 + 3);
}

TEST_F(TermAccessTest, ListBuildersKeepTheirOrder) {
    GapicListCons back;
    GapicListConsC front;
    for (const char *name : {"a", "b", "c"}) {
        gapic_ref(back.head) = atom(name);
        gapic_ref(front.head) = atom(name);
        ASSERT_TRUE(back.addHeadToList());
        ASSERT_TRUE(front.addHeadToList());
    }
    ASSERT_TRUE(front.finishList());
    // GapicListCons puts each head in front, which reverses the order. GapicListConsC appends and
    // needs finishList to close the list.
    EXPECT_EQ(text(gapic_ref(back.list)), "[c,b,a]");
    EXPECT_EQ(text(gapic_ref(front.list)), "[a,b,c]");

    GapicListConsB joined;
    gapic_ref(joined.head) = atom("z");
    joined.addHeadToList();
    ASSERT_TRUE(joined.addListToList(ref(list({atom("x"), atom("y")}))));
    ASSERT_TRUE(joined.addListToList(ref(list({atom("w")}))));
    ASSERT_TRUE(joined.addListToList(ref(atom("not_a_list"))));
    // addListToList puts a whole list in front: [z], then [x,y,z], then [w,x,y,z]. A non-list adds
    // nothing yet still returns true.
    EXPECT_EQ(text(gapic_ref(joined.list)), "[w,x,y,z]");
}

TEST_F(TermAccessTest, DirectBindingBindsComparesAndTrailsOnlyBelowHB) {
    const term_cell old_var = var();
    push_choicepoint();  // HB = H: old_var lies below it
    const term_cell new_var = var();
    uint32_t *tr = m->TR;
    EXPECT_TRUE(gapic_bind_int(ref(new_var), 7));
    // new_var was made after the choicepoint, above HB, so binding it leaves no trail entry;
    // binding old_var, below HB, costs one.
    EXPECT_EQ(m->TR, tr);
    EXPECT_TRUE(gapic_bind_int(ref(old_var), 7));
    EXPECT_EQ(m->TR, tr + 1);
    auto c = capture([&] {
        EXPECT_TRUE(gapic_bind_int(ref(old_var), 7));
        EXPECT_FALSE(gapic_bind_int(ref(old_var), 8));
        // A bound output is compared instead of rebound, and 2^27 = 134217728 is refused as out of
        // range.
        EXPECT_FALSE(gapic_bind_int(ref(var()), 1L << 27));
    });
    EXPECT_EQ(c.err, "Integer out of range: 134217728\n");
    EXPECT_TRUE(gapic_bind_float(ref(flt(0.5)), 0.5));
    const term_cell f = var();
    EXPECT_TRUE(gapic_bind_float(ref(f), 1.25));
    EXPECT_EQ(text(f), "1.25");
    backtrack();
    // The trail entry lets backtracking unbind old_var.
    EXPECT_TRUE(is_unbound(deref(old_var)));
}

TEST_F(TermAccessTest, AnAttributedOutputIsBoundThroughTheEngineSoItsGoalWakes) {
    const term_cell attribute = list({atom("mod"), atom("value")});
    term_cell *attvar = m->H;
    // An attributed variable built by hand: a TAG_ATTVAR cell followed by its attribute list.
    attvar[0] = TAG_ATTVAR;
    attvar[1] = attribute;
    m->H += 2;
    EXPECT_TRUE(gapic_bind_int(ref(make_ref(attvar)), 5));
    // The woken count shows the binding took the engine's path, which also overwrote the variable
    // cell with 5.
    EXPECT_EQ(m->woken_count, 2);
    EXPECT_EQ(attvar[0], integer(5));
    EXPECT_EQ(m->live_heap_limit, nullptr);
}

TEST_F(TermAccessTest, FailedUnificationUndoesItsBindingsAndKeepsTheWokenCount) {
    const term_cell x = var();
    const term_cell y = var();
    m->woken_count = 4;
    // x and y may be bound before a meets b, but the failure must undo every binding, empty the
    // trail and leave woken_count as set.
    EXPECT_FALSE(gapic_unify(s("f", {x, y, atom("a")}), s("f", {integer(1), integer(2), atom("b")})));
    EXPECT_TRUE(is_unbound(deref(x)));
    EXPECT_TRUE(is_unbound(deref(y)));
    EXPECT_EQ(m->TR, m->trail_start);
    EXPECT_EQ(m->woken_count, 4);
    m->woken_count = 0;
}

TEST_F(TermAccessTest, ReadersRejectOtherKindsWithTheMessage) {
    int i = 0;
    double d = 0;
    term_cell a = 0;
    long arg = 0;
    auto c = capture([&] {
        EXPECT_FALSE(gapic_get_int(ref(atom("x")), &i));
        EXPECT_FALSE(gapic_get_float(ref(integer(3)), &d));
        EXPECT_FALSE(gapic_get_atom(ref(integer(3)), &a));
        EXPECT_FALSE(gapic_get_arg(ref(atom("x")), 1, &arg));
    });
    EXPECT_EQ(c.err, "Term has invalid type!\nTerm has invalid type!\n"
                     "Term has invalid type!\nTerm has invalid type!\n");
    // A failed gapic_get_arg leaves nil in its output ref.
    EXPECT_EQ(gapic_ref(arg), nil_atom);
    c = capture([&] { EXPECT_FALSE(gapic_get_arg(ref(s("f", {atom("a")})), 2, &arg)); });
    EXPECT_EQ(c.err, "Not that many arguments in functor\n");
    EXPECT_TRUE(gapic_get_arg(ref(s("f", {atom("a"), integer(9)})), 2, &arg));
    EXPECT_EQ(gapic_ref(arg), integer(9));
}

TEST_F(TermAccessTest, HandlesAreBuiltAndReadBack) {
    const int32_t before = m->term_ref_count;
    const long h = IntToPrologID(5);
    // Building the handle pushes two term refs, and the handle prints as gapicgc(5).
    EXPECT_EQ(m->term_ref_count, before + 2);
    EXPECT_EQ(text(gapic_ref(h)), "gapicgc(5)");
    int id = -1;
    EXPECT_EQ(PrologIDToInt(h, &id), 1);
    EXPECT_EQ(id, 5);
    for (term_cell t : {atom("a"), integer(5), s("foo", {integer(1)}), s("gapicgc", {atom("x")})}) {
        // PrologIDToInt silently rejects anything but gapicgc with an integer argument.
        auto c = capture([&] { EXPECT_EQ(PrologIDToInt(ref(t), &id), 0); });
        EXPECT_EQ(c.err, "");
    }
}

TEST_F(TermAccessTest, AnImpossibleHeapRequestIsRefusedWithAMessage) {
    term_cell *h = m->H;
    auto c = capture([&] {
        EXPECT_FALSE(gapic_heap_room(-1));
        EXPECT_FALSE(gapic_heap_room(1L << 40));
    });
    EXPECT_NE(c.err.find("heap request of -1 cells refused"), std::string::npos);
    // Neither a negative nor a huge request moves H.
    EXPECT_EQ(m->H, h);
}

TEST_F(TermAccessTest, GetTermArgForConstructChecksTheTopFunctor) {
    GAPIC_functor size("size", 1);
    EXPECT_EQ(gapic_ref(GetTermArgForConstruct("t: ", ref(s("size", {integer(3)})), size, 1)),
              integer(3));
    try {
        // A different top functor throws with the caller's prefix in front of the message.
        GetTermArgForConstruct("t: ", ref(s("other", {integer(3)})), size, 1);
        FAIL();
    } catch (const GapicObjectCreationError &e) {
        EXPECT_STREQ(e.message, "t: GetTermArgForConstruct: incorrect top functor");
    }
    auto c = capture([&] {
        // An integer is neither an atom nor a structure, so it is reported on stderr and then
        // thrown.
        EXPECT_THROW(GetTermArgForConstruct("t: ", ref(integer(1)), size, 1), GapicObjectCreationError);
    });
    EXPECT_EQ(c.err, "Term is not an atom nor a structure\n");
}

TEST_F(TermAccessTest, TermViewsOfIntegersAndAtoms) {
    std::unique_ptr<CTerm> i(GAPIC_createCTerm(ref(integer(4))));
    std::unique_ptr<CTerm> a(GAPIC_createCTerm(ref(atom("k"))));
    // An integer view binds to a fresh variable, and an atom view fails against a different atom.
    // Floats have no view at all.
    EXPECT_TRUE(i->bindTo(ref(var())));
    EXPECT_FALSE(a->bindTo(ref(atom("j"))));
    std::ostringstream os;
    a->print(os);
    EXPECT_EQ(os.str(), "k");
    auto c = capture([&] { EXPECT_EQ(GAPIC_createCTerm(ref(flt(1.0))), nullptr); });
    EXPECT_EQ(c.err, "No CTerm available for this type of term\n");
}

}  // namespace
}  // namespace bridge_test
