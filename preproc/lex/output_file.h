// Files preproc writes (translations and saved states). Only a regular file is written, one
// that is there already or a new one: a folder, a FIFO, a device or a socket of that name is
// left as it is, and nothing waits to open it (a FIFO without a reader). A symbolic link is
// followed to the file it leads to, which is written; the link stays. Bytes go out in large
// blocks, and a write that fails (a full disk) is kept and reported when the file is closed.
#pragma once

#include <streambuf>
#include <string>
#include <vector>

// Where a write to path goes: path itself or, when path is a symbolic link, the file its links
// lead to. False, with problem set, when that is no regular file (a folder, a FIFO, a device)
// or a link leads nowhere; nothing is opened to find out.
bool resolveWriteTarget(const std::string& path, std::string& target, std::string& problem);

// A regular file written through one large buffer.
class OutputFileBuffer : public std::streambuf {
public:
    OutputFileBuffer();
    OutputFileBuffer(const OutputFileBuffer&) = delete;
    OutputFileBuffer& operator=(const OutputFileBuffer&) = delete;
    ~OutputFileBuffer() override;

    // Opens path, emptied, or makes it: only a regular file, never through a link (one found
    // there is refused). False, with problem set, when that is no regular file or cannot be
    // opened.
    bool open(const std::string& path, std::string& problem);
    bool isOpen() const { return fd_ >= 0; }
    // Writes what is buffered and closes the file. False, with problem set, when any write
    // failed: what was written then is not the whole text.
    bool close(std::string& problem);

protected:
    int overflow(int c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int sync() override;

private:
    // Writes bytes whole (or notes the error); true when they all went out.
    bool writeAll(const char* bytes, size_t count);
    bool flushBuffer();

    int fd_ = -1;
    int error_ = 0;
    std::vector<char> buffer_;
};

// Puts the file written at temporary in place of target: a rename that replaces a regular
// file only, so that a folder, a FIFO or a device put at target meanwhile stays. False, with
// problem set, when the file could not be put in place; temporary is then left to the caller.
bool replaceWithWritten(const std::string& temporary, const std::string& target, std::string& problem);
