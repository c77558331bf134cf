/*
 * Tests the findall collection builtins: findall_init opens a numbered collection, the add builtin
 * copies each solution into storage apart from the heap, and get_solutions copies them back as an
 * open list whose tail is a fresh variable and closes the collection. The fixture calls both
 * builtins through args and builds long lists and structures straight on the heap with m->H. Once
 * every open collection is closed, or reset_findall_state has run, findall_init hands out the
 * lowest numbers again.
 */
#include "builtin_machine.h"
#include "services/findall.h"

namespace {

class Findall : public BuiltinMachine {
public:
    // Passes the solution and the handle, as an integer term, to the add builtin and returns its
    // result, 1 on success and 0 on failure.
    int add(term_cell solution, int32_t handle) {
        args({solution, integer(handle)});
        return b_dollar_dollar_findall_add_2(m);
    }
    // The collected list and its tail, read back after get_solutions.
    struct result {
        int ok;
        term_cell list, tail;
    };
    // Both outputs start as fresh variables for the builtin to bind. The handle is taken as a
    // term, so tests can also pass forged handles such as atoms.
    result get(term_cell handle) {
        const term_cell list = var(), tail = var();
        args({list, tail, handle});
        return {b_dollar_dollar_findall_get_solutions_3(m), list, tail};
    }
    // Builds [0,...,n-1] on the heap from the back, one two-cell pair per element. For n = 2 the
    // first pair is (1, []) and the second (0, ref to the first). n = 0 gives [].
    term_cell long_list(int n) {
        term_cell l = nil_atom;
        for (int i = n - 1; i >= 0; --i) {
            term_cell *pair = m->H;
            pair[0] = integer(i);
            pair[1] = l;
            m->H += 2;
            l = make_list(pair);
        }
        return l;
    }
};

TEST_F(Findall, NoSolutionsGiveListAndTailAsOneVariable) {
    const int32_t h = findall_init();
    const result r = get(integer(h));
    ASSERT_EQ(r.ok, 1);
    EXPECT_TRUE(same_variable(r.list, r.tail));
    // The open count is back to h, the count from before init, so get closed the collection.
    EXPECT_EQ(findall_open_count(), h);
}

TEST_F(Findall, SolutionsAreCopiedOutOfTheHeapAndBackWithFreshVariables) {
    const int32_t h = findall_init();
    term_cell *heap_before = m->H;
    const term_cell x = var();
    ASSERT_EQ(add(atom("a"), h), 1);
    ASSERT_EQ(add(s("f", {x, x, var()}), h), 1);
    ASSERT_EQ(add(flt(1.5), h), 1);
    ASSERT_EQ(add(long_list(5000), h), 1);  // longer than one chunk
    term_cell *big = m->H;
    // A 6000-argument structure built by hand: a header cell, then one integer per argument, 6001
    // cells in all.
    big[0] = functor_header_cell(0, 6000, "big");
    for (int i = 1; i <= 6000; ++i) big[i] = integer(i);
    m->H += 6001;
    ASSERT_EQ(add(make_ref(big), h), 1);  // one structure larger than a chunk
    // Backtracking takes the heap back; the solutions live elsewhere.
    m->H = heap_before;
    // Overwrites the cells the solutions came from, so a returned list that still pointed into the
    // old heap would show garbage atoms.
    for (int i = 0; i < 20000; ++i) *m->H++ = atom("garbage");
    const result r = get(integer(h));
    ASSERT_EQ(r.ok, 1);
    term_cell rest = deref(r.list);
    std::vector<term_cell> items;
    while (is_list(rest)) {
        items.push_back(list_pair(rest)[0]);
        rest = deref(list_pair(rest)[1]);
    }
    // The walk stops at an unbound end, which must be the very variable returned as the tail.
    EXPECT_TRUE(same_variable(rest, r.tail));
    ASSERT_EQ(items.size(), 5u);
    EXPECT_EQ(show(items[0]), "a");
    EXPECT_EQ(show(items[1]), "f(_,_,_)");
    // The two occurrences of x share one fresh variable in the copy, while the third argument gets
    // its own.
    EXPECT_TRUE(same_variable(arg_of(items[1], 1), arg_of(items[1], 2)));
    EXPECT_FALSE(same_variable(arg_of(items[1], 1), arg_of(items[1], 3)));
    EXPECT_EQ(show(items[2]), "1.5");
    int n = 0;
    for (term_cell l = deref(items[3]); is_list(l); l = deref(list_pair(l)[1]), ++n)
        ASSERT_EQ(int_value(deref(list_pair(l)[0])), n);
    EXPECT_EQ(n, 5000);
    // Cell 0 of the copied structure is its header with arity 6000; cells 1 to 6000 are the
    // arguments.
    const term_cell *copy = cell_ptr(deref(items[4]));
    EXPECT_EQ(structure_arity(copy[0]), 6000u);
    EXPECT_EQ(int_value(copy[1]), 1);
    EXPECT_EQ(int_value(copy[6000]), 6000);
}

TEST_F(Findall, AttributedVariableSolutionKeepsItsAttributesThroughBothCopies) {
    const int32_t h = findall_init();
    // An attributed variable takes two heap cells: the TAG_ATTVAR header and its attribute list,
    // [m, v(Self)], which refers back to the variable itself.
    term_cell *av = m->H;
    av[0] = TAG_ATTVAR;
    m->H += 2;
    av[1] = list({atom("m"), s("v", {make_ref(av)})});  // the attribute names the variable
    ASSERT_EQ(add(atom("first"), h), 1);
    // after a long list, so that the copy goes on in a new chunk
    ASSERT_EQ(add(list({long_list(3000), make_ref(av), make_ref(av)}), h), 1);
    ASSERT_EQ(add(atom("last"), h), 1);
    const result r = get(integer(h));
    ASSERT_EQ(r.ok, 1);
    // The second solution is the head of the tail of r.list.
    const term_cell second = deref(list_pair(deref(list_pair(deref(r.list))[1]))[0]);
    const term_cell rest = deref(list_pair(second)[1]);  // [copy, copy]
    const term_cell copy = deref(list_pair(rest)[0]);
    ASSERT_TRUE(is_attvar_header(*cell_ptr(copy)));
    // The copy sits at a new address. Both occurrences lead to that one copy, so sharing survives
    // the round trip.
    EXPECT_NE(cell_ptr(copy), av);
    EXPECT_EQ(deref(list_pair(deref(list_pair(rest)[1]))[0]), copy);  // one copy for both
    EXPECT_EQ(show(cell_ptr(copy)[1]), "[m,v(<attvar>)]");
    const term_cell v = deref(list_pair(deref(list_pair(deref(cell_ptr(copy)[1]))[1]))[0]);
    // The copied attribute's v/1 argument points at the copy, not at the source, so the cycle is
    // rebuilt inside the copy.
    EXPECT_EQ(deref(arg_of(v, 1)), copy);
    EXPECT_EQ(show(r.list).substr(0, 8), "[first,[");
    EXPECT_EQ(av[0], static_cast<term_cell>(TAG_ATTVAR));  // the source is as it was
}

TEST_F(Findall, NestedCollectionsReuseRecordsInStackOrderAndTheTableGrows) {
    std::vector<int32_t> handles;
    for (int i = 0; i < 120; ++i) handles.push_back(findall_init());
    for (int i = 0; i < 120; ++i) EXPECT_EQ(handles[i], handles[0] + i);
    // Closed newest first; each list holds its single solution and an unbound tail, shown as
    // [i|_].
    for (int i = 119; i >= 0; --i) {
        ASSERT_EQ(add(integer(i), handles[i]), 1);
        const result r = get(integer(handles[i]));
        ASSERT_EQ(r.ok, 1);
        EXPECT_EQ(show(r.list), "[" + std::to_string(i) + "|_]");
    }
    // With all 120 closed, init returns the first handle again. The last get closes it, so the
    // test leaves nothing open.
    EXPECT_EQ(findall_init(), handles[0]);
    get(integer(handles[0]));
}

TEST_F(Findall, ForgedHandlesFailWithAMessage) {
    const int32_t h = findall_init();
    // h is now closed, so it counts as forged next to a negative number, a large number and an
    // atom.
    ASSERT_EQ(get(integer(h)).ok, 1);  // released
    for (term_cell handle : {integer(h), integer(-1), integer(1000), atom("x")}) {
        // For each forged handle, add and get both fail and the message goes to standard error.
        testing::internal::CaptureStderr();
        args({atom("a"), handle});
        EXPECT_EQ(b_dollar_dollar_findall_add_2(m), 0);
        EXPECT_EQ(get(handle).ok, 0);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("no open findall collection"), std::string::npos);
    }
}

TEST_F(Findall, ResetClosesEveryOpenCollection) {
    const int32_t outer = findall_init();
    ASSERT_EQ(add(long_list(6000), outer), 1);  // holds a second chunk
    findall_init();
    // Closes the outer collection, with its extra chunk, and the inner one, without any get.
    reset_findall_state();
    EXPECT_EQ(findall_open_count(), 0);
    testing::internal::CaptureStderr();
    // outer no longer names an open collection. Its message is captured only to keep it out of the
    // test output.
    EXPECT_EQ(add(atom("a"), outer), 0);
    testing::internal::GetCapturedStderr();
    const int32_t h = findall_init();
    // After the reset, numbering starts again at 0.
    EXPECT_EQ(h, 0);
    ASSERT_EQ(add(atom("b"), h), 1);
    EXPECT_EQ(show(get(integer(h)).list), "[b|_]");
}

}  // namespace
