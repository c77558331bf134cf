// The bridge's start-up: the order in which it numbers its types, and a real start in which
// plurn binds libbridgelib.so through $c_interface/4, runs its start-up predicates and calls
// predicates of the new types.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bridge_fixture.h"
#include "gapic/object_predicates.h"

namespace bridge_test {
namespace {

// The ids must rise strictly in this listed order. previous starts at -1, so the first id may be
// 0.
TEST(StartUpOrder, TypesAreNumberedInTheDocumentedOrder) {
    const char *order[] = {"Collectable",  "atom_array",   "atom_matrix",          "weighted_atom_array",
                           "int_array",    "int_matrix",   "weighted_int_array",   "int_array_eff",
                           "float_array",  "float_matrix", "weighted_float_array", "gapic_db_type",
                           "gapic_db_object", "gapic_mmap", "ctimers"};
    int previous = -1;
    for (const char *name : order) {
        const gapic_type *t = gapic_find_registered_type(name);
        ASSERT_NE(t, nullptr) << name;
        EXPECT_GT(t->id, previous) << name;
        previous = t->id;
    }
}

// The directory of the library that holds this symbol.
std::string library_of(void *symbol) {
    Dl_info info;
    // dladdr gives the path of the loaded file that holds the address. On failure the empty result
    // fails the libbridgelib.so check in the caller.
    if (dladdr(symbol, &info) == 0 || info.dli_fname == nullptr) return "";
    return info.dli_fname;
}

std::string read_file(const std::string &path) {
    std::ifstream in(path);
    // A file that cannot be opened reads as an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(RealStart, PlurnBindsTheBridgeAndRunsItsStartUp) {
    const std::string bridge = library_of(reinterpret_cast<void *>(&gapic_module_init_gapic_bridgelib));
    ASSERT_NE(bridge.find("libbridgelib.so"), std::string::npos) << bridge;
    // The stage is the parent of the library's directory: /s/lib/libbridgelib.so gives /s/lib/..,
    // so plurn is looked for at /s/lib/../bin/plurn.
    const std::string stage = bridge.substr(0, bridge.rfind('/')) + "/..";
    const std::string plurn = stage + "/bin/plurn";
    ASSERT_EQ(access(plurn.c_str(), X_OK), 0) << plurn << " is not built";

    // mkdtemp replaces the XXXXXX in place, so afterwards dir names the new directory.
    char dir[] = "/tmp/gapic_start_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string program = std::string(dir) + "/start.pl";
    const std::string output = std::string(dir) + "/out.txt";
    const std::pair<const char *, int> predicates[] = {
        {"gapic_module_init_gapic_bridgelib", 0}, {"gapic_module_init_gapic_db", 0}, {"gapic_list_types", 0},
        {"register_c_object", 3}, {"new_c_object", 2}, {"int_matrix_get", 4}, {"print_c_object", 1},
        {"append_directory", 2}, {"gapic_init_timers", 1}, {"gapic_select_timer", 1},
        {"ctimers_get_timer_info", 4}};
    std::ofstream text(program);
    // The library is bound to H with mode 0, and each listed name/arity is then bound through H
    // with mode 1. All of this is one conjunction, so H stays shared.
    text << ":- '$c_interface'(0, '" << bridge << "', H, _)";
    for (auto [name, arity] : predicates)
        text << ",\n   '$c_interface'(1, " << name << "/" << arity << ", " << name << ", H)";
    text << ".\n"
        << ":- gapic_module_init_gapic_bridgelib, gapic_module_init_gapic_db, gapic_list_types.\n"
        << ":- register_c_object(int_matrix, m(2, 2, [[1, 2], [3, 4]]), M), int_matrix_get(M, 1, 0, X),\n"
        << "   write(cell(X)), nl.\n"
        << ":- register_c_object(gapic_db_type, ','(int, int), I),\n"
        << "   register_c_object(gapic_db_type, ','(p, struct([','(x, I)])), P),\n"
        << "   register_c_object(gapic_db_object, object(P, p(7)), R), print_c_object(R).\n"
        << ":- append_directory([a, '/', b, '/', '..', '/', c], D), write(D), nl.\n"
        << ":- new_c_object(ctimers, T), gapic_init_timers(T), gapic_select_timer(2), gapic_select_timer(-1),\n"
        << "   ctimers_get_timer_info(T, 2, _, C), write(runs(C)), nl.\n"
        << ":- halt.\n";
    text.close();
    // At halt the engine unloads the bridge, whose process-lifetime records (symbol records and
    // the like) then have no owner left: a sanitizer build must not count those as leaks.
    const std::string command = "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" timeout 60 '" + plurn + "' '" + program + "' < /dev/null > '" + output + "' 2>&1";
    // stdin from /dev/null and a 60-second timeout keep a waiting or hung plurn from stalling the
    // test; stdout and stderr both go to the output file.
    const int status = std::system(command.c_str());
    const std::string out = read_file(output);
    // Removed before the status check, so a failing run still leaves no temporary directory.
    std::filesystem::remove_all(dir);  // with the compiled program plurn left beside its source
    ASSERT_EQ(status, 0) << out;
    // Each fragment may appear anywhere in the output: cell(3) is row 1, column 0 of
    // [[1,2],[3,4]], and a/c is a/b/../c normalised.
    for (const char *expected :
         {"#types:15\n0 Collectable\n1 atom_array\n2 atom_matrix\n3 ctimers\n4 float_array\n5 float_matrix\n"
          "6 gapic_db_object\n7 gapic_db_type\n8 gapic_mmap\n9 int_array\n10 int_array_eff\n11 int_matrix\n"
          "12 weighted_atom_array\n13 weighted_float_array\n14 weighted_int_array\n",
          "cell(3)\n", "{x=7\n}\n", "a/c\n", "runs(1)\n"})
        EXPECT_NE(out.find(expected), std::string::npos) << expected << "\nin:\n" << out;
    // Any warning the engine prints while loading or running the program fails the test.
    EXPECT_EQ(out.find("Warning"), std::string::npos) << out;
}

}  // namespace
}  // namespace bridge_test
