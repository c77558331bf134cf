// The compact binary term format: tagged term records whose atoms and functors are numbered
// through a symbol table that is saved as a block of its own. All integers are 32-bit
// little-endian, doubles IEEE binary64 little-endian, with no padding.
//
//   tag 0 atom       int32 symbol index
//   tag 1 variable   int32 variable index (equal indexes in one read share one variable)
//   tag 2 integer    int32 value
//   tag 3 float      8-byte double
//   tag 4 structure  int32 symbol index, int32 arity >= 1, then the arguments
//   tag 5 list       int32 n >= 0, then n elements, then the final tail
//
// Symbol table block: int32 magic 0x3568, int32 count, then per entry int32 name length L,
// L bytes of the name, int32 arity (0 for an atom).
//
// Files are outside input: every read is checked. A fault (a short read, a bad index, arity
// or length, a nesting too deep, no heap room) writes a message, yields [] and sets a sticky
// error state that the caller tests with failed().
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "gapic/term_access.h"

// Limits that keep hostile input and cyclic terms from exhausting memory or the stack.
constexpr int GAPIC_COMPACT_MAX_NESTING = 10000;
constexpr int32_t GAPIC_COMPACT_MAX_SYMBOLS = 1 << 24;
constexpr int32_t GAPIC_COMPACT_MAX_NAME = 1 << 20;
constexpr int32_t GAPIC_COMPACT_MAX_VARIABLES = 1 << 20;
constexpr int32_t GAPIC_COMPACT_SYMBOL_MAGIC = 0x3568;

// One entry of the symbol table; holds its symbol in a symbol slot of its own.
class GapicSymTableElem {
public:
    GapicSymTableElem();
    virtual ~GapicSymTableElem();
    // Puts the symbol into the term reference: the atom, or a structure with fresh arguments.
    // False when the heap has no room for it.
    virtual bool put(long term) = 0;
    // Writes the entry (length, name, arity); false on a write error.
    virtual bool save(FILE *f) = 0;
    virtual term_cell cell() const;
    // name "/" arity
    virtual std::string text() const;
    int arity() const { return gapic_symbol_arity(cell()); }
    const char *name() const { return gapic_symbol_name(cell()); }

    GapicSymTableElem(const GapicSymTableElem &) = delete;
    GapicSymTableElem &operator=(const GapicSymTableElem &) = delete;

protected:
    int *symbol;
};

class GapicSymTableAtom : public GapicSymTableElem {
public:
    explicit GapicSymTableAtom(term_cell atom);
    bool put(long term) override;
    bool save(FILE *f) override;
};

class GapicSymTableFunctor : public GapicSymTableElem {
public:
    explicit GapicSymTableFunctor(term_cell header);
    bool put(long term) override;
    bool save(FILE *f) override;
};

class GapicSymTable {
public:
    GapicSymTable() = default;
    ~GapicSymTable();
    GapicSymTable(const GapicSymTable &) = delete;
    GapicSymTable &operator=(const GapicSymTable &) = delete;

    // The index of the symbol, appending a new entry when it is new.
    int tryAddAtom(GAPIC_atom &atom);
    int tryAddFunctor(GAPIC_functor &functor);
    // The same for the cell of an atom or a functor header.
    int tryAddSymbol(term_cell symbol);
    // Puts a new atom (arity 0) or functor entry at index, growing the table with empty slots.
    // An index out of 0 .. 2^24-1, a negative arity or a name longer than 1 MiB is refused.
    bool add(int index, const char *name, int arity);
    // The entry, or null for an index out of range or an empty slot.
    GapicSymTableElem *get(int index) const;
    // The entry's symbol into the term reference; [] after a message for a bad index.
    bool put(int index, long term);
    bool contains(int index) const;
    // Adds empty slots until there are at least n + 1 (n below 2^24).
    void expand(int n);
    void clearSymTable();
    // Writes the table block; every index below the size must hold an entry (else a message and
    // nothing written). False after a message on any fault.
    bool save(FILE *f);
    // Reads a table block into a new table, which replaces this one only when the whole block
    // was read; on any fault a message, the error state, and the old table kept.
    bool load(FILE *f);
    void show() const;

    int size() const { return static_cast<int>(entries.size()); }
    bool failed() const { return error; }
    void clearError() { error = false; }

private:
    std::vector<GapicSymTableElem *> entries;
    std::unordered_map<term_cell, int> index_of;
    bool error = false;

    bool fail(const std::string &message);
};

// Writes ground terms. A term holding a variable is refused whole, before anything is written.
class GapicGroundBinWriter {
public:
    GapicGroundBinWriter(FILE *f, GapicSymTable *t);

    // Writes one term record for the term in the reference; false after a message when the term
    // is not ground, nested more than 10,000 deep, cyclic, or the file refuses the bytes.
    bool write(long term);
    bool writeAtom(long term);
    bool writeInt(long term);
    bool writeFloat(long term);
    bool writeList(long term);
    bool writeFunctor(long term);
    // Writes nothing; reports that terms with variables cannot be written.
    bool writeVar(long term);

    bool failed() const { return error; }
    void clearError() { error = false; }

private:
    FILE *file;
    GapicSymTable *table;
    bool error = false;
    long list_limit;
    std::vector<unsigned char> pending;  // bytes not yet handed to the file

    bool flush();
    bool check(term_cell t, int depth);
    bool emit(term_cell t, int depth);
    bool emitList(term_cell t, int depth);
    bool emitStruct(term_cell t, int depth);
    bool bytes(const void *data, size_t n);
    bool tag(uint8_t t);
    bool int32(int32_t v);
    bool float64(double d);
    bool fail(const char *message);
};

// Reads term records back onto the engine heap.
class GapicBinReader {
public:
    GapicBinReader(FILE *f, GapicSymTable *t);

    // Reads one record into the term reference; false after a message (the reference then holds
    // []) once any fault has happened, this one or an earlier one.
    bool read(long term);
    // The bodies of records whose tag was consumed.
    bool readAtom(long term);
    bool readVar(long term);
    bool readInt(long term);
    bool readFloat(long term);
    bool readList(long term);
    bool readFunctor(long term);

    bool failed() const { return error; }
    void clearError() { error = false; }

private:
    FILE *file;
    GapicSymTable *table;
    GapicTermTable refs;
    GapicTermTable variables;
    std::vector<bool> made;  // per variable index: its variable exists
    bool error = false;
    int depth = 0;

    bool readAt(long term);
    bool int32(int32_t *v);
    bool float64(double *d);
    bool fail(long term, const std::string &message);
};
