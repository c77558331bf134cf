/*
 * Implements the cache's binary format on a stream buffer, counting the offset for error
 * positions. Integers take three bytes, low byte first, and a string is its length and then its
 * bytes. Objects are written once per stream: the first write numbers the object and writes 'W'
 * and its fields, and later writes put 'S' and the number. A reader must register each new object
 * in the order met, so that its numbers match the writer's. A whole file gets a CRC-32 appended by
 * withCacheChecksum, which checkedCacheBody verifies and strips before reading.
 */
#include "front/binio.h"

#include <cstdio>
#include <fstream>

std::ostream& operator<<(std::ostream& out, const BinIOError& error) {
    char position[32];
    // The position is printed in hex: offset 300 gives "0x12c".
    std::snprintf(position, sizeof position, "0x%lx", static_cast<unsigned long>(error.position()));
    return out << "Binary file corrupt: " << error.message() << " at pos: " << position << std::endl;
}

void BinIOSerializable::writeObject(BinIOStream& stream) {
    if (!writeReference(stream)) write(stream);
}

bool BinIOSerializable::writeReference(BinIOStream& stream) {
    // id_ is the object's index in this stream's objects_, which is why reading must register
    // objects in the same order.
    if (id_ != -1) {
        stream.writeTag('S');
        stream.writeUnsigned(id_);
        return true;
    }
    id_ = static_cast<int>(stream.objects_.size());
    stream.objects_.push_back(this);
    stream.writeTag('W');
    return false;
}

BinIOStream::BinIOStream(std::streambuf& buffer, Mode mode) : mode_(mode), buffer_(buffer) {
    if (mode == writing) {
        out_ = std::make_unique<std::ostream>(&buffer);
        return;
    }
    // The size is found by seeking to the end and back. When either seek fails, as on a pipe,
    // size_ stays -1 and readCount checks nothing.
    const auto failed = std::streampos(std::streamoff(-1));
    std::streampos start = buffer.pubseekoff(0, std::ios::cur, std::ios::in);
    std::streampos end = start == failed ? failed : buffer.pubseekoff(0, std::ios::end, std::ios::in);
    if (end != failed && buffer.pubseekpos(start, std::ios::in) == start) size_ = static_cast<long>(end - start);
    in_ = std::make_unique<std::istream>(&buffer);
}

// A stream left unfinished (a failed save) still leaves its objects writable again.
BinIOStream::~BinIOStream() {
    // Ids are reset so the same objects can be written to another stream later.
    if (mode_ == writing)
        for (BinIOSerializable* object : objects_) object->id_ = -1;
}

// ---- writing ----

void BinIOStream::writeInt(int value) {
    // Larger values would come back as other numbers: refuse them rather than corrupt the file.
    if (value < 0 || value > maxInteger) throw BinIOError("Integer out of range: " + std::to_string(value), offset_);
    // Example: 70000 = 1*65536 + 17*256 + 112 is written as the bytes 112, 17, 1.
    for (int i = 0; i < 3; ++i) {
        out_->put(static_cast<char>(value % 256));
        value /= 256;
    }
    offset_ += 3;
}

void BinIOStream::writeTag(char tag) {
    out_->put(tag);
    ++offset_;
}

void BinIOStream::writeString(const std::string& text) {
    // Checking the length first keeps writeInt from throwing on it.
    if (text.size() > static_cast<size_t>(maxInteger)) throw BinIOError("String too long", offset_);
    writeInt(static_cast<int>(text.size()));
    writeRaw(text.data(), text.size());
}

