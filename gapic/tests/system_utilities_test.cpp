// System utilities: path building, the date and the seed, directories, progress and padded
// output, and the memory-map type that can never be created.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "gapic/object_predicates.h"
#include "gapic/system_utilities.h"

namespace bridge_test {
namespace {

using SystemUtilitiesTest = BridgeTest;

// Consecutive slashes collapse, "." components are dropped, and ".." removes the component before
// it unless that component is the first. For example, p/q/r/../../s gives p/s.
TEST_F(SystemUtilitiesTest, PathsAreBuiltWithSlashesAndNormalised) {
    struct Case {
        std::vector<term_cell> parts;
        const char *path;
    };
    const term_cell sl = atom("/");
    const Case cases[] = {
        {{atom("c"), sl, atom("dir"), sl, atom(".."), sl, atom("x")}, "c/x"},
        {{atom("a"), sl, atom(".."), sl, atom("b")}, "a/../b"},  // ".." follows the first component
        {{atom("d"), sl, integer(3), sl, atom("f")}, "d/3/f"},
        {{atom("x"), sl, atom("a"), sl, atom("..")}, "x/"},
        {{atom("x"), sl, atom("."), sl, atom("b"), sl, atom(".")}, "x/b/"},
        {{sl, sl, atom("a\\b"), sl, sl}, "/a\\b/"},  // a backslash is an ordinary character
        {{atom("p"), sl, atom("q"), sl, atom("r"), sl, atom(".."), sl, atom(".."), sl, atom("s")}, "p/s"},
        {{atom("..."), sl, atom("x")}, ".../x"},
        {{}, ""},
    };
    for (const Case &k : cases) {
        term_cell parts = nil_atom;
        // Built from the back, so the first part ends up at the head of the list.
        for (auto it = k.parts.rbegin(); it != k.parts.rend(); ++it) parts = gapic_build_pair(*it, parts);
        const term_cell out = var();
        ASSERT_EQ(call(append_directory, {parts, out}), 1) << k.path;
        EXPECT_EQ(deref(out), atom(k.path)) << k.path;
    }
    // The path of [a] is a, so an output already bound to b fails to unify.
    EXPECT_EQ(call(append_directory, {list({atom("a")}), atom("b")}), 0);
}

// Partial and improper lists fail with the list message, elements other than atoms and integers
// with one naming their position; the output stays unbound.
TEST_F(SystemUtilitiesTest, PathsOfBadListsOrElementsAreRefused) {
    const std::string partial = "bridgelib: list_length: arg 1 is not a list (last element is not a functor; failing ...\n";
    const std::string improper = "bridgelib: list_length: arg 1 is not a list (last element is not nil; failing ...\n";
    const std::string element = "append_directory/2 - arg 1: element 2 is neither an atom nor an integer\n";
    struct Case {
        term_cell parts;
        std::string out, err;
    };
    const Case cases[] = {
        {list({atom("a")}, var()), partial, ""},
        {var(), partial, ""},
        {list({atom("a")}, atom("b")), improper, ""},
        {list({atom("a"), atom("/")}, integer(3)), partial, ""},
        {list({atom("a"), s("f", {atom("x")})}), "", element},
        {list({atom("a"), var(), atom("b")}), "", element},
        {list({atom("a"), flt(2.5)}), "", element},
        {list({atom("a"), list({atom("b")})}), "", element},
    };
    for (const Case &k : cases) {
        const term_cell out = var();
        // Each case must fail, print exactly the expected stdout and stderr, and leave the output
        // without an atom.
        const Captured c = capture([&] { EXPECT_EQ(call(append_directory, {k.parts, out}), 0) << text(k.parts); });
        EXPECT_EQ(c.out, k.out) << text(k.parts);
        EXPECT_EQ(c.err, k.err) << text(k.parts);
        EXPECT_FALSE(is_atom(deref(out))) << text(k.parts);
    }
}

TEST_F(SystemUtilitiesTest, DateTextAndSeedOfAKnownMoment) {
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 3;
    t.tm_hour = 5;
    t.tm_min = 7;
    t.tm_sec = 9;
    // tm_year counts from 1900 and tm_mon from 0. The text adds 1 to the month and pads nothing
    // with zeros.
    EXPECT_EQ(gapic_date_text(t), "12/3/2026 5:7:9");
    EXPECT_EQ(gapic_time_seed(t), -23255811);
    t.tm_year = 70;
    t.tm_mon = 0;
    t.tm_mday = 1;
    t.tm_hour = t.tm_min = t.tm_sec = 0;
    // 25551 days: 2,207,606,400 seconds, past 2^31; the low 28 bits are 60,122,752.
    EXPECT_EQ(gapic_time_seed(t), 60122752);

    const term_cell date = var(), seed = var(), pid = var();
    // The date and seed depend on the clock, so only their kinds are checked; the pid must equal
    // getpid().
    ASSERT_EQ(call(gapic_get_date, {date}), 1);
    EXPECT_TRUE(is_atom(deref(date)));
    ASSERT_EQ(call(gapic_get_random_time, {seed}), 1);
    EXPECT_TRUE(is_int(deref(seed)));
    ASSERT_EQ(call(gapic_get_pid, {pid}), 1);
    EXPECT_EQ(deref(pid), integer(getpid()));
}

TEST_F(SystemUtilitiesTest, TryMkdirSucceedsOnlyForADirectory) {
    char base[] = "/tmp/gapic_mkdir_XXXXXX";
    ASSERT_NE(mkdtemp(base), nullptr);
    const std::string dir = std::string(base) + "/made";
    const std::string file = std::string(base) + "/plain";
    std::fclose(std::fopen(file.c_str(), "w"));
    // try_mkdir succeeds when the directory is made or already exists. It fails for a plain file
    // or a missing parent.
    EXPECT_EQ(call(try_mkdir, {atom(dir.c_str())}), 1);
    struct stat st;
    EXPECT_TRUE(stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    EXPECT_EQ(call(try_mkdir, {atom(dir.c_str())}), 1);  // there already
    EXPECT_EQ(call(try_mkdir, {atom(file.c_str())}), 0);
    EXPECT_EQ(call(try_mkdir, {atom((std::string(base) + "/no/parent").c_str())}), 0);
    // A non-atom path is reported on stderr and fails.
    auto c = capture([&] { EXPECT_EQ(call(try_mkdir, {integer(3)}), 0); });
    EXPECT_EQ(c.err, "Term has invalid type!\n");
    rmdir(dir.c_str());
    unlink(file.c_str());
    rmdir(base);
}

TEST_F(SystemUtilitiesTest, ProgressIsWrittenEveryNthCall) {
    std::vector<int> written;
    // Which of the seven calls prints first is not fixed, so only the gap of 3 between the first
    // two prints is checked.
    for (int i = 0; i < 7; ++i) {
        auto c = capture([&] { EXPECT_EQ(call(gapic_show_progress, {integer(3), atom("tick")}), 1); });
        if (c.out == "tick") {
            written.push_back(i);
        } else {
            EXPECT_EQ(c.out, "");
        }
    }
    ASSERT_GE(written.size(), 2u);
    EXPECT_EQ(written[1] - written[0], 3);
    // A count of 0 or a non-integer prints the text on every call.
    for (term_cell n : {integer(0), atom("bad")}) {
        auto c = capture([&] {
            for (int i = 0; i < 3; ++i) EXPECT_EQ(call(gapic_show_progress, {n, atom("x")}), 1);
        });
        EXPECT_EQ(c.out, "xxx");
    }
}

TEST_F(SystemUtilitiesTest, PrintTabCutsAndPads) {
    struct Case {
        term_cell width;
        term_cell term;
        const char *out;
        const char *err;
    };
    const Case cases[] = {
        {integer(4), atom("abcdef"), "abcd", ""},
        {integer(6), atom("ab"), "ab    ", ""},
        {integer(5), s("f", {integer(1)}), "f(1) ", ""},
        {integer(-2), atom("abcdef"), "abcdef", ""},
        {integer(600), atom("a"), nullptr, ""},
        {atom("wide"), atom("abcdef"), "abcdef", "Term has invalid type!\n"},
    };
    for (const Case &k : cases) {
        auto c = capture([&] { EXPECT_EQ(call(gapic_print_tab, {k.width, k.term}), 1); });
        // A null out stands for the 600-wide case, a followed by 599 spaces. A negative width
        // prints the whole term, and a non-integer width is reported and then ignored.
        EXPECT_EQ(c.out, k.out != nullptr ? std::string(k.out) : "a" + std::string(599, ' '));
        EXPECT_EQ(c.err, k.err);
    }
}

// The figure is the object heap's own storage: it is what the heap holds now, and it grows
// with the slots when more objects live than the heap had room for.
TEST_F(SystemUtilitiesTest, MemoryUsageIsTheObjectHeapsStorage) {
    const auto usage = [&] {
        const term_cell x = var();
        EXPECT_EQ(call(gapic_get_memusage, {x}), 1);
        // -1 marks a missing or non-integer answer, so it cannot pass as a figure.
        return is_int(deref(x)) ? int_value(deref(x)) : -1;
    };
    ASSERT_EQ(call(new_c_object, {atom("int_array"), var()}), 1);  // a heap with slots
    const int before = usage();
    EXPECT_EQ(before, the_gapic_heap.BytesUsed());
    EXPECT_GE(before, the_gapic_heap.capacity * static_cast<int>(sizeof(Collectable)));
    const int capacity = the_gapic_heap.capacity;
    // More objects than the slots can hold force the heap to grow, and its capacity doubles.
    for (int i = 0; i <= capacity; ++i) ASSERT_EQ(call(new_c_object, {atom("int_array"), var()}), 1);
    EXPECT_EQ(the_gapic_heap.capacity, 2 * capacity);
    EXPECT_GE(usage(), before + capacity * static_cast<int>(sizeof(Collectable)));
    // The figure has grown, so the old value no longer unifies.
    EXPECT_EQ(call(gapic_get_memusage, {integer(before)}), 0);
}

TEST_F(SystemUtilitiesTest, FixedAnswersAndAlwaysFailingPredicates) {
    // An integer array argument is reported once; the accumulating variant given two atoms reports
    // twice.
    auto c = capture([&] { EXPECT_EQ(call(concat_atom_array, {integer(1), atom("a"), integer(2)}), 0); });
    EXPECT_EQ(c.err, "Term has invalid type!\n");
    c = capture([&] { EXPECT_EQ(call(acc_concat_atom_array, {atom("a"), atom("b")}), 0); });
    EXPECT_EQ(c.err, "Term has invalid type!\nTerm has invalid type!\n");
}

TEST_F(SystemUtilitiesTest, SystemExitEndsTheProcessNormally) {
    // Runs in a death-test child, so the exit ends only that process; the child must exit with
    // code 0.
    EXPECT_EXIT(
        {
            std::cout << "pending";  // normal exit processing flushes it
            gapic_system_exit(m);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(SystemUtilitiesTest, MemoryMapsCannotBeCreated) {
    struct Case {
        term_cell file;
        const char *err;
    };
    const Case cases[] = {
        {atom("any.bin"), "GapicMemMap::GapicMemMap: Map failed\n\n"},
        {atom("/dev/null"), "GapicMemMap::GapicMemMap: Map failed\n\n"},
        {integer(3), "GapicMemMap::GapicMemMap: arg 1 should be an atom\n"},
    };
    const int before = the_gapic_heap.LiveCount();
    // Every attempt fails, even on /dev/null. The map or argument message goes to stderr and
    // register_c_object's failure line goes to stdout.
    for (const Case &k : cases) {
        auto c = capture([&] { EXPECT_EQ(call(register_c_object, {atom("gapic_mmap"), k.file, var()}), 0); });
        EXPECT_EQ(c.err, k.err);
        EXPECT_EQ(c.out, "register_c_object/3 (type) : gapic_mmap fails\n");
    }
    // No half-built object stays on the heap.
    EXPECT_EQ(the_gapic_heap.LiveCount(), before);
    // Handle 0 names no live gapic_mmap, so the length query fails with the argument message.
    auto c = capture([&] { EXPECT_EQ(call(gapic_mmap_get_length, {handle(0), var()}), 0); });
    EXPECT_NE(c.err.find("gapic_mmap_get_length/2 - arg 1: invalid c object ID \n"), std::string::npos);
}

}  // namespace
}  // namespace bridge_test
