/*
 * Drives the random-number, name, atom concatenation, sub-atom, module and op built-ins on a
 * BuiltinMachine whose argument registers `args` fills before each call. The helpers pass a fresh
 * variable as the last argument and return its text from `show`, or "failed" when the built-in
 * returns 0. A built-in returns 1 on success, 0 on failure and -1 when it raises an error. The
 * generator state is global, so each draw depends on the most recent `srandom/1`.
 */
#include "builtin_machine.h"
#include "services/operators.h"
#include "services/random_atoms.h"

namespace {

class RandomAtoms : public BuiltinMachine {
public:
    // Seeds through the srandom/1 built-in itself, so the tests use the same path as programs do.
    void seed(int32_t s) {
        args({integer(s)});
        // ASSERT inside a void helper leaves only this helper on failure; the calling test goes
        // on.
        ASSERT_EQ(b_srandom_1(m), 1);
    }
    std::string draw(term_cell low, term_cell high) {
        const term_cell r = var();
        args({low, high, r});
        // The second argument of `b_random_3` is 0 here, where the result is an unbound variable;
        // the tests below pass 1 when the result is already bound.
        return b_random_3(m, 0) ? show(r) : "failed";
    }
    std::string name_codes(term_cell x) {
        const term_cell l = var();
        args({x, l});
        return b_name_2(m) ? show(l) : "failed";
    }
};

TEST_F(RandomAtoms, GeneratorIsTheReferenceMersenneTwister) {
    seed(5489);
    EXPECT_EQ(random_next(), 3499211612u);
    // The first draw was number 1; this loop makes draws 2 through 9,999, so the next call is draw
    // 10,000.
    for (int i = 2; i < 10000; ++i) random_next();
    EXPECT_EQ(random_next(), 4123659995u);
    seed(1);
    EXPECT_EQ(random_next(), 1791095845u);
}

TEST_F(RandomAtoms, RandomDrawsInRangeAndIsRepeatableFromASeed) {
    seed(1);
    EXPECT_EQ(draw(integer(0), integer(10)), "2");  // (1791095845 >> 1) mod 10
    seed(-1);
    // A seed of -1 gives the same first draw as 1.
    EXPECT_EQ(draw(integer(0), integer(10)), "2");
    seed(7);
    const std::string first = draw(integer(-50), integer(50));
    seed(7);
    EXPECT_EQ(draw(integer(-50), integer(50)), first);
    // Integer bounds give an integer in [low, high). A float bound gives a float, likewise in
    // [low, high).
    for (int i = 0; i < 200; ++i) {
        const int v = std::stoi(draw(integer(-3), integer(4)));
        ASSERT_TRUE(v >= -3 && v < 4) << v;
        const double f = std::stod(draw(integer(0), flt(1.0)));
        ASSERT_TRUE(f >= 0 && f < 1) << f;
    }
    // With a float low bound equal to the high bound, the draw does not fail and gives back 5,
    // unlike the empty integer range below.
    EXPECT_EQ(draw(flt(5.0), integer(5)), "5");
}

TEST_F(RandomAtoms, RandomRefusesBadRangesAndComparesABoundResult) {
    testing::internal::CaptureStdout();
    // For integers, low equal to high is an empty range: the call fails and prints both bounds on
    // stdout.
    EXPECT_EQ(draw(integer(5), integer(5)), "failed");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "wrong range for random : 5 5\n");
    EXPECT_EQ(draw(atom("a"), integer(5)), "failed");
    args({integer(0), integer(1), integer(0)});
    // With flag 1 the result is compared, not bound: [0, 1) can only produce 0, so a bound 0
    // succeeds and a bound 1 fails.
    EXPECT_EQ(b_random_3(m, 1), 1);
    args({integer(0), integer(1), integer(1)});
    EXPECT_EQ(b_random_3(m, 1), 0);
    testing::internal::CaptureStderr();
    // A non-integer seed fails, with its message on stderr rather than stdout.
    args({atom("x")});
    EXPECT_EQ(b_srandom_1(m), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "invalid argument for srandom/1\n");
}

TEST_F(RandomAtoms, NameConvertsBetweenAtomsNumbersAndCodes) {
    const term_cell x = var();
    // Digit codes still make an atom, not the integer 12.
    args({x, list({integer(49), integer(50)})});
    ASSERT_EQ(b_name_2(m), 1);
    EXPECT_TRUE(is_atom(deref(x)));
    EXPECT_EQ(show(x), "12");
    EXPECT_EQ(name_codes(integer(12)), "[49,50]");
    EXPECT_EQ(name_codes(flt(1.5)), "[49,46,53]");
    // The codes are signed bytes: byte 0xE9 is 233, which comes out as 233 - 256 = -23. The empty
    // atom gives the empty list.
    EXPECT_EQ(name_codes(atom("")), "[]");
    EXPECT_EQ(name_codes(atom("\xe9")), "[-23]");
}

