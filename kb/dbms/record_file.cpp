/*
 * Reads a record file whole into memory, checks it, then decodes the fields of its records and
 * sub-records. load runs a HeaderReader over the nested descriptions, counting down the bytes left
 * in the file. The rest of the file becomes the data area, whose last 4 * recordCount bytes are
 * the record index. recordsInside then walks every index entry, which lets record, subRecord and
 * decode read without bounds checks. Each record holds one 4-byte count per sub-kind, then its own
 * recordSize bytes, then its sub-records grouped by kind in order.
 */
#include "record_file.h"

#include <cstdio>
#include <fstream>
#include <iostream>

namespace {

constexpr int maxNesting = 32;
// The smallest encoded description (five 32-bit words plus the index byte) and one field (seven
// words); they cap the counts a header may claim by the bytes still left.
constexpr int64_t descriptionBytes = 21;
constexpr int64_t fieldBytes = 28;

int32_t littleEndian32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Reads the header of a record file field by field, little-endian, never past its end.
class HeaderReader {
public:
    // left_ starts at the file size and drops with every read, so the header can never consume the
    // data area by mistake.
    HeaderReader(std::istream& in, int64_t size) : in_(in), left_(size) {}

    bool int32(int32_t& v) {
        uint8_t b[4];
        if (!bytes(b, 4)) return false;
        v = littleEndian32(b);
        return true;
    }
    bool byte(uint8_t& v) { return bytes(&v, 1); }
    int64_t left() const { return left_; }

    // A description and, recursively, those of its sub-record kinds; false with why set.
    bool description(RecordDescription& d, int depth, std::string& why) {
        int32_t version = 0, fieldCount = 0, subKindCount = 0;
        if (!int32(version)) return truncated(why);
        // The version message is printed here and why is cleared, so load adds no second message.
        if (version != 1) {
            std::printf("Unsupported binary file version %d\n", version);
            std::fflush(stdout);
            why.clear();
            return false;
        }
        if (!int32(d.recordCount) || !int32(fieldCount) || !int32(d.recordSize) || !int32(subKindCount) ||
            !byte(d.indexFlag))
            return truncated(why);
        if (d.recordCount < 0 || fieldCount < 0 || d.recordSize < 0 || subKindCount < 0) {
            why = "a negative count";
            return false;
        }
        // Counts are weighed against the bytes left before any resize, so a huge count in a short
        // file is refused instead of allocated; for example, 100 bytes left admit at most 3
        // fields.
        if (fieldCount > left_ / fieldBytes || subKindCount > left_ / descriptionBytes) return truncated(why);
        d.fields.resize(static_cast<size_t>(fieldCount));
        for (RecordField& f : d.fields) {
            if (!int32(f.reserved) || !int32(f.bits) || !int32(f.offset) || !int32(f.shift) || !int32(f.mask) ||
                !int32(f.subtract) || !int32(f.missing))
                return truncated(why);
            if (!fieldInside(f, d.recordSize, why)) return false;
        }
        // Checked only once fields are read and only when sub-kinds exist, so leaf descriptions
        // are allowed at the deepest level.
        if (subKindCount > 0 && depth >= maxNesting) {
            why = "sub-records nested too deep";
            return false;
        }
        d.subKinds.resize(static_cast<size_t>(subKindCount));
        for (RecordDescription& sub : d.subKinds)
            if (!description(sub, depth + 1, why)) return false;
        return true;
    }

private:
    bool bytes(uint8_t* out, int n) {
        // Both the remaining count and gcount are checked, so a stream shorter than tellg reported
        // also fails cleanly.
        if (left_ < n) return false;
        in_.read(reinterpret_cast<char*>(out), n);
        if (in_.gcount() != n) return false;
        left_ -= n;
        return true;
    }
    static bool truncated(std::string& why) {
        why = "the header runs past the end of the file";
        return false;
    }
    static bool fieldInside(const RecordField& f, int32_t recordSize, std::string& why) {
        // An absent field is accepted unchecked because decode returns -1 before touching the
        // record.
        if (f.bits == 0) return true;
        if (f.bits < 0 || f.bits > 32) {
            why = "a field of " + std::to_string(f.bits) + " bits";
            return false;
        }
        if (f.bits <= 8 && (f.shift < 0 || f.shift >= 8)) {
            why = "a field shifted by " + std::to_string(f.shift);
            return false;
        }
        // Up to 8 bits a field reads one byte, otherwise ceil(bits / 8) bytes; for example, 12
        // bits at offset 9 needs recordSize of at least 11. The sum is 64-bit, so a large offset
        // cannot wrap.
        const int64_t width = f.bits <= 8 ? 1 : (f.bits + 7) / 8;
        if (f.offset < 0 || f.offset + width > recordSize) {
            why = "a field outside its record";
            return false;
        }
        return true;
    }

    std::istream& in_;
    int64_t left_;
};

// Fields are numbered from 1; only bit 0 of indexFlag is shown; sub-kinds follow recursively with
// the same layout.
void dumpLevel(const RecordDescription& d, std::ostream& os) {
    char line[128];
    os << "       Offset Shift Mask  Bits Subtract\n";
    for (size_t i = 0; i < d.fields.size(); ++i) {
        const RecordField& f = d.fields[i];
        std::snprintf(line, sizeof line, "[%4d] %6d%6d%5d%6d%9d\n", static_cast<int>(i + 1), f.offset, f.shift, f.mask,
                      f.bits, f.subtract);
        os << line;
    }
    std::snprintf(line, sizeof line, "Number of records: %ld\n", static_cast<long>(d.recordCount));
    os << line;
    if (d.indexFlag & 1) os << "Has index\n";
    for (size_t k = 0; k < d.subKinds.size(); ++k) {
        os << "\nSub record " << k << "\n";
        dumpLevel(d.subKinds[k], os);
    }
}

}  // namespace

