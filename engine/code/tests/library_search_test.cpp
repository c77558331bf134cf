// Loading .w files section by section and libraries by name from the home directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "code/code_state.h"
#include "code/library_search.h"
#include "code/loader_builtins.h"
#include "code/tests/code_room_test.h"
#include "platform/file_times.h"
#include "platform/temp_files.h"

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
    std::string read_file(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // A file's stamp as a compile records it, under the given name.
    source_stamp stamp_of(const std::string &path, const std::string &name)
    {
        source_stamp stamp{name};
        EXPECT_TRUE(file_stamp(path.c_str(), stamp.nanoseconds, stamp.size));
        return stamp;
    }
    std::string sealed(std::string text, const std::vector<source_stamp> &sources = {})
    {
        seal_code_text(text, sources);
        return text;
    }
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
    std::string path = write_file("sealed.w", this->sealed(section("fine") + section("other")));
    const std::string sealed = read_file(path);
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

// A user's file whose later section is broken, or redefines a protected predicate that may not
// be replaced, leaves the program as it was: its earlier sections are not entered either, and
// the refusal names the predicate. A library keeps the sections before the refused one.
TEST_F(library_search, a_users_file_loads_all_its_sections_or_none)
{
    code_state.protect_setting = 1;
    std::string builtin = write_file("builtin.w", section("guarded"));
    ASSERT_EQ(load_code_file(builtin.c_str(), m, file_atom(builtin)), LOAD_DONE);
    code_state.protect_setting = 0;
    code_state.overwrite_option = OVERWRITE_REFUSE;
    const uint32_t guarded = entries[user_functor("guarded", 1)];
    const struct {
        const char *name;
        std::string text;
        int result;
    } cases[] = {
        {"broken_second", section("early") + "214\n1\n1\n0 4 user\n1\n0 1 4 late\n1\n0 0 85 1 1 999 361 \n",
         LOAD_BROKEN_BODY},
        {"refused_second", section("early") + section("guarded"), LOAD_REFUSED},
        {"refused_in_the_same_section",
         "214\n1\n1\n0 4 user\n2\n0 1 5 early\n0 1 7 guarded\n2\n0 0 85 1 1 159 361 \n1 0 85 1 2 159 361 \n",
         LOAD_REFUSED},
        {"refused_after_one_of_its_own", section("early") + section("late") + section("guarded"),
         LOAD_REFUSED},
    };
    for (const bool users_file : {true, false}) {
        code_state.broken_code_recoverable = users_file;
        for (const auto &c : cases) {
            if (!users_file && c.result == LOAD_BROKEN_BODY) continue;  // that would end the process
            SCOPED_TRACE(std::string(c.name) + (users_file ? " (user's file)" : " (library)"));
            entries[user_functor("early", 1)] = entries[user_functor("late", 1)] = 0;
            code_state.refused_functor = -1;
            std::string path = write_file(std::string(c.name) + ".w", c.text);
            EXPECT_EQ(load_code_file(path.c_str(), m, file_atom(path)), c.result);
            EXPECT_EQ(defined("early"), !users_file);
            EXPECT_FALSE(users_file && defined("late"));
            EXPECT_EQ(entries[user_functor("guarded", 1)], guarded);
            EXPECT_EQ(code_state.refused_functor, c.result == LOAD_REFUSED ? user_functor("guarded", 1) : -1);
        }
    }
    code_state.broken_code_recoverable = false;
}

// A compiled program of four clauses as consult writes it, without its seal.
const char FOUR_CLAUSES[] =
    "214\n1\n1\n0 4 user\n4\n0 1 1 p\n0 1 1 q\n0 2 1 r\n0 0 1 a\n3\n"
    "0 0 122 1 4 -1 3 362 4 363 -1 0 2 364 i 1 1 364 i 2 2 125 1 2 0 3 362 3 101 1 5 362 1 85 1 1 "
    "159 362 5 116 1 362 2 85 1 2 159 361 \n"
    "1 0 45 3 0 2 1 2 2 1 72 0 193 1 0 1 2 2 249 151 249 1 -1 158 361 \n"
    "2 0 52 1 82 3 50 3 6 3 2 159 361 \n";

// Every change of one digit of an unsealed file, loaded as a user's file: the loader reads it
// to its end or refuses it whole, never reading outside what it holds (run under the sanitizers
// too). Only the seal tells another well-formed program from the one compiled.
TEST_F(library_search, every_one_digit_change_of_an_unsealed_file_loads_whole_or_not_at_all)
{
    const std::string good = FOUR_CLAUSES;
    const int32_t defined_by_it[] = {user_functor("p", 1), user_functor("q", 1), user_functor("r", 2)};
    std::string path = (dir / "changed.w").string();
    code_state.broken_code_recoverable = true;
    int loaded = 0, refused = 0;
    for (std::size_t at = 0; at < good.size(); ++at) {
        if (good[at] < '0' || good[at] > '9') continue;
        for (char digit = '0'; digit <= '9'; ++digit) {
            if (digit == good[at]) continue;
            std::string changed = good;
            changed[at] = digit;
            SCOPED_TRACE("byte " + std::to_string(at) + " made " + digit);
            for (int32_t f : defined_by_it) entries[f] = 0;
            write_file("changed.w", changed);
            const int result = load_code_file(path.c_str(), m, file_atom(path));
            ASSERT_TRUE(result == LOAD_DONE || result == LOAD_BROKEN_BODY) << result;
            if (result == LOAD_DONE) {
                ++loaded;
                continue;
            }
            ++refused;
            for (int32_t f : defined_by_it) EXPECT_EQ(entries[f], 0u) << functab[f].name;
        }
    }
    code_state.broken_code_recoverable = false;
    EXPECT_GT(loaded, 0);
    EXPECT_GT(refused, 0);
}

// The files a compile read go between a .w's last section and its seal, the source first, each
// with its modification time and size as read. The loader skips them; the .w stands for its
// source only while it is sealed, names that source first, and each file still has what was
// recorded. Names are relative to the .w's folder (a copied folder follows its own files)
// unless absolute. An engine that knows no such record finds bytes after the last section.
TEST_F(library_search, a_sealed_file_stands_for_its_source_while_every_file_read_is_as_recorded)
{
    const std::string source = write_file("main.pl", "main_fact(1).\n");
    const std::string part = write_file("sub/part.pl", "part_fact(old).\n");
    const std::string odd = write_file("odd\nname #compiled-from 1 2.pl", "");
    const std::string outside = write_file("elsewhere/abs.pl", "");
    const std::vector<source_stamp> record = {stamp_of(source, "main.pl"), stamp_of(part, "sub/part.pl"),
                                              stamp_of(odd, "odd\nname #compiled-from 1 2.pl"),
                                              stamp_of(outside, outside)};
    std::string path = write_file("main.w", sealed(section("main_fact"), record));
    EXPECT_NE(read_file(path).find("sub/part.pl"), std::string::npos);

    code_state.broken_code_recoverable = true;
    EXPECT_EQ(load_code_file(path.c_str(), m, file_atom(path)), LOAD_DONE);
    EXPECT_TRUE(defined("main_fact"));
    EXPECT_TRUE(code_file_is_current(path.c_str(), source.c_str()));
    // Another source beside it (main with no extension, compiled to the same main.w) is not its.
    EXPECT_FALSE(code_file_is_current(path.c_str(), (dir / "main").c_str()));

    // Unsealed, the record is bytes after the last section: refused whole.
    entries[user_functor("main_fact", 1)] = 0;
    const std::string text = read_file(path);
    std::string unsealed = write_file("unsealed.w", text.substr(0, text.size() - 18));
    EXPECT_EQ(load_code_file(unsealed.c_str(), m, file_atom(unsealed)), LOAD_BROKEN_BODY);
    EXPECT_FALSE(defined("main_fact"));
    EXPECT_FALSE(code_file_is_current(unsealed.c_str(), (dir / "unsealed.pl").c_str()));
    code_state.broken_code_recoverable = false;

    // A time changed either way, or a size, makes it stale; put back, it stands again.
    const auto time = fs::last_write_time(part);
    for (auto changed : {time + std::chrono::seconds(1), time - std::chrono::hours(1)}) {
        fs::last_write_time(part, changed);
        EXPECT_FALSE(code_file_is_current(path.c_str(), source.c_str()));
    }
    fs::last_write_time(part, time);
    EXPECT_TRUE(code_file_is_current(path.c_str(), source.c_str()));
    const auto outside_time = fs::last_write_time(outside);
    fs::resize_file(outside, 1);
    fs::last_write_time(outside, outside_time);
    EXPECT_FALSE(code_file_is_current(path.c_str(), source.c_str()));
    fs::resize_file(outside, 0);
    fs::last_write_time(outside, outside_time);
    EXPECT_TRUE(code_file_is_current(path.c_str(), source.c_str()));

    // A copy of the folder (times kept) follows its own files: sub/part.pl beside the copied .w.
    const fs::path copy = dir / "copy";
    fs::create_directories(copy / "sub");
    for (const char *name : {"main.pl", "main.w", "sub/part.pl", "odd\nname #compiled-from 1 2.pl"}) {
        fs::copy_file(dir / name, copy / name);
        fs::last_write_time(copy / name, fs::last_write_time(dir / name));
    }
    EXPECT_TRUE(code_file_is_current((copy / "main.w").c_str(), (copy / "main.pl").c_str()));
    std::ofstream(copy / "sub/part.pl", std::ios::app) << "part_fact(new).\n";
    EXPECT_FALSE(code_file_is_current((copy / "main.w").c_str(), (copy / "main.pl").c_str()));
    EXPECT_TRUE(code_file_is_current(path.c_str(), source.c_str()));
    fs::remove(odd);
    EXPECT_FALSE(code_file_is_current(path.c_str(), source.c_str()));
}

// A .w sealed by an earlier build holds the files its compile included without their times:
// it loads, but never stands for its source, which is compiled again.
TEST_F(library_search, a_record_of_the_earlier_form_loads_but_is_never_current)
{
    const std::string source = write_file("old.pl", "");
    std::string path = write_file("old.w", sealed(section("old_fact") + "#include 6 /a/b.c\n#included 1 33\n"));
    code_state.broken_code_recoverable = true;
    EXPECT_EQ(load_code_file(path.c_str(), m, file_atom(path)), LOAD_DONE);
    code_state.broken_code_recoverable = false;
    EXPECT_TRUE(defined("old_fact"));
    EXPECT_FALSE(code_file_is_current(path.c_str(), source.c_str()));
}

TEST_F(library_search, a_record_that_does_not_hold_together_refuses_the_file)
{
    const std::string body = section("rec_fact");
    const std::string entry = "#include 6 /a/b.c\n";
    const std::string stamped = "#source 17 -1 6 /a/b.c\n";
    const struct {
        const char *name;
        std::string record;
        int result;
    } cases[] = {
        {"sound", entry + "#included 1 33\n", LOAD_DONE},
        {"size_one_short", entry + "#included 1 32\n", LOAD_BROKEN_BODY},
        {"size_past_the_start", entry + "#included 1 9999\n", LOAD_BROKEN_BODY},
        {"count_one_more", entry + "#included 2 33\n", LOAD_BROKEN_BODY},
        {"count_none", entry + "#included 0 33\n", LOAD_BROKEN_BODY},
        {"name_length_past_the_end", "#include 60 /a/b.c\n#included 1 34\n", LOAD_BROKEN_BODY},
        {"no_size", entry + "#included 1\n", LOAD_BROKEN_BODY},
        {"stamped_sound", stamped + "#compiled-from 1 43\n", LOAD_DONE},
        {"stamped_size_one_short", stamped + "#compiled-from 1 42\n", LOAD_BROKEN_BODY},
        {"stamp_missing", "#source 6 /a/b.c\n#compiled-from 1 37\n", LOAD_BROKEN_BODY},
        {"stamp_not_a_number", "#source x7 -1 6 /a/b.c\n#compiled-from 1 43\n", LOAD_BROKEN_BODY},
        {"stamp_of_20_digits", "#source 12345678901234567890 1 6 /a/b.c\n#compiled-from 1 60\n",
         LOAD_BROKEN_BODY},
        {"absent_and_reader_sound", stamped + "#absent 3 x.c\n#reader 5 r([])\n#compiled-from 3 73\n", LOAD_DONE},
        {"reader_twice", stamped + "#reader 5 r([])\n#reader 5 r([])\n#compiled-from 3 75\n", LOAD_BROKEN_BODY},
        {"absent_before_the_source", "#absent 3 x.c\n" + stamped + "#compiled-from 2 57\n", LOAD_BROKEN_BODY},
        {"absent_without_its_length", stamped + "#absent x.c\n#compiled-from 2 55\n", LOAD_BROKEN_BODY},
        {"entry_of_no_known_kind", stamped + "#other 3 x.c\n#compiled-from 2 56\n", LOAD_BROKEN_BODY},
    };
    code_state.broken_code_recoverable = true;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        entries[user_functor("rec_fact", 1)] = 0;
        // Sealed with no record of its own: the checksum holds, only the record is wrong.
        std::string path = write_file(std::string(c.name) + ".w", sealed(body + c.record));
        EXPECT_EQ(load_code_file(path.c_str(), m, file_atom(path)), c.result);
        EXPECT_EQ(defined("rec_fact"), c.result == LOAD_DONE);
        EXPECT_FALSE(code_file_is_current(path.c_str(), "/a/b.c"));  // /a/b.c does not exist
    }
    code_state.broken_code_recoverable = false;
}

