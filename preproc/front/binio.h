// The byte-level reader and writer of the cache file: 3-byte integers, strings, tag bytes,
// and an object graph in which a shared object is written once and then referred to by
// number. Every read that runs past the end of the file or meets a bad tag or reference
// raises BinIOError.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

class BinIOStream;

// The checksum that ends a cache file: CRC-32 of every byte before it, 4 bytes little endian.
constexpr size_t cacheChecksumSize = 4;
uint32_t cacheChecksum(const std::string& bytes, size_t count);
// bytes followed by their checksum.
std::string withCacheChecksum(std::string bytes);
// The bytes of a whole cache file without the checksum; BinIOError when the checksum is missing
// or does not match (a damaged file, or one written before files had checksums).
std::string checkedCacheBody(const std::string& file);

class BinIOError {
public:
    BinIOError(std::string message, long position) : message_(std::move(message)), position_(position) {}
    const std::string& message() const { return message_; }
    long position() const { return position_; }

private:
    std::string message_;
    long position_;
};

// "Binary file corrupt: " message " at pos: 0x.." and a line end.
std::ostream& operator<<(std::ostream& out, const BinIOError& error);

// An object that the cache writes once per stream; readers are free functions per type.
class BinIOSerializable {
public:
    virtual ~BinIOSerializable() = default;
    virtual void write(BinIOStream& stream) = 0;
    // 'W' and the fields the first time in a stream, 'S' and the number afterwards.
    void writeObject(BinIOStream& stream);
    // 'S' and the number when already written to this stream (true); else numbers the object
    // and writes 'W' (false), and the caller writes the fields.
    bool writeReference(BinIOStream& stream);
    int serialId() const { return id_; }

private:
    friend class BinIOStream;
    int id_ = -1;
};

class BinIOStream {
public:
    enum Mode { reading = 0, writing = 1 };
    static constexpr int maxInteger = 0xFFFFFF;

    // Reads or writes the buffer, which the caller owns; finish closes a file buffer.
    BinIOStream(std::streambuf& buffer, Mode mode);
    BinIOStream(const BinIOStream&) = delete;
    BinIOStream& operator=(const BinIOStream&) = delete;
    ~BinIOStream();

    void writeInt(int value);
    void writeUnsigned(int value) { writeInt(value); }
    void writeTag(char tag);
    void writeString(const std::string& text);
    void writeRaw(const void* bytes, size_t count);
    // 'N' for null, else 'P' and the object.
    void writePointer(BinIOSerializable* object);

    // 3 bytes, little endian.
    int readInt();
    // A count or length: as readInt, and at most what the rest of the stream can hold (one
    // byte per item) plus slack, or the stream is corrupt. Nothing is allocated for a count
    // before it has passed.
    int readCount(int slack = 0);
    char readTag();
    std::string readString();
    void readRaw(void* bytes, size_t count);
    void expectTag(char tag, const std::string& message);
    // 'P' true, 'N' false.
    bool readPointerTag();
    // 'W': null (a new object follows; the caller reads and registers it); 'S': the object
    // registered under the number that follows.
    BinIOSerializable* readObjectRef();
    // A pointer to an object already read: 'N' null, or 'P' 'S' number.
    BinIOSerializable* readKnownPointer();
    int registerObject(BinIOSerializable* object);
    void checkVersion(int expected, bool strict);
    // Flushes, closes a file buffer and makes every written object writable again.
    void finish();

    Mode mode() const { return mode_; }
    long position() const { return offset_; }
    BinIOError error(const std::string& message) const { return BinIOError(message, offset_); }

private:
    friend class BinIOSerializable;
    int readByte();
    BinIOSerializable* registered(int number);

    Mode mode_;
    std::unique_ptr<std::ostream> out_;
    std::unique_ptr<std::istream> in_;
    std::streambuf& buffer_;
    std::vector<BinIOSerializable*> objects_;
    long offset_ = 0;
    long size_ = -1;  // bytes from the start of a seekable input, else -1
};
