// Nominal and real targets, groups of targets and the target vector.
#include "nodemetrics_fixture.h"

namespace nodemetrics_test {
namespace {

// Fixture with a printing helper and a real-valued target builder.
class TargetsTest : public NodemetricsTest {
protected:
    std::string printed(term_cell h) { return capture([&] { EXPECT_EQ(call(print_c_object, {h}), 1); }).out; }
    // Creates a stored_real_attribute with one example per value and sets example e to the e-th
    // value.
    term_cell real_target(std::initializer_list<double> values) {
        const term_cell t = create("stored_real_attribute", integer(static_cast<int>(values.size())));
        int e = 0;
        for (double v : values) EXPECT_EQ(call(sra_set_value, {t, integer(e++), flt(v)}), 1);
        return t;
    }
};

TEST_F(TargetsTest, NominalAttribute) {
    // The class values are a, 7 and c. There are 4 examples, and every example starts at class
    // index 0, so all print as a.
    const term_cell t = create("stored_nominal_attribute", s("f", {list({atom("a"), integer(7), atom("c")}), integer(4)}));
    EXPECT_EQ(printed(t), "{a,a,a,a}");
    EXPECT_EQ(call(sna_set_value, {t, integer(1), integer(1)}), 1);
    EXPECT_EQ(call(sna_set_value, {t, integer(3), integer(2)}), 1);
    // Example 1 got class index 1 (7), and example 3 got class index 2 (c).
    EXPECT_EQ(printed(t), "{a,7,a,c}");
    const term_cell info = var();
    EXPECT_EQ(call(sna_get_info, {t, info}), 1);
    // sna_get_info lists the class values in their order.
    EXPECT_EQ(text(info), "[a,7,c]");
    EXPECT_EQ(call(sa_select_target, {t, atom("e2"), var()}), 1);  // e2 is example 1
    const term_cell value = var(), index = var();
    EXPECT_EQ(call(sa_get_target_ref, {t, value}), 1);
    EXPECT_EQ(call(sa_get_index_target_ref, {t, index}), 1);
    EXPECT_EQ(deref(value), integer(7));
    // The target reference is the class value 7, and the index reference is its class index 1.
    EXPECT_EQ(deref(index), integer(1));
    EXPECT_EQ(call(sa_resize, {t, integer(9)}), 1);  // a nominal attribute keeps its examples
    EXPECT_EQ(printed(t), "{a,7,a,c}");
}

TEST_F(TargetsTest, RealAttribute) {
    const term_cell t = real_target({1.5, -2.0});
    EXPECT_EQ(printed(t), "{1.5,-2}");
    EXPECT_EQ(call(sa_select_target, {t, integer(1), var()}), 1);
    const term_cell value = var(), index = var();
    EXPECT_EQ(call(sa_get_target_ref, {t, value}), 1);
    EXPECT_EQ(call(sa_get_index_target_ref, {t, index}), 1);
    // For a real target, both the value and the index reference give the stored value -2.
    EXPECT_EQ(text(value), "-2");
    EXPECT_EQ(text(index), "-2");
    EXPECT_EQ(call(sra_get_value, {t, integer(0), flt(1.5)}), 1);
    // Resizing a real attribute gives it three examples, all 0, and drops the old values.
    EXPECT_EQ(call(sa_resize, {t, integer(3)}), 1);
    EXPECT_EQ(printed(t), "{0,0,0}");
}

// Every example number is checked against the current size, whether it is read, set or selected.
TEST_F(TargetsTest, ExamplesAreCheckedAgainstTheSize) {
    const term_cell nominal = nominal_target(2, 2);
    const term_cell real = real_target({1.0});
    auto c = capture([&] {
        EXPECT_EQ(call(sa_select_target, {nominal, integer(2), var()}), 0);
        EXPECT_EQ(call(sna_set_value, {nominal, integer(-1), integer(0)}), 0);
        EXPECT_EQ(call(sra_get_value, {real, integer(1), var()}), 0);
        EXPECT_EQ(call(sra_set_value, {real, integer(5), flt(0.0)}), 0);
        EXPECT_EQ(call(sa_resize, {real, integer(-1)}), 0);
    });
    EXPECT_EQ(c.err,
              "stored_nominal_attribute: no example 2 (examples: 2)\n"
              "sna_set_value/3: no example -1 (examples: 2)\n"
              "sra_get_value/3: no example 1 (examples: 1)\n"
              "stored_real_attribute: no example 5 (examples: 1)\n"
              "stored_real_attribute: a negative number of examples: -1\n");
    // The refused set and resize left the one real example at 1.
    EXPECT_EQ(printed(real), "{1}");
}

// Each predicate accepts only its own class of target.
TEST_F(TargetsTest, OneClassPredicatesCheckTheClass) {
    const term_cell nominal = nominal_target(2, 2);
    const term_cell real = real_target({1.0});
    const term_cell plain = var();
    EXPECT_EQ(call(new_c_object, {atom("target_value"), plain}), 1);
    auto c = capture([&] {
        EXPECT_EQ(call(sra_get_value, {nominal, integer(0), var()}), 0);  // quiet look-up
        EXPECT_EQ(call(sna_set_value, {real, integer(0), integer(0)}), 0);
        EXPECT_EQ(call(sa_resize, {deref(plain), integer(3)}), 0);
    });
    EXPECT_EQ(c.err,
              "sra_get_value/3 - arg 1: invalid c object ID \n"
              "HeapGetFromTerm returns 0\nsna_set_value/3 - arg 1: invalid c object ID \n"
              "HeapGetFromTerm returns 0\nsa_resize/2 - arg 1: invalid c object ID \n");
    // A plain target_value can be created and printed, but it has no examples to resize.
    EXPECT_EQ(printed(deref(plain)), "TargetValue");
}

TEST_F(TargetsTest, CreationRefusesBadValuesAndSizes) {
    std::vector<term_cell> many;
    term_cell values = nil_atom;
    // Each pass puts the next integer in front, giving 257 class values, one more than is allowed.
    for (int i = 0; i < 257; ++i) values = list({integer(i)}, values);
    const term_cell stat = create("weightcount_es", nil_atom);
    struct Case {
        const char *type;
        term_cell init;
        const char *message;
    };
    const Case cases[] = {
        {"stored_nominal_attribute", s("f", {values, integer(1)}), "stored_nominal_attribute: more than 256 class values\n"},
        {"stored_nominal_attribute", s("f", {list({atom("a"), flt(1.0)}), integer(1)}),
         "stored_nominal_attribute: class value 2 is neither an integer nor an atom\n"},
        {"stored_nominal_attribute", s("f", {list({atom("a")}), integer(-3)}),
         "stored_nominal_attribute: a negative number of examples: -3\n"},
        {"stored_real_attribute", integer(-1), "stored_real_attribute: a negative number of examples: -1\n"},
        {"group_sa", list({stat}), "group_sa: element 1 of the list is no stored attribute\n"},
    };
    // Each case must be refused with exactly its message. Class values are numbered from 1.
    for (const Case &k : cases) EXPECT_EQ(refused(k.type, k.init), k.message) << k.type;
    // What is only unusual is kept: no structure, no integer.
    EXPECT_EQ(printed(create("stored_nominal_attribute", atom("x"))), "{}");
    EXPECT_EQ(printed(create("stored_nominal_attribute", s("f", {nil_atom, atom("y")}))), "{}");
    EXPECT_EQ(printed(create("stored_real_attribute", atom("x"))), "{}");
}

TEST_F(TargetsTest, GroupOfTargets) {
    const term_cell nominal = nominal_target(2, 2, {0, 1});
    const term_cell real = real_target({0.5, 2.5});
    const term_cell g = create("group_sa", list({nominal, real}));
    EXPECT_EQ(printed(g), "\n{a,b}\n{0.5,2.5}");
    // Selecting example 1 selects it in every member, so the target reference is the list of
    // members' values [b,2.5].
    EXPECT_EQ(call(sa_select_target, {g, integer(1), var()}), 1);
    const term_cell value = var();
    EXPECT_EQ(call(sa_get_target_ref, {g, value}), 1);
    EXPECT_EQ(text(value), "[b,2.5]");
    // The index reference of a group is the list of members' indices: class index 1 for the
    // nominal member, and the value 2.5 for the real one.
    EXPECT_EQ(call(sa_get_index_target_ref, {g, list({integer(1), flt(2.5)})}), 1);
    uint32_t *trail = m->TR;
    // Example 1's class index is 1, not 0, so unification fails. The trail must be as it was
    // before the call.
    EXPECT_EQ(call(sa_get_index_target_ref, {g, list({integer(0), var()})}), 0);
    EXPECT_EQ(m->TR, trail);
    // A copy has copies of the members.
    const term_cell copy = var();
    EXPECT_EQ(call(target_value_get_copy, {g, copy}), 1);
    // The change to the original does not reach the copy made before it; target_value_copy_from
    // then brings in the 9.
    EXPECT_EQ(call(sra_set_value, {real, integer(0), flt(9.0)}), 1);
    EXPECT_EQ(printed(deref(copy)), "\n{a,b}\n{0.5,2.5}");
    EXPECT_EQ(call(target_value_copy_from, {deref(copy), g}), 1);
    EXPECT_EQ(printed(deref(copy)), "\n{a,b}\n{9,2.5}");
}

TEST_F(TargetsTest, CopiesBetweenTargets) {
    const term_cell a = nominal_target(2, 3, {1, 1, 1});
    const term_cell b = nominal_target(2, 2);
    // Only the common length of two examples is copied: example 2 of a is not used, and b becomes
    // {b,b}.
    EXPECT_EQ(call(target_value_copy_from, {b, a}), 1);  // the common length
    EXPECT_EQ(printed(b), "{b,b}");
    auto c = capture([&] { EXPECT_EQ(call(target_value_copy_from, {b, real_target({1.0})}), 0); });
    EXPECT_EQ(c.err, "stored_nominal_attribute: can only copy from a stored_nominal_attribute\n");
    // copy_c_object/2 copies the current example and selects it.
    EXPECT_EQ(call(sa_select_target, {a, integer(2), var()}), 1);
    const term_cell copy = var();
    EXPECT_EQ(call(target_value_get_copy, {a, copy}), 1);
    EXPECT_EQ(call(sa_select_target, {deref(copy), integer(0), var()}), 1);
    EXPECT_EQ(call(sna_set_value, {deref(copy), integer(2), integer(0)}), 1);
    // Only the selection moves from a to copy, so copy's current example becomes 2. Its own
    // example 2 keeps the class 0 set above, while a's example 2 has class 1.
    EXPECT_EQ(call(copy_c_object, {integer(id_of(deref(copy))), integer(id_of(a))}), 1);
    EXPECT_EQ(call(sa_get_index_target_ref, {deref(copy), integer(0)}), 1);  // example 2 of the copy
    EXPECT_EQ(object<TargetValue>(deref(copy))->current_example, 2);
    // a's current example 2 is beyond b's two examples, so copying the selection into b is
    // refused.
    c = capture([&] { EXPECT_EQ(call(copy_c_object, {integer(id_of(b)), integer(id_of(a))}), 0); });
    EXPECT_EQ(c.err, "stored_nominal_attribute: no example 2 (examples: 2)\n");
}

TEST_F(TargetsTest, TargetVector) {
    const term_cell nominal = nominal_target(2, 3, {0, 1, 1});
    const term_cell real = real_target({0.5, 1.5, 2.5});
    const term_cell gone = real_target({0.0});
    const int gone_id = id_of(gone);
    EXPECT_EQ(call(delete_c_object, {gone}), 1);
    // The deleted id no longer names a target, and its place in the vector reads none.
    EXPECT_EQ(call(set_target_vector, {list({nominal, handle(gone_id), real})}), 1);
    const term_cell out = var();
    EXPECT_EQ(call(get_target_vector, {atom("e2"), out}), 1);
    // e2 is example 1: class b, nothing for the deleted slot, and the real value 1.5.
    EXPECT_EQ(text(out), "[b,none,1.5]");
    // The vector holds its targets: deleting their slots leaves them readable.
    EXPECT_EQ(call(delete_c_object, {real}), 1);
    const term_cell again = var();
    // The real target's slot is gone, yet example 2 still reads 2.5 through the vector.
    EXPECT_EQ(call(get_target_vector, {integer(2), again}), 1);
    EXPECT_EQ(text(again), "[b,none,2.5]");
    auto c = capture([&] {
        // Example 3 is past the nominal target's three examples. A statistic is refused as no
        // stored attribute, and an atom as no handle.
        EXPECT_EQ(call(get_target_vector, {integer(3), var()}), 0);
        EXPECT_EQ(call(set_target_vector, {list({create("weightcount_es", nil_atom)})}), 0);
        EXPECT_EQ(call(set_target_vector, {list({atom("x")})}), 0);
    });
    EXPECT_EQ(c.err,
              "stored_nominal_attribute: no example 3 (examples: 3)\n"
              "set_target_vector/1: element 1 is no stored attribute\n"
              "set_target_vector/1: element 1 is no handle\n");
    // An empty list is accepted as a target vector.
    EXPECT_EQ(call(set_target_vector, {nil_atom}), 1);
}

}  // namespace
}  // namespace nodemetrics_test
