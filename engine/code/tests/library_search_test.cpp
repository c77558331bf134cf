// Loading .w files section by section and libraries by name from the home directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "code/code_state.h"
#include "code/library_search.h"
#include "code/loader_builtins.h"
#include "code/tests/code_room_test.h"

namespace {

namespace fs = std::filesystem;

// A section that defines the fact name(1).
std::string section(const std::string &name)
{
    return "214\n1\n1\n0 4 user\n1\n0 1 " + std::to_string(name.size()) + " " + name +
           "\n1\n0 0 85 1 1 159 361 \n";
}

class library_search : public code_room_test {
protected:
    fs::path dir;

    void SetUp() override
    {
        code_room_test::SetUp();
        dir = fs::temp_directory_path() / ("library_search_" + std::to_string(::getpid()));
        fs::create_directories(dir);
        set_engine_home_directory(dir.string() + "/");
    }
    void TearDown() override
    {
        fs::remove_all(dir);
        engine_test::TearDown();
    }
    std::string write_file(const std::string &name, const std::string &text)
    {
        fs::path path = dir / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    int32_t file_atom(const std::string &path) { return atom_lookup(0, path.c_str()); }
    bool defined(const char *name) { return entries[user_functor(name, 1)] != 0; }
};

TEST_F(library_search, loads_every_section_of_a_file)
{
    std::string path = write_file("both.w", section("first") + section("second"));
    EXPECT_EQ(load_code_file(path.c_str(), m, file_atom(path)), LOAD_DONE);
    EXPECT_TRUE(defined("first"));
    EXPECT_TRUE(defined("second"));
    EXPECT_EQ(b_older_than_on_load_1(file_atom(path)), 1);
}

TEST_F(library_search, a_section_of_another_format_stops_loading_after_the_earlier_ones)
{
    std::string path = write_file("mixed.w", section("third") + "213" + section("fourth").substr(3));
    EXPECT_EQ(load_code_file(path.c_str(), m, file_atom(path)), LOAD_NOT_READ);
    EXPECT_TRUE(defined("third"));
    EXPECT_FALSE(defined("fourth"));
}

// A user's file (a broken one is recoverable) is refused as a whole when a count, an arity or
// anything after its sections is wrong: nothing of it is defined, and the process goes on.
TEST_F(library_search, a_users_file_with_a_wrong_arity_or_stray_bytes_is_refused_whole)
{
    const std::string good = section("fine");
    const struct {
        const char *name;
        std::string text;
        int result;
    } cases[] = {
        {"predicate_arity_250", "214\n1\n1\n0 4 user\n1\n0 250 4 fine\n1\n0 0 85 1 1 159 361 \n",
         LOAD_BROKEN_BODY},
        {"symbol_arity_256", "214\n1\n1\n0 4 user\n2\n0 1 4 fine\n0 256 1 g\n1\n0 0 85 1 1 159 361 \n",
         LOAD_BROKEN_BODY},
        {"two_bytes_appended", good + "xy", LOAD_BROKEN_BODY},
        {"another_format_after", good + "213" + good.substr(3), LOAD_BROKEN_BODY},
        {"mode_7", "214\n7" + good.substr(5), LOAD_BROKEN_BODY},
        {"empty", "", LOAD_BROKEN_BODY},
        {"blank_lines_after", good + "\n \n", LOAD_DONE},
    };
    code_state.broken_code_recoverable = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        entries[user_functor("fine", 1)] = 0;
        std::string path = write_file(std::string(c.name) + ".w", c.text);
        EXPECT_EQ(load_code_file(path.c_str(), m, file_atom(path)), c.result);
        EXPECT_EQ(defined("fine"), c.result == LOAD_DONE);
    }
    code_state.broken_code_recoverable = false;
}

// A sealed file (consult seals the .w it writes) is read while the checksum in its seal holds:
// a number changed into another valid one, which the structure cannot show, refuses it whole.
// Without its seal it is a file written before seals and loads as it is.
TEST_F(library_search, a_sealed_file_loads_only_while_its_checksum_holds)
{
    std::string path = write_file("sealed.w", section("fine") + section("other"));
    ASSERT_TRUE(seal_code_file(path.c_str()));
    std::ifstream in(path, std::ios::binary);
    const std::string sealed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t seal_at = sealed.size() - 18;
    ASSERT_EQ(sealed.substr(0, seal_at), section("fine") + section("other"));
    ASSERT_EQ(sealed[seal_at], '#');
    std::string constant_changed = sealed, digit_changed = sealed;
    constant_changed[constant_changed.find("85 1 1")+5] = '7';  // fine(7): well-formed
    digit_changed[seal_at + 1] = digit_changed[seal_at + 1] == '0' ? '1' : '0';
    const struct {
        const char *name;
        std::string text;
        int result;
    } cases[] = {
        {"sealed", sealed, LOAD_DONE},
        {"seal_removed", sealed.substr(0, seal_at), LOAD_DONE},
        {"constant_changed", constant_changed, LOAD_BROKEN_BODY},  // nothing of it is entered
        {"seal_digit_changed", digit_changed, LOAD_BROKEN_BODY},
        {"seal_alone", sealed.substr(seal_at), LOAD_BROKEN_BODY},
    };
    code_state.broken_code_recoverable = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        entries[user_functor("fine", 1)] = entries[user_functor("other", 1)] = 0;
        std::string file = write_file(std::string(c.name) + ".w", c.text);
        EXPECT_EQ(load_code_file(file.c_str(), m, file_atom(file)), c.result);
        EXPECT_EQ(defined("fine"), c.result == LOAD_DONE);
        EXPECT_EQ(defined("other"), c.result == LOAD_DONE);
    }
    // Bytes after a seal make it a file without one, whose stray end is refused.
    std::string appended = write_file("appended.w", sealed + "xy");
    EXPECT_EQ(load_code_file(appended.c_str(), m, file_atom(appended)), LOAD_BROKEN_BODY);
    code_state.broken_code_recoverable = false;
    // A caller that does not recover from a broken file reads a sealed one all the same.
    entries[user_functor("other", 1)] = 0;
    EXPECT_EQ(load_code_file(path.c_str(), m, file_atom(path)), LOAD_DONE);
    EXPECT_TRUE(defined("other"));
}