// What makes no name raises (-1): the error call names the error.
TEST_F(RandomAtoms, NameRaisesForWhatMakesNoName) {
    args({s("f", {atom("x")}), var()});
    EXPECT_EQ(b_name_2(m), -1);
    // An unbound codes argument, a list holding a non-code, and a list ending in a variable each
    // raise.
    for (term_cell codes : {var(), list({atom("a")}), list({integer(97), var()})}) {
        args({var(), codes});
        EXPECT_EQ(b_name_2(m), -1);
    }
}

TEST_F(RandomAtoms, AtomConcatJoinsAtomicTexts) {
    const term_cell c = var();
    // Numbers are joined as their text: the integer 12 gives "12" and the float 0.5 gives "0.5". A
    // bound third argument is compared with the joined text.
    args({atom("ab"), integer(12), c});
    ASSERT_EQ(b_atom_concat_ggf_3(m), 1);
    EXPECT_EQ(show(c), "ab12");
    args({flt(0.5), atom("x"), atom("0.5x")});
    EXPECT_EQ(b_atom_concat_ggf_3(m), 1);
    testing::internal::CaptureStdout();
    // A variable among the first two arguments fails with a stdout message; a compound fails with
    // a stderr message.
    args({var(), atom("b"), var()});
    EXPECT_EQ(b_atom_concat_ggf_3(m), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "First two args of atom_concat_ggf/3 must be ground\n");
    testing::internal::CaptureStderr();
    args({s("f", {atom("a")}), atom("b"), var()});
    EXPECT_EQ(b_atom_concat_ggf_3(m), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Invalid call to atom_concat_ggf/3\n");
    // Two 5,000-character atoms join into a single 10,000-character atom.
    const std::string long_text(5000, 'z');
    const term_cell joined = var();
    args({atom(long_text.c_str()), atom(long_text.c_str()), joined});
    ASSERT_EQ(b_atom_concat_ggf_3(m), 1);
    EXPECT_EQ(show(joined).size(), 10000u);
}

// The pieces sub_atom/5 cuts (Atom, Before, Length) and the places it finds (Atom, Sub, From):
// every piece inside the atom, nothing outside it, whatever the numbers.
TEST_F(RandomAtoms, SubAtomPiecesAndPlacesStayInsideTheAtom) {
    // `piece` passes sub(Atom, Before, Length) to `sub_atom_piece`, and `place` passes find(Atom,
    // Sub, From) to `sub_atom_place`; each binds r on success.
    const auto piece = [&](term_cell atom_term, int32_t before, int32_t length) {
        const term_cell r = var();
        return sub_atom_piece(m, s("sub", {atom_term, integer(before), integer(length)}), r) ? show(r) : "failed";
    };
    const auto place = [&](const char *text, const char *sub, int32_t from) {
        const term_cell r = var();
        return sub_atom_place(m, s("find", {atom(text), atom(sub), integer(from)}), r) ? show(r) : "failed";
    };
    const term_cell abcde = atom("abcde");
    EXPECT_EQ(piece(abcde, 1, 3), "bcd");
    EXPECT_EQ(piece(abcde, 0, 5), "abcde");
    EXPECT_EQ(piece(abcde, 5, 0), "");
    // A piece must end within the atom: 4 + 2 = 6 > 5 fails, as do a start past the end and any
    // negative number.
    EXPECT_EQ(piece(abcde, 4, 2), "failed");
    EXPECT_EQ(piece(abcde, 6, 0), "failed");
    EXPECT_EQ(piece(abcde, -1, 1), "failed");
    EXPECT_EQ(piece(abcde, 1, -1), "failed");
    // Before and Length each far beyond the atom's length fail, even though their sum still fits
    // in 32 bits.
    EXPECT_EQ(piece(abcde, 2147483, 2147483), "failed");
    EXPECT_EQ(piece(atom("x__M_y"), 0, 6), "x__M_y");  // a piece is a plain atom, as name/2 makes
    const std::string long_text(100000, 'q');
    const term_cell long_atom = atom(long_text.c_str());
    // 99,998 + 2 ends exactly at the 100,000th character; 99,999 + 2 overruns it by one.
    EXPECT_EQ(piece(long_atom, 99998, 2), "qq");
    EXPECT_EQ(piece(long_atom, 99999, 2), "failed");
    EXPECT_EQ(piece(abcde, 4, 1), "e");  // another atom after the long one: its own length
    EXPECT_EQ(piece(abcde, 4, 2), "failed");

    EXPECT_EQ(place("abracadabra", "abra", 0), "0");
    // From is the lowest start searched: from 1 the next "abra" starts at 7. From 8, 8 + 4 > 11
    // leaves no room.
    EXPECT_EQ(place("abracadabra", "abra", 1), "7");
    EXPECT_EQ(place("abracadabra", "abra", 8), "failed");
    // The empty sub-atom matches at From equal to the length (3), but not beyond it.
    EXPECT_EQ(place("abc", "", 3), "3");
    EXPECT_EQ(place("abc", "", 4), "failed");
    EXPECT_EQ(place("abc", "c", -1), "failed");
    const term_cell r = var();
    // A non-atom text, a `sub` with the wrong arity, a non-atom sub-atom and a bare atom in place
    // of the compound each return 0.
    EXPECT_EQ(sub_atom_piece(m, s("sub", {integer(1), integer(0), integer(1)}), r), 0);
    EXPECT_EQ(sub_atom_piece(m, s("sub", {abcde, integer(0)}), r), 0);
    EXPECT_EQ(sub_atom_place(m, s("find", {abcde, integer(1), integer(0)}), r), 0);
    EXPECT_EQ(sub_atom_place(m, atom("find"), r), 0);
}

TEST_F(RandomAtoms, AddModuleMovesNamesIntoAndOutOfModules) {
    // With an unbound first argument, add_module/3 builds the name foo in module m. Its atom entry
    // carries a non-zero module index, and `show` writes only "foo".
    const term_cell q = var();
    args({q, atom("m"), atom("foo")});
    ASSERT_EQ(b_add_module_3(m), 1);
    const int32_t module = atom_entry_of(atom_number_of(deref(q)))->module;
    EXPECT_NE(module, 0);
    EXPECT_EQ(show(q), "foo");
    const term_cell mod = var(), plain = var();
    // With the qualified name bound, the call splits it into the module name and the plain atom
    // foo.
    args({q, mod, plain});
    ASSERT_EQ(b_add_module_3(m), 1);
    EXPECT_EQ(show(mod), "m");
    EXPECT_EQ(deref(plain), atom("foo"));

    const term_cell qs = var(), arg = var();
    // For a compound, the module goes onto the functor's table entry.
    args({qs, atom("m"), s("g", {arg, integer(2)})});
    ASSERT_EQ(b_add_module_3(m), 1);
    EXPECT_EQ(functab[header_functor(*cell_ptr(deref(qs)))].module, module);
    const term_cell mod2 = var(), plain2 = var();
    args({qs, mod2, plain2});
    ASSERT_EQ(b_add_module_3(m), 1);
    EXPECT_EQ(show(mod2), "m");
    EXPECT_EQ(*cell_ptr(deref(plain2)), functor_header_cell(0, 2, "g"));
    // The plain form shares its argument variable with the qualified term rather than holding a
    // new one.
    EXPECT_TRUE(same_variable(arg_of(plain2, 1), arg));
    // A bound plain term is unified with the split form, which binds the shared argument to a.
    args({qs, var(), s("g", {atom("a"), integer(2)})});
    ASSERT_EQ(b_add_module_3(m), 1);
    EXPECT_EQ(show(arg), "a");

    const term_cell who = var();
    // A plain atom reports the module user.
    args({atom("foo"), who});
    ASSERT_EQ(b_module_2(m), 1);
    EXPECT_EQ(show(who), "user");
}

// Every case fails. Atoms carrying module 3, in the second or the third argument, fail without any
// message.
TEST_F(RandomAtoms, ModuleBuiltinsReportBadArguments) {
    struct {
        term_cell q, mod, plain;
        const char *message;
    } const cases[] = {
        {var(), integer(5), atom("foo"), "Invalid second argument for add_module/3\n"},
        {var(), atom("m"), integer(5), "Invalid last argument for add_module/3\n"},
        {integer(5), var(), var(), "Invalid first argument for add_module/3\n"},
        {var(), atom("x", 3), atom("foo"), ""},
        {var(), atom("m"), atom("foo", 3), ""},
    };
    for (const auto &c : cases) {
        testing::internal::CaptureStdout();
        args({c.q, c.mod, c.plain});
        EXPECT_EQ(b_add_module_3(m), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    }
    testing::internal::CaptureStdout();
    args({integer(1), var()});
    EXPECT_EQ(b_module_2(m), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "First argument of module/2 should be an atom\n");
}

}  // namespace

namespace {

TEST_F(RandomAtoms, OpDefinesOperatorsAndReportsBadArguments) {
    // Resets the table first, so names added earlier in the same run do not matter. The type atom
    // names the op_type, and xfx gives an infix priority of 700.
    reset_operators();
    args({integer(700), atom("xfx"), atom("=op_probe=")});
    ASSERT_EQ(b_op_3(m), 1);
    operator_info info;
    ASSERT_TRUE(lookup_operator("=op_probe=", info));
    EXPECT_EQ(info.infix, 700);
    struct {
        term_cell priority, type, name;
        const char *message;
    } const cases[] = {
        {atom("p"), atom("xfx"), atom("=op_probe="), "First argument for op/3 should be an integer\n"},
        {integer(700), integer(1), atom("=op_probe="), "Second argument for op/3 should be an atom\n"},
        {integer(700), atom("xfx"), integer(1), "Third argument for op/3 should be an atom\n"},
        {integer(700), atom("abc"), atom("=op_probe="), "Invalid type argument for op/3: abc\n"},
    };
    // Each bad argument fails with its own stdout message; an unknown type atom is echoed in the
    // message.
    for (const auto &c : cases) {
        testing::internal::CaptureStdout();
        args({c.priority, c.type, c.name});
        EXPECT_EQ(b_op_3(m), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
    }
}

}  // namespace
