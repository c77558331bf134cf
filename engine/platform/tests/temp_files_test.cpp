// Temporary files renamed into place, what is left of them when a process ends, and scratch
// files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/signals.h"
#include "platform/temp_files.h"

namespace {

namespace fs = std::filesystem;

class temp_files : public ::testing::Test {
protected:
    fs::path dir;

    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("temp_files_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::vector<std::string> parts(const fs::path &folder)
    {
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".part") names.push_back(entry.path().filename().string());
        return names;
    }
    static std::string read(const fs::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static bool write_all(int fd, const std::string &text)
    {
        return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    }
    // A child process that runs `prepare`, creates a temporary file beside `beside`, tells its
    // name through a pipe and waits to be ended by `signal_number`; the child's wait status.
    int child_ended_by(const std::string &beside, int signal_number, std::string &name,
                       const std::function<void()> &prepare = [] {})
    {
        int channel[2];
        EXPECT_EQ(::pipe(channel), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            prepare();
            std::string made;
            const int fd = create_temporary_file(beside, made);
            made += '\n';
            if (fd < 0 || !write_all(channel[1], made)) ::_exit(3);
            ::pause();
            ::_exit(4);
        }
        ::close(channel[1]);
        char c;
        name.clear();
        while (::read(channel[0], &c, 1) == 1 && c != '\n') name += c;
        ::close(channel[0]);
        EXPECT_TRUE(fs::exists(name));
        ::kill(child, signal_number);
        int status = 0;
        ::waitpid(child, &status, 0);
        return status;
    }
};

// The name of a temporary file fits whenever the name of the file it stands for does: the part
// taken from that name is cut short.
TEST_F(temp_files, a_temporary_file_is_renamed_onto_its_target_whatever_the_length_of_its_name)
{
    for (std::size_t length : {1u, 200u, 233u, 255u}) {
        SCOPED_TRACE(length);
        const fs::path target = dir / std::string(length, 'n');
        std::string name;
        const int fd = create_temporary_file(target.string(), name);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        EXPECT_TRUE(is_temporary_file(name));
        EXPECT_LE(fs::path(name).filename().string().size(), 255u);
        EXPECT_TRUE(write_all(fd, "whole"));
        ::close(fd);
        EXPECT_TRUE(rename_temporary_file(name));
        EXPECT_FALSE(is_temporary_file(name));
        EXPECT_EQ(read(target), "whole");
    }
    EXPECT_EQ(parts(dir), std::vector<std::string>{});
}

// A signal that ends the process removes its temporary files; SIGKILL leaves them, and the next
// process to write into that folder removes them.
TEST_F(temp_files, a_process_ended_by_a_signal_leaves_no_temporary_file_for_long)
{
    for (int signal_number : {SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(signal_number);
        std::string name;
        const int status = child_ended_by((dir / "c.w").string(), signal_number, name);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        EXPECT_FALSE(fs::exists(name));
    }
    std::string killed;
    const int status = child_ended_by((dir / "c.w").string(), SIGKILL, killed);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(fs::exists(killed));
    std::string name;
    const int fd = create_temporary_file((dir / "d.w").string(), name);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(fs::exists(killed));
    ::close(fd);
    remove_temporary_file(name);
    EXPECT_EQ(parts(dir), std::vector<std::string>{});
}

// Another clean-up for the ending signals (the terminal's restore) registered before the first
// temporary file: a signal runs both, once each.
int cleanup_pipe = -1;
void note_cleanup() { (void)!::write(cleanup_pipe, "c", 1); }

TEST_F(temp_files, an_ending_signal_runs_every_cleanup_registered_before_or_after_the_first_file)
{
    for (int signal_number : {SIGTERM, SIGQUIT, SIGXCPU}) {
        SCOPED_TRACE(signal_number);
        int cleanups[2];
        ASSERT_EQ(::pipe(cleanups), 0);
        std::string name;
        const int status = child_ended_by((dir / "e.w").string(), signal_number, name, [&] {
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);  // QUIT and XCPU would dump one
            ::close(cleanups[0]);
            cleanup_pipe = cleanups[1];
            platform_on_ending_signal(note_cleanup);
        });
        ::close(cleanups[1]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        std::string noted;
        char c;
        while (::read(cleanups[0], &c, 1) == 1) noted += c;
        ::close(cleanups[0]);
        EXPECT_EQ(noted, "c");
        EXPECT_FALSE(fs::exists(name));
    }
    EXPECT_EQ(parts(dir), std::vector<std::string>{});
}

// Only what a process that no longer runs left goes: not a file of a process that runs, one that
// a process holds locked, a link, another user's file, nor a file of another name.
TEST_F(temp_files, only_the_temporary_files_of_gone_processes_are_removed)
{
    const auto touch = [&](const std::string &name) { std::ofstream(dir / name) << "x"; };
    touch("gone.w.3999999-0123456789ab.part");
    touch("long" + std::string(220, 'x') + ".3999999-abcdef012345.part");  // 250 bytes
    touch("running.w." + std::to_string(::getppid()) + "-0123456789ab.part");
    touch("held.w.3999998-0123456789ab.part");
    touch("plain.part");
    touch("short.w.3999999-0123.part");
    fs::create_symlink(dir / "plain.part", dir / "link.w.3999997-0123456789ab.part");
    const int held = ::open((dir / "held.w.3999998-0123456789ab.part").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const bool other_user = ::geteuid() == 0;
    if (other_user) {
        touch("other.w.3999996-0123456789ab.part");
        ASSERT_EQ(::chown((dir / "other.w.3999996-0123456789ab.part").c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(parts(dir).size(), other_user ? 8u : 7u);  // every name was made
    remove_dead_temporaries(dir.string());
    std::vector<std::string> left = parts(dir);
    std::sort(left.begin(), left.end());
    const std::string running = "running.w." + std::to_string(::getppid()) + "-0123456789ab.part";
    std::vector<std::string> expected = {"held.w.3999998-0123456789ab.part", "link.w.3999997-0123456789ab.part",
                                         "plain.part", running, "short.w.3999999-0123.part"};
    if (other_user) expected.push_back("other.w.3999996-0123456789ab.part");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    ::close(held);
}

// A scratch file has no name in its folder; what was written to it reads back after its writer
// closed it, whatever happened to the folder meanwhile.
TEST_F(temp_files, a_scratch_file_reads_back_whatever_happens_to_its_folder)
{
    fs::create_directories(dir / "X");
    std::string name;
    const int fd = create_scratch_file((dir / "X" / "c.w").string(), name);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(is_scratch_file(name));
    EXPECT_TRUE(write_all(fd, "0 0 85 1 1 159 361 \n"));
    ::close(fd);
    fs::rename(dir / "X", dir / "Y");
    EXPECT_TRUE(fs::is_empty(dir / "Y"));
    std::string text;
    EXPECT_TRUE(read_scratch_file(name, text));
    EXPECT_EQ(text, "0 0 85 1 1 159 361 \n");
    drop_scratch_file(name);
    EXPECT_FALSE(is_scratch_file(name));
    EXPECT_FALSE(read_scratch_file(name, text));
    std::string none;
    EXPECT_EQ(create_scratch_file((dir / "no_such_folder" / "c.w").string(), none), -1);
}

}  // namespace
