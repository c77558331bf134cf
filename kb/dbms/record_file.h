// Record files: a self-describing binary file of packed records. A header gives the fields of a
// record as bit fields and declares kinds of sub-records that follow each record; the packed
// records and an index of their offsets follow. A file is read whole into memory and checked
// at load, so that every later access stays inside the data read.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// One field: Bits 0 means absent; up to 8 bits it is (byte >> Shift) & Mask, above 8 bits the
// big-endian number of ceil(Bits / 8) bytes; Missing marks a missing raw value.
struct RecordField {
    int32_t reserved = 0;
    int32_t bits = 0;
    int32_t offset = 0;
    int32_t shift = 0;
    int32_t mask = 0;
    int32_t subtract = 0;
    int32_t missing = 0;

    // The decoded value of the field of the record part starting at base; -1 when absent or
    // missing. Subtract + raw wraps as 32-bit unsigned arithmetic.
    int32_t decode(const uint8_t* base) const;
};

// The description of a kind of record: the main records, or a kind of sub-record.
struct RecordDescription {
    int32_t recordCount = 0;
    int32_t recordSize = 0;
    uint8_t indexFlag = 0;
    std::vector<RecordField> fields;
    std::vector<RecordDescription> subKinds;

    int fieldCount() const { return static_cast<int>(fields.size()); }
    int subKindCount() const { return static_cast<int>(subKinds.size()); }
    // The layout listing.
    void dump(std::ostream& os) const;
};

class RecordFile {
public:
    // Reads the file into this object. When the file cannot be opened or is no sound record
    // file, writes a message and returns false, leaving the object as it was.
    bool load(const char* path);

    int recordCount() const { return main_.recordCount; }
    int fieldCount() const { return main_.fieldCount(); }
    int subKindCount() const { return main_.subKindCount(); }
    int subFieldCount(int kind) const { return main_.subKinds[static_cast<size_t>(kind)].fieldCount(); }

    int32_t intField(int rec, int field) const;
    int32_t subCount(int kind, int rec) const;
    int32_t subIntField(int kind, int rec, int row, int field) const;
    void dump(std::ostream& os) const { main_.dump(os); }

private:
    // Start of record rec within data_.
    const uint8_t* record(int rec) const;
    const uint8_t* subRecord(int kind, int rec, int row) const;
    // Whether every index entry and every record with its sub-records lies inside the data.
    bool recordsInside(std::string& why) const;

    RecordDescription main_;
    std::vector<uint8_t> data_;
    size_t indexStart_ = 0;
};