// Beside the files read, the record holds the files an include looked for and did not find, and
// the reader's state the compile began with: the .w stands for its source only while each of
// those files is still missing (a folder counts as missing) and, when a state is asked for,
// that state is the one recorded. needs_recompile/2 asks for none.
TEST_F(library_search, a_sealed_file_stands_for_its_source_while_what_its_reading_depended_on_holds)
{
    const std::string source = write_file("dep.pl", ":- include(data).\n");
    source_stamp absent{"data.pl"}, reader{"reader([op(700,xfy,===>)],codes,[])"};
    absent.kind = record_kind::absent;
    reader.kind = record_kind::reader;
    const std::string path =
        write_file("dep.w", sealed(section("dep_fact"), {stamp_of(source, "dep.pl"), absent, reader}));
    const char *state = reader.name.c_str();
    EXPECT_TRUE(code_file_is_current(path.c_str(), source.c_str(), state));
    EXPECT_TRUE(code_file_is_current(path.c_str(), source.c_str()));
    EXPECT_FALSE(code_file_is_current(path.c_str(), source.c_str(), "reader([],codes,[])"));
    const std::string appeared = write_file("data.pl", "d(1).\n");
    EXPECT_FALSE(code_file_is_current(path.c_str(), source.c_str(), state));
    fs::remove(appeared);
    fs::create_directories(dir / "data.pl");
    EXPECT_TRUE(code_file_is_current(path.c_str(), source.c_str(), state));

    // A record without the reader's state (an earlier build's) stands only where none is asked.
    const std::string older = write_file("dep_older.w", sealed(section("dep_fact"), {stamp_of(source, "dep.pl")}));
    EXPECT_TRUE(code_file_is_current(older.c_str(), source.c_str()));
    EXPECT_FALSE(code_file_is_current(older.c_str(), source.c_str(), state));
}

