#include "lex/output_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const size_t bufferSize = 1 << 18;

std::string notRegular(mode_t mode)
{
    if (S_ISDIR(mode)) return "a folder, not a file";
    if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
    if (S_ISCHR(mode)) return "a character device, not a regular file";
    if (S_ISBLK(mode)) return "a block device, not a regular file";
    if (S_ISSOCK(mode)) return "a socket, not a regular file";
    if (S_ISLNK(mode)) return "a symbolic link, not a regular file";
    return "not a regular file";
}

// Why what stands at path (not followed) cannot be written, or "" for a regular file or none.
std::string whyNotWritable(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return "";
    return notRegular(info.st_mode);
}

bool unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// After an exchange of names, temporary holds what stood at target: a regular file is removed,
// anything else goes back where it was.
bool keepOnlyRegularDisplaced(const std::string& temporary, const std::string& target, std::string& problem)
{
    std::string why = whyNotWritable(temporary);
    if (why.empty()) {
        ::unlink(temporary.c_str());
        return true;
    }
    ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE);
    problem = why + " (put there meanwhile)";
    return false;
}

// Where exchanging names is not supported: the rename follows a last look at the target.
bool renameAfterLook(const std::string& temporary, const std::string& target, std::string& problem)
{
    problem = whyNotWritable(target);
    if (!problem.empty()) return false;
    if (std::rename(temporary.c_str(), target.c_str()) == 0) return true;
    problem = std::strerror(errno);
    return false;
}

} // namespace

bool resolveWriteTarget(const std::string& path, std::string& target, std::string& problem)
{
    struct stat info {};
    target = path;
    if (::lstat(path.c_str(), &info) != 0) {
        // None there: writing makes it (or says why it cannot).
        if (errno == ENOENT) return true;
        problem = std::strerror(errno);
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr) {
            problem = std::string("a symbolic link that leads to no file: ") + std::strerror(errno);
            return false;
        }
        target = resolved;
        std::free(resolved);
        if (::lstat(target.c_str(), &info) != 0) {
            problem = std::strerror(errno);
            return false;
        }
    }
    if (S_ISREG(info.st_mode)) return true;
    problem = notRegular(info.st_mode);
    return false;
}

OutputFileBuffer::OutputFileBuffer() : buffer_(bufferSize)
{
    setp(buffer_.data(), buffer_.data() + buffer_.size());
}

OutputFileBuffer::~OutputFileBuffer()
{
    std::string ignored;
    close(ignored);
}

bool OutputFileBuffer::open(const std::string& path, std::string& problem)
{
    std::string ignored;
    close(ignored);
    // A FIFO or a device is refused before it is opened: opening one may wait or act.
    problem = whyNotWritable(path);
    if (!problem.empty()) return false;
    // What was put there since is neither followed (a link) nor waited for (a FIFO), and the
    // file is emptied only once it is known to be a regular one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        problem = whyNotWritable(path);
        if (problem.empty()) problem = std::strerror(error);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        problem = std::strerror(errno);
    else if (!S_ISREG(info.st_mode))
        problem = notRegular(info.st_mode);
    else if (::ftruncate(fd, 0) != 0)
        problem = std::strerror(errno);
    if (!problem.empty()) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    error_ = 0;
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return true;
}

bool OutputFileBuffer::close(std::string& problem)
{
    if (fd_ < 0) return true;
    flushBuffer();
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    fd_ = -1;
    const int error = error_;
    error_ = 0;
    if (error == 0) return true;
    problem = std::strerror(error);
    return false;
}

bool OutputFileBuffer::writeAll(const char* bytes, size_t count)
{
    // After a failed write nothing more goes out: the text is incomplete either way.
    if (fd_ < 0 || error_ != 0) return false;
    while (count > 0) {
        const ssize_t written = ::write(fd_, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            error_ = written < 0 ? errno : EIO;
            return false;
        }
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

bool OutputFileBuffer::flushBuffer()
{
    const bool written = writeAll(pbase(), static_cast<size_t>(pptr() - pbase()));
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return written;
}

int OutputFileBuffer::overflow(int c)
{
    if (!flushBuffer()) return traits_type::eof();
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    *pptr() = static_cast<char>(c);
    pbump(1);
    return c;
}

std::streamsize OutputFileBuffer::xsputn(const char* bytes, std::streamsize count)
{
    if (count <= epptr() - pptr()) {
        std::memcpy(pptr(), bytes, static_cast<size_t>(count));
        pbump(static_cast<int>(count));
        return count;
    }
    if (!flushBuffer()) return 0;
    // A block larger than the buffer goes out at once.
    if (static_cast<size_t>(count) >= buffer_.size()) return writeAll(bytes, static_cast<size_t>(count)) ? count : 0;
    std::memcpy(pptr(), bytes, static_cast<size_t>(count));
    pbump(static_cast<int>(count));
    return count;
}

int OutputFileBuffer::sync()
{
    return flushBuffer() ? 0 : -1;
}

bool replaceWithWritten(const std::string& temporary, const std::string& target, std::string& problem)
{
    // Whatever stood at target is swapped with the new file and looked at where nobody writes
    // to it: a regular file goes, anything else is put back. Nothing stands there: a rename
    // that does not replace what may come meanwhile.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0)
            return keepOnlyRegularDisplaced(temporary, target, problem);
        if (unsupported(errno)) return renameAfterLook(temporary, target, problem);
        if (errno != ENOENT) break;
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
        if (unsupported(errno)) return renameAfterLook(temporary, target, problem);
        if (errno != EEXIST) break;
    }
    problem = std::strerror(errno);
    return false;
}