// Missing is compared with the raw value before subtract is added. Example: 16 bits over bytes
// 0x01 0x02 give raw 258; with subtract -10 the result is 248.
int32_t RecordField::decode(const uint8_t* base) const {
    if (bits == 0) return -1;
    uint32_t raw;
    if (bits <= 8) {
        raw = (static_cast<uint32_t>(base[offset]) >> shift) & static_cast<uint32_t>(mask);
    } else {
        raw = 0;
        for (int i = 0; i < (bits + 7) / 8; ++i) raw = raw << 8 | base[offset + i];
    }
    if (raw == static_cast<uint32_t>(missing)) return -1;
    return static_cast<int32_t>(static_cast<uint32_t>(subtract) + raw);
}

void RecordDescription::dump(std::ostream& os) const { dumpLevel(*this, os); }

bool RecordFile::load(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::cout << "File not found !" << std::flush;
        return false;
    }
    // The size from tellg bounds both the header reads and the data area.
    in.seekg(0, std::ios::end);
    const int64_t size = in.tellg();
    in.seekg(0, std::ios::beg);

    // Everything is built in a local object, so any failure leaves *this untouched until the move
    // at the end.
    RecordFile loaded;
    HeaderReader header(in, size);
    std::string why;
    bool sound = header.description(loaded.main_, 0, why);
    if (sound) {
        // The data area, read in chunks, with a dot for every megabyte.
        const int64_t length = header.left();
        loaded.data_.resize(static_cast<size_t>(length));
        int64_t done = 0, sinceDot = 0;
        while (sound && done < length) {
            const int64_t n = std::min<int64_t>(60000, length - done);
            in.read(reinterpret_cast<char*>(loaded.data_.data() + done), n);
            if (in.gcount() != n) {
                why = "the file could not be read whole";
                sound = false;
            }
            done += n;
            sinceDot += n;
            if (sinceDot > 1000000) {
                std::cout << '.' << std::flush;
                sinceDot = 0;
            }
        }
    }
    // The product is 64-bit so a large record count cannot overflow before being compared with the
    // data size.
    if (sound && static_cast<int64_t>(loaded.main_.recordCount) * 4 > static_cast<int64_t>(loaded.data_.size())) {
        why = "the record index runs past the end of the file";
        sound = false;
    }
    if (sound) {
        // The index occupies the final 4 * recordCount bytes of the data area.
        loaded.indexStart_ = loaded.data_.size() - static_cast<size_t>(loaded.main_.recordCount) * 4;
        sound = loaded.recordsInside(why);
    }
    if (!sound) {
        if (!why.empty()) std::cerr << "Bad record file '" << path << "': " << why << "\n";
        return false;
    }
    *this = std::move(loaded);
    return true;
}

bool RecordFile::recordsInside(std::string& why) const {
    const int64_t length = static_cast<int64_t>(data_.size());
    const int m = subKindCount();
    for (int r = 0; r < recordCount(); ++r) {
        // The offset is read as unsigned so entries at or above 2^31 do not turn negative. The
        // fixed part is checked before its count words are read, which keeps those reads inside
        // the data. Example: two sub-kinds, recordSize 10, start 100 ends at 118; counts 3 and 1
        // with sub sizes 4 and 6 extend it to 136.
        const int64_t start = static_cast<uint32_t>(littleEndian32(data_.data() + indexStart_ + 4 * static_cast<size_t>(r)));
        int64_t end = start + 4 * static_cast<int64_t>(m) + main_.recordSize;
        if (end > length) {
            why = "record " + std::to_string(r) + " lies outside the data";
            return false;
        }
        for (int k = 0; k < m && end <= length; ++k) {
            const int32_t count = littleEndian32(data_.data() + start + 4 * k);
            if (count < 0) {
                why = "record " + std::to_string(r) + " has a negative count";
                return false;
            }
            end += static_cast<int64_t>(count) * main_.subKinds[static_cast<size_t>(k)].recordSize;
        }
        if (end > length) {
            why = "the sub-records of record " + std::to_string(r) + " lie outside the data";
            return false;
        }
    }
    return true;
}

const uint8_t* RecordFile::record(int rec) const {
    // No checks: rec must be below recordCount, and load has already verified every offset.
    const uint32_t offset = static_cast<uint32_t>(littleEndian32(data_.data() + indexStart_ + 4 * static_cast<size_t>(rec)));
    return data_.data() + offset;
}

int32_t RecordFile::intField(int rec, int field) const {
    // Main fields are laid out after the per-kind count words.
    return main_.fields[static_cast<size_t>(field)].decode(record(rec) + 4 * subKindCount());
}

int32_t RecordFile::subCount(int kind, int rec) const { return littleEndian32(record(rec) + 4 * kind); }

const uint8_t* RecordFile::subRecord(int kind, int rec, int row) const {
    const uint8_t* p = record(rec) + 4 * subKindCount() + main_.recordSize;
    // Sub-records of earlier kinds are skipped using this record's own counts.
    for (int j = 0; j < kind; ++j) p += static_cast<int64_t>(subCount(j, rec)) * main_.subKinds[static_cast<size_t>(j)].recordSize;
    return p + static_cast<int64_t>(row) * main_.subKinds[static_cast<size_t>(kind)].recordSize;
}

int32_t RecordFile::subIntField(int kind, int rec, int row, int field) const {
    const RecordDescription& sub = main_.subKinds[static_cast<size_t>(kind)];
    return sub.fields[static_cast<size_t>(field)].decode(subRecord(kind, rec, row));
}