TEST_F(library_search, an_empty_file_is_not_read_but_recorded_and_a_missing_one_is_neither)
{
    std::string empty = write_file("empty.w", "");
    EXPECT_EQ(load_code_file(empty.c_str(), m, file_atom(empty)), LOAD_NOT_READ);
    EXPECT_EQ(b_older_than_on_load_1(file_atom(empty)), 1);

    std::string missing = (dir / "missing.w").string();
    EXPECT_EQ(load_code_file(missing.c_str(), m, file_atom(missing)), LOAD_NOT_READ);
    EXPECT_EQ(b_older_than_on_load_1(file_atom(missing)), 0);
}

TEST_F(library_search, a_library_is_loaded_from_the_home_directory_or_by_absolute_path)
{
    write_file("lib/extra.w", section("fifth"));
    EXPECT_EQ(load_library_code("lib/extra.w", m, atom_lookup(0, "lib/extra.w")), 1);
    EXPECT_TRUE(defined("fifth"));

    std::string absolute = write_file("elsewhere/sixth.w", section("sixth"));
    EXPECT_EQ(load_library_code(absolute.c_str(), m, file_atom(absolute)), 1);
    EXPECT_TRUE(defined("sixth"));
}

TEST_F(library_search, a_missing_library_says_where_it_was_looked_for_and_records_nothing)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_library_code("lib/none.w", m, atom_lookup(0, "lib/none.w")), 0);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "Can't find lib/none.w because: " + dir.string() + "/lib/none.w does not exist\n"
                    "please (re)define ARX_HOME or use --arx_home option\n");
    EXPECT_EQ(b_older_than_on_load_1(atom_lookup(0, "lib/none.w")), 0);
}

TEST_F(library_search, the_file_after_the_two_hundredth_loads_but_is_not_recorded)
{
    for (int i = 0; i < LOADED_FILE_LIMIT; ++i) {
        std::string path = write_file("f" + std::to_string(i) + ".w", "");
        load_code_file(path.c_str(), m, file_atom(path));
    }
    std::string last = write_file("last.w", section("seventh"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(load_code_file(last.c_str(), m, file_atom(last)), LOAD_DONE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "maximum of loaded files reached, loading anyway\n");
    EXPECT_TRUE(defined("seventh"));
    EXPECT_EQ(b_older_than_on_load_1(file_atom(last)), 0);
}

TEST_F(library_search, every_image_in_the_table_loads)
{
    for (int i = 0; i < code_image_count(); ++i) {
        const code_image &image = code_image_table()[i];
        EXPECT_EQ(load_library_code(image.name, m, atom_lookup(0, image.name)), 1) << image.name;
    }
}

// The table is made from engine/images by the build: every .w file there, under its path
// relative to that folder, with exactly the file's bytes.
TEST(image_table, holds_every_image_file_by_its_path)
{
    fs::path images = fs::path(__FILE__).parent_path() / ".." / ".." / "images";
    std::set<std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(images))
        if (entry.is_regular_file() && entry.path().extension() == ".w")
            files.insert(fs::relative(entry.path(), images).generic_string());
    std::set<std::string> names;
    for (int i = 0; i < code_image_count(); ++i) {
        const code_image &image = code_image_table()[i];
        names.insert(image.name);
        std::ifstream in(images / image.name, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(std::string(image.text), bytes) << image.name;
    }
    EXPECT_EQ(names, files);
    EXPECT_TRUE(names.count("arx_boot.w"));
    EXPECT_TRUE(names.count("extensions/boot.w"));
}

}  // namespace
