// Path helpers and the search for the engine's home directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "logicore/startup.h"
#include "startup/engine_home.h"

namespace {

namespace fs = std::filesystem;

// The path is rewritten in place through path.data(). Returning through c_str() keeps the text
// only up to the first NUL, which is how a result shorter than the input is cut.
std::string canonical(std::string path)
{
    make_canonical_path(path.data());
    return path.c_str();
}

// Each row is traced through the rules these cases fix. A trailing ".." or "." leaves a trailing
// slash ("/a/b/.." gives "/a/"). A ".." at the root stays at "/". Leading ".." of a relative path
// are kept. A relative path that collapses to nothing gives "./", while "." and "" come back
// unchanged. In "/a/b/c/../../d" each ".." drops one component, c and then b, leaving "/a/d".
TEST(make_canonical_path, resolves_dot_and_dot_dot_components)
{
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"/a/b/../c", "/a/c"},
        {"/a/./b/./c", "/a/b/c"},
        {"/z/bin/../lib", "/z/lib"},
        {"/z/bin/../", "/z/"},
        {"/a/b/..", "/a/"},
        {"/a/b/.", "/a/b/"},
        {"/a/b/c/../../d", "/a/d"},
        {"/..", "/"},
        {"/a//b", "/a/b"},
        {"a/../b", "b"},
        {"../x", "../x"},
        {"../../x/../y", "../../y"},
        {"./a/", "a/"},
        {"a/..", "./"},
        {".", "."},
        {"", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(canonical(c.in), c.out) << c.in;
}

// Each test gets its own tree under the temporary directory with z/bin already made. The working
// directory is saved because a test changes it.
class engine_home : public ::testing::Test {
protected:
    fs::path root;
    std::string saved_cwd;

    void SetUp() override
    {
        // The process id in the name keeps concurrent runs of the test binary from sharing a root.
        root = fs::temp_directory_path() / ("engine_home_" + std::to_string(::getpid()));
        fs::create_directories(root / "z/bin");
        saved_cwd = fs::current_path();
    }
    void TearDown() override
    {
        // The old working directory is restored before the tree is removed, so the process is
        // never left inside a deleted directory.
        fs::current_path(saved_cwd);
        fs::remove_all(root);
    }
    void touch(const fs::path &path)
    {
        fs::create_directories(path.parent_path());
        // Only the file's existence matters, so an empty file is written.
        std::ofstream(path) << "";
    }
    // The buffer from auto_install_dir_orig is released with std::free. Its reported capacity must
    // leave at least the 20 extra bytes asked for beyond the text. A null result reads as
    // "(null)".
    std::string install_dir(const char *program, const char *override_directory = nullptr)
    {
        int capacity = 0;
        char *dir = auto_install_dir_orig(program, override_directory, &capacity, 20);
        std::string text = dir ? dir : "(null)";
        if (dir) {
            EXPECT_GE(capacity, static_cast<int>(text.size()) + 20);
        }
        std::free(dir);
        return text;
    }
};

// There are three ways to name the program. An absolute path with ".." is canonicalised to
// "<root>/z/bin/". A relative path is resolved against the working directory. A bare name is
// searched along PATH, passing over the entry that does not exist.
TEST_F(engine_home, install_directory_of_an_absolute_relative_or_path_program)
{
    touch(root / "z/bin/plurn");
    const std::string bin = (root / "z/bin/").string();
    EXPECT_EQ(install_dir((root / "z/bin/../bin/plurn").c_str()), bin);

    fs::current_path(root / "z");
    EXPECT_EQ(install_dir("bin/plurn"), bin);

    const char *old_path = std::getenv("PATH");
    const std::string saved_path = old_path ? old_path : "";
    setenv("PATH", ("/nonexistent:" + bin).c_str(), 1);
    EXPECT_EQ(install_dir("plurn"), bin);
    // PATH is put back so later tests see the environment they started with.
    setenv("PATH", saved_path.c_str(), 1);
}

TEST_F(engine_home, install_directory_of_an_override_or_an_unknown_program)
{
    // The override wins and gains a trailing slash. An absolute program that does not exist still
    // yields its directory, and a null program yields null.
    EXPECT_EQ(install_dir("plurn", "/opt/zefo"), "/opt/zefo/");
    EXPECT_EQ(install_dir("/usr/bin/nowhere_to_be_found"), "/usr/bin/");
    EXPECT_EQ(install_dir(nullptr, nullptr), "(null)");
}

// Boot files are added from the least to the most preferred place, and each new one takes over.
// The order of preference is therefore z/bin/, then z/, then z/lib/, then z/lib/plurn/. With no
// boot file anywhere the home is "".
TEST_F(engine_home, home_is_the_first_directory_that_holds_the_boot_file)
{
    const std::string program = (root / "z/bin/plurn").string();
    EXPECT_EQ(find_engine_home(program.c_str(), nullptr, "arx_boot.w"), "");

    touch(root / "z/lib/plurn/arx_boot.w");
    EXPECT_EQ(find_engine_home(program.c_str(), nullptr, "arx_boot.w"), (root / "z/lib/plurn/").string());
    touch(root / "z/lib/arx_boot.w");
    EXPECT_EQ(find_engine_home(program.c_str(), nullptr, "arx_boot.w"), (root / "z/lib/").string());
    touch(root / "z/arx_boot.w");
    EXPECT_EQ(find_engine_home(program.c_str(), nullptr, "arx_boot.w"), (root / "z/").string());
    touch(root / "z/bin/arx_boot.w");
    EXPECT_EQ(find_engine_home(program.c_str(), nullptr, "arx_boot.w"), (root / "z/bin/").string());
}

// The override is searched in place of the program's directory, even though z/bin also holds the
// boot file.
TEST_F(engine_home, an_override_directory_replaces_the_program_directory)
{
    touch(root / "elsewhere/arx_boot.w");
    touch(root / "z/bin/arx_boot.w");
    const std::string program = (root / "z/bin/plurn").string();
    const std::string override_directory = (root / "elsewhere").string();
    EXPECT_EQ(find_engine_home(program.c_str(), override_directory.c_str(), "arx_boot.w"),
              (root / "elsewhere/").string());
}

}  // namespace
