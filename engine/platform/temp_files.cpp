// Temporary files through openat(2) with O_EXCL and O_NOFOLLOW in a folder held open, locked with
// flock(2) while they exist; scratch files through O_TMPFILE.
//
// A temporary file is named NAME.PID-RANDOM.part. It goes when the process ends normally
// (atexit) or by a signal whose handler can run (see platform_on_ending_signal); such a signal
// waits while a file is made, until the handler knows its name, so that no moment is left
// uncovered. A process killed outright (SIGKILL) leaves its files:
// a later process removes them before it writes into that folder, once it can tell that their
// process is gone (no such PID, and no lock held on the file).
#include "platform/temp_files.h"

#include "platform/signals.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <tuple>
#include <utility>

namespace {

// What a signal handler removes: the folder and the name of each temporary file, and the process
// that made it (a child forked without exec must not remove its parent's), kept where a handler
// may read them (a fixed table; a slot is free while its folder is -1).
struct pending_removal {
    std::atomic<int> folder{-1};
    pid_t owner = 0;
    char base[NAME_MAX + 1];
};
constexpr int PENDING_SLOTS = 32;
pending_removal pending[PENDING_SLOTS];

struct temporary_file {
    int folder;               // the folder it lies in, held open
    std::string base;         // its name in that folder
    std::string target_base;  // the name it takes when renamed into place
    int lock;                 // a descriptor that holds its lock until it is renamed or removed
    int slot;                 // its entry in `pending`, or -1
    pid_t owner;              // the process that made it
};

std::map<std::string, temporary_file> &temporaries() {
    static auto *files = new std::map<std::string, temporary_file>;
    return *files;
}

// Scratch files by name: the descriptor that keeps each.
std::map<std::string, int> &scratch_files() {
    static auto *files = new std::map<std::string, int>;
    return *files;
}

void remove_pending_files() {
    const pid_t self = ::getpid();
    for (pending_removal &p : pending) {
        const int folder = p.folder.load();
        if (folder >= 0 && p.owner == self) ::unlinkat(folder, p.base, 0);
    }
}

void remove_temporaries_at_exit() {
    remove_pending_files();
    for (auto &[name, file] : temporaries())
        if (file.owner == ::getpid()) ::unlinkat(file.folder, file.base.c_str(), 0);
}

void prepare_process() {
    static const bool prepared = [] {
        platform_on_ending_signal(remove_pending_files);
        return std::atexit(remove_temporaries_at_exit) == 0;
    }();
    (void)prepared;
}

int claim_pending_slot(int folder, const std::string &base) {
    for (int i = 0; i < PENDING_SLOTS; ++i) {
        if (pending[i].folder.load() >= 0) continue;
        std::snprintf(pending[i].base, sizeof pending[i].base, "%s", base.c_str());
        pending[i].owner = ::getpid();
        pending[i].folder.store(folder);
        return i;
    }
    return -1;
}

std::string unique_suffix() {
    static std::mt19937_64 generator{std::random_device{}() ^ (static_cast<uint64_t>(::getpid()) << 20)};
    char text[48];
    std::snprintf(text, sizeof text, ".%d-%012llx.part", static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(generator() & 0xffffffffffffULL));
    return text;
}

// The text up to and including the last "/" of a path, and the rest.
std::pair<std::string, std::string> split_path(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {"", path};
    return {path.substr(0, slash + 1), path.substr(slash + 1)};
}

int open_folder(const std::string &prefix) {
    return ::open(prefix.empty() ? "." : prefix.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

// The PID in a temporary file's name (NAME.PID-RANDOM.part, RANDOM 12 hexadecimal digits).
bool temporary_name_pid(const char *name, pid_t &pid) {
    const std::size_t length = std::strlen(name);
    constexpr std::size_t tail = 1 + 12 + 5;  // "-", RANDOM, ".part"
    if (length < tail + 2 || std::strcmp(name + length - 5, ".part") != 0 || name[length - tail] != '-') return false;
    for (std::size_t i = length - 17; i < length - 5; ++i)
        if (!std::strchr("0123456789abcdef", name[i])) return false;
    std::size_t start = length - tail;
    long value = 0;
    while (start > 0 && name[start - 1] >= '0' && name[start - 1] <= '9' && length - tail - start < 10) --start;
    if (start == length - tail || start == 0 || name[start - 1] != '.') return false;
    for (std::size_t i = start; i < length - tail; ++i) value = value * 10 + (name[i] - '0');
    if (value <= 0 || value > INT_MAX) return false;
    pid = static_cast<pid_t>(value);
    return true;
}

bool process_is_gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

void remove_dead_temporaries_in(int folder) {
    const int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR *dir = listing < 0 ? nullptr : ::fdopendir(listing);
    if (dir == nullptr) {
        if (listing >= 0) ::close(listing);
        return;
    }
    const uid_t me = ::geteuid();
    const pid_t self = ::getpid();
    while (const dirent *entry = ::readdir(dir)) {
        pid_t pid;
        if (!temporary_name_pid(entry->d_name, pid) || pid == self || !process_is_gone(pid)) continue;
        struct stat seen {}, opened {};
        if (::fstatat(folder, entry->d_name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode) ||
            seen.st_uid != me)
            continue;
        const int fd = ::openat(folder, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        if (::fstat(fd, &opened) == 0 && opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(folder, entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// Once per folder and process: a folder written into often is not listed each time.
// A folder is known by its device, inode and birth time: a folder removed and made again often
// gets the inode of the one before, and is another folder all the same.
void remove_dead_temporaries_once(int folder) {
    static auto *done = new std::set<std::tuple<dev_t, ino_t, long long, long>>;
    struct statx info {};
    if (::statx(folder, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &info) != 0) return;
    const bool born = (info.stx_mask & STATX_BTIME) != 0;
    const auto key = std::make_tuple(makedev(info.stx_dev_major, info.stx_dev_minor), static_cast<ino_t>(info.stx_ino),
                                     born ? info.stx_btime.tv_sec : 0LL, born ? long{info.stx_btime.tv_nsec} : 0L);
    if (!done->insert(key).second) return;
    remove_dead_temporaries_in(folder);
}

void forget_temporary(std::map<std::string, temporary_file>::iterator it) {
    if (it->second.slot >= 0) pending[it->second.slot].folder.store(-1);
    ::close(it->second.lock);
    ::close(it->second.folder);
    temporaries().erase(it);
}

// A new temporary file opened with `access` (O_WRONLY or O_RDWR).
int create_temporary(const std::string &beside, std::string &name, int access) {
    prepare_process();
    const auto [prefix, target_base] = split_path(beside);
    const int folder = open_folder(prefix);
    if (folder < 0) return -1;
    remove_dead_temporaries_once(folder);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string suffix = unique_suffix();
        // The name fits whenever the target's does: the part taken from it is cut short.
        const std::size_t room = NAME_MAX - std::min<std::size_t>(NAME_MAX, suffix.size());
        const std::string base = target_base.substr(0, room) + suffix;
        // A signal that ends the process waits until the handler knows the file's name.
        const ending_signals_held held;
        const int fd = ::openat(folder, base.c_str(), access | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) break;
        const int slot = claim_pending_slot(folder, base);
        ::flock(fd, LOCK_EX);
        const int lock = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
        name = prefix + base;
        temporaries()[name] = temporary_file{folder, base, target_base, lock, slot, ::getpid()};
        return fd;
    }
    const int error = errno;
    ::close(folder);
    errno = error;
    return -1;
}

}  // namespace

int create_temporary_file(const std::string &beside, std::string &name) {
    return create_temporary(beside, name, O_WRONLY);
}

bool rename_temporary_file(const std::string &name) {
    const auto it = temporaries().find(name);
    if (it == temporaries().end()) {
        errno = ENOENT;
        return false;
    }
    const temporary_file &file = it->second;
    if (::renameat(file.folder, file.base.c_str(), file.folder, file.target_base.c_str()) != 0) return false;
    forget_temporary(it);
    return true;
}

void remove_temporary_file(const std::string &name) {
    const auto it = temporaries().find(name);
    if (it == temporaries().end()) return;
    ::unlinkat(it->second.folder, it->second.base.c_str(), 0);
    forget_temporary(it);
}

bool is_temporary_file(const std::string &name) { return temporaries().count(name) != 0; }

void remove_dead_temporaries(const std::string &folder) {
    const int fd = open_folder(folder.empty() || folder.back() == '/' ? folder : folder + "/");
    if (fd < 0) return;
    remove_dead_temporaries_in(fd);
    ::close(fd);
}

int create_scratch_file(const std::string &beside, std::string &name) {
    const std::string prefix = split_path(beside).first;
    int fd = ::open(prefix.empty() ? "." : prefix.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        // No file without a name here: a temporary file whose name goes at once.
        std::string named;
        fd = create_temporary(beside, named, O_RDWR);
        if (fd >= 0) remove_temporary_file(named);
    }
    if (fd < 0) return -1;
    const int writer = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (writer < 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    do name = beside + unique_suffix();
    while (scratch_files().count(name) != 0);
    scratch_files()[name] = fd;
    return writer;
}

bool read_scratch_file(const std::string &name, std::string &text) {
    const auto it = scratch_files().find(name);
    if (it == scratch_files().end()) return false;
    char buffer[1 << 16];
    for (off_t at = 0;;) {
        const ssize_t n = ::pread(it->second, buffer, sizeof buffer, at);
        if (n == 0) return true;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        text.append(buffer, static_cast<std::size_t>(n));
        at += n;
    }
}

void drop_scratch_file(const std::string &name) {
    const auto it = scratch_files().find(name);
    if (it == scratch_files().end()) return;
    ::close(it->second);
    scratch_files().erase(it);
}

bool is_scratch_file(const std::string &name) { return scratch_files().count(name) != 0; }