void BinIOStream::writeRaw(const void* bytes, size_t count) {
    out_->write(static_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    offset_ += static_cast<long>(count);
}

void BinIOStream::writePointer(BinIOSerializable* object) {
    if (!object) {
        writeTag('N');
        return;
    }
    writeTag('P');
    object->writeObject(*this);
}

// ---- reading ----

int BinIOStream::readByte() {
    int c = in_->get();
    // The offset moves only on success, so the error names the byte that could not be read.
    if (c == std::char_traits<char>::eof()) throw error("Unexpected end of file");
    ++offset_;
    return c;
}

int BinIOStream::readInt() {
    int b0 = readByte();
    int b1 = readByte();
    int b2 = readByte();
    return b0 + 256 * b1 + 65536 * b2;
}

int BinIOStream::readCount(int slack) {
    int count = readInt();
    // Example: a seekable file of 100 bytes, at offset 95 after the count, refuses a count of 6
    // with no slack, since only 5 bytes remain.
    if (size_ >= 0 && count > size_ - offset_ + slack)
        throw error("Count " + std::to_string(count) + " more than the rest of the file holds");
    return count;
}

char BinIOStream::readTag() { return static_cast<char>(readByte()); }

std::string BinIOStream::readString() {
    int length = readCount();
    std::string text;
    // Read in pieces so that a corrupt length cannot make a huge allocation up front.
    constexpr int piece = 4096;
    char chunk[piece];
    while (length > 0) {
        int want = length < piece ? length : piece;
        readRaw(chunk, static_cast<size_t>(want));
        text.append(chunk, static_cast<size_t>(want));
        length -= want;
    }
    return text;
}

void BinIOStream::readRaw(void* bytes, size_t count) {
    in_->read(static_cast<char*>(bytes), static_cast<std::streamsize>(count));
    // The offset counts what was really read, so a short read reports the end of the data.
    auto got = in_->gcount();
    offset_ += static_cast<long>(got);
    if (static_cast<size_t>(got) != count) throw error("Unexpected end of file");
}

void BinIOStream::expectTag(char tag, const std::string& message) {
    if (readTag() != tag) throw error(message);
}

bool BinIOStream::readPointerTag() {
    char tag = readTag();
    if (tag == 'P') return true;
    if (tag == 'N') return false;
    throw error("Serializable expected");
}

BinIOSerializable* BinIOStream::registered(int number) {
    if (number < 0 || number >= static_cast<int>(objects_.size()))
        throw error("Serializable reference " + std::to_string(number) + " unknown");
    return objects_[static_cast<size_t>(number)];
}

BinIOSerializable* BinIOStream::readObjectRef() {
    char tag = readTag();
    // A null result means a new object follows; the caller reads it and must call registerObject.
    if (tag == 'W') return nullptr;
    if (tag == 'S') return registered(readInt());
    throw error("Serializable expected");
}

BinIOSerializable* BinIOStream::readKnownPointer() {
    if (!readPointerTag()) return nullptr;
    char tag = readTag();
    // 'W' would start a new object where only a reference to one already read is allowed.
    if (tag == 'W') throw error("Serializable is no pointer");
    if (tag != 'S') throw error("Serializable expected");
    return registered(readInt());
}

int BinIOStream::registerObject(BinIOSerializable* object) {
    objects_.push_back(object);
    return static_cast<int>(objects_.size()) - 1;
}

uint32_t cacheChecksum(const std::string& bytes, size_t count) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < count && i < bytes.size(); ++i) {
        // (0u - (crc & 1u)) is all ones when the low bit is set and zero otherwise, so the
        // constant is XORed in only then. A count past the string's end stops at its size.
        crc ^= static_cast<unsigned char>(bytes[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string withCacheChecksum(std::string bytes) {
    uint32_t crc = cacheChecksum(bytes, bytes.size());
    // Example: a checksum 0x11223344 appends the bytes 0x44, 0x33, 0x22, 0x11.
    for (size_t i = 0; i < cacheChecksumSize; ++i) bytes += static_cast<char>((crc >> (8 * i)) & 0xFF);
    return bytes;
}

std::string checkedCacheBody(const std::string& file) {
    // A file shorter than the checksum cannot hold one; the error position is the file size.
    if (file.size() < cacheChecksumSize) throw BinIOError("Checksum missing", static_cast<long>(file.size()));
    const size_t body = file.size() - cacheChecksumSize;
    uint32_t stored = 0;
    for (size_t i = 0; i < cacheChecksumSize; ++i)
        stored |= static_cast<uint32_t>(static_cast<unsigned char>(file[body + i])) << (8 * i);
    if (stored != cacheChecksum(file, body))
        throw BinIOError("Checksum does not match (a damaged file, or one of an older preproc)", static_cast<long>(body));
    return file.substr(0, body);
}

void BinIOStream::checkVersion(int expected, bool strict) {
    int version = readInt();
    // When strict is false the version is read and ignored, so the stream still moves past it.
    if (version != expected && strict) {
        char numbers[64];
        std::snprintf(numbers, sizeof numbers, "%d <> %d", version, expected);
        throw error(std::string("Incorrect binary file version ") + numbers);
    }
}

void BinIOStream::finish() {
    if (out_) out_->flush();
    // Only a file buffer is closed; dynamic_cast leaves any other buffer open.
    if (auto* file = dynamic_cast<std::filebuf*>(&buffer_)) file->close();
    // Objects read are not touched: a reader may have let some of them go already.
    if (mode_ == writing)
        for (BinIOSerializable* object : objects_) object->id_ = -1;
    objects_.clear();
}