// A record longer than the tail needs_recompile/2 reads first is read whole all the same.
TEST_F(library_search, a_long_record_is_followed)
{
    const std::string source = write_file("many.pl", "");
    std::vector<source_stamp> record = {stamp_of(source, "many.pl")};
    std::vector<std::string> files;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "part_" + std::string(100, 'x') + std::to_string(i) + ".pl";
        files.push_back(write_file(name, ""));
        record.push_back(stamp_of(files.back(), name));
    }
    std::string path = write_file("many.w", sealed(section("many_fact"), record));
    ASSERT_GT(fs::file_size(path), 6000u);
    EXPECT_TRUE(code_file_is_current(path.c_str(), source.c_str()));
    fs::last_write_time(files.front(), fs::last_write_time(files.front()) + std::chrono::seconds(1));
    EXPECT_FALSE(code_file_is_current(path.c_str(), source.c_str()));
}

// A compiled file is written whole through a temporary file of its own renamed onto it: a link
// in its place is replaced, not followed; a folder in its place stays, and the text is kept
// for the load all the same. The code comes from a scratch file, which has no name in the
// folder. No temporary file stays behind.
TEST_F(library_search, a_published_file_is_renamed_into_place_whole_or_not_at_all)
{
    std::string code;
    const int fd = create_scratch_file((dir / "code").string(), code);
    ASSERT_GE(fd, 0);
    const std::string instructions = "0 0 85 1 1 159 361 \n";
    ASSERT_EQ(::write(fd, instructions.data(), instructions.size()), static_cast<ssize_t>(instructions.size()));
    ::close(fd);
    EXPECT_FALSE(fs::exists(code));
    const std::string head = "214\n1\n1\n0 4 user\n1\n0 1 9 published\n1\n";
    const std::string victim = write_file("victim.txt", "keep");
    const fs::path link = dir / "linked.w";
    fs::create_symlink(victim, link);
    EXPECT_EQ(publish_code_file(head, code, "", link.string(), nullptr, false), 0);
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(read_file(victim), "keep");
    EXPECT_EQ(read_file(link.string()), head + instructions);

    const fs::path folder = dir / "folder.w";
    fs::create_directories(folder);
    EXPECT_EQ(publish_code_file(head, code, "", folder.string(), nullptr, true), EISDIR);
    EXPECT_TRUE(fs::is_directory(folder));
    code_state.broken_code_recoverable = true;
    EXPECT_EQ(load_kept_code(m, file_atom(folder.string())), LOAD_DONE);
    code_state.broken_code_recoverable = false;
    EXPECT_TRUE(defined("published"));

    drop_scratch_file(code);
    EXPECT_EQ(publish_code_file(head, code, "", folder.string(), nullptr, true), -1);
    std::vector<std::string> left;
    for (const auto &entry : fs::directory_iterator(dir))
        if (entry.path().extension() == ".part") left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{});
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
