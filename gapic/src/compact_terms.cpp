// The compact binary term format: symbol table, ground writer and reader.
#include "gapic/compact_terms.h"

#include <cstring>
#include <iostream>
#include <memory>

namespace {

// Each term in the stream starts with one of these tag bytes, and readAt dispatches on the same
// values, so they must stay fixed for existing files to read back.
enum : uint8_t { TagAtom = 0, TagVar = 1, TagInt = 2, TagFloat = 3, TagStruct = 4, TagList = 5 };

// Lists longer than the largest heap request cannot exist on a heap: a longer count is refused.
constexpr int64_t MaxListCells = 1 << 27;

// Writes v least significant byte first, whatever the host order: v = 0x01020304 gives out = 04 03
// 02 01. get_le32 reverses this exactly.
void put_le32(unsigned char *out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t get_le32(const unsigned char *in) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[i]) << (8 * i);
    return v;
}

bool write_le32(FILE *f, int32_t v) {
    unsigned char b[4];
    put_le32(b, static_cast<uint32_t>(v));
    return std::fwrite(b, 1, 4, f) == 4;
}

// On a short read *v is left untouched and false comes back, which callers turn into their
// end-of-file messages.
bool read_le32(FILE *f, int32_t *v) {
    unsigned char b[4];
    if (std::fread(b, 1, 4, f) != 4) return false;
    *v = static_cast<int32_t>(get_le32(b));
    return true;
}

// Binds the fresh variable held in reference var to value: directly when it lies above HB (it
// was made during this read), through trailed unification otherwise.
bool bind_fresh(long var, term_cell value) {
    const term_cell c = gapic_value(var);
    if (is_unbound(c) && cell_ptr(c) >= gapic_global_machine->HB) {
        *cell_ptr(c) = value;
        return true;
    }
    return gapic_unify(c, value);
}

}  // namespace

// ---- Symbol table entries ----------------------------------------------------------------------

GapicSymTableElem::GapicSymTableElem() : symbol(gapic_take_symbol()) {}

// Each entry owns the symbol slot its constructor took, so deleting an entry gives the slot back.
GapicSymTableElem::~GapicSymTableElem() { gapic_release_symbol(symbol); }

term_cell GapicSymTableElem::cell() const { return gapic_symbol_cell(symbol); }

// Yields name/arity, e.g. "foo/2" for a functor or "bar/0" for an atom; show prints this.
std::string GapicSymTableElem::text() const {
    return std::string(name()) + "/" + std::to_string(arity());
}

namespace {

// Entry layout on file: a 32-bit name length, the name bytes without a terminator, and a 32-bit
// arity. GapicSymTable::load reads exactly this layout.
bool save_entry(FILE *f, const char *name, int arity) {
    const size_t length = std::strlen(name);
    return write_le32(f, static_cast<int32_t>(length)) &&
           std::fwrite(name, 1, length, f) == length && write_le32(f, arity);
}

// A new entry for name/arity, or null when the engine's symbol tables are too full to take one
// more symbol (interning it would end the process).
GapicSymTableElem *make_entry(const char *name, int arity) {
    // Arity 0 makes an atom entry, any other arity a functor entry. The matching engine table is
    // checked for room before anything is interned.
    if (arity == 0) {
        if (atom_count() >= MAX_CELL_ATOM_NUMBER) return nullptr;
        return new GapicSymTableAtom(atom_cell(0, name));
    }
    if (functor_count() >= MAX_HEADER_FUNCTOR) return nullptr;
    return new GapicSymTableFunctor(functor_header_cell(0, arity, name));
}

}  // namespace

// The atom cell is put into the slot the base constructor took, so cell() returns it from then on.
GapicSymTableAtom::GapicSymTableAtom(term_cell atom) {
    gapic_global_machine->symbol_slots[*symbol] = atom;
}

// An atom needs no heap cells, so this never fails.
bool GapicSymTableAtom::put(long term) {
    gapic_ref(term) = cell();
    return true;
}

bool GapicSymTableAtom::save(FILE *f) { return save_entry(f, name(), 0); }

GapicSymTableFunctor::GapicSymTableFunctor(term_cell header) {
    gapic_global_machine->symbol_slots[*symbol] = header;
}

bool GapicSymTableFunctor::put(long term) {
    // Reserves the header cell plus one cell per argument before building. Example: arity 2 needs
    // 3 cells. Without room the term is left unset and false comes back.
    if (!gapic_heap_room(static_cast<long>(arity()) + 1)) return false;
    gapic_ref(term) = gapic_build_struct(cell());
    return true;
}

bool GapicSymTableFunctor::save(FILE *f) { return save_entry(f, name(), arity()); }

// ---- Symbol table ------------------------------------------------------------------------------

GapicSymTable::~GapicSymTable() { clearSymTable(); }

// error is sticky: it stays set after this call, and nothing here clears it.
bool GapicSymTable::fail(const std::string &message) {
    std::cerr << message << std::endl;
    error = true;
    return false;
}

int GapicSymTable::tryAddAtom(GAPIC_atom &atom) { return tryAddSymbol(atom.cell()); }

int GapicSymTable::tryAddFunctor(GAPIC_functor &functor) { return tryAddSymbol(functor.cell()); }

// A symbol that is already known keeps its first index; new symbols are appended at size().
// Example: on an empty table foo gets 0, bar gets 1, and foo again returns 0.
int GapicSymTable::tryAddSymbol(term_cell symbol) {
    auto found = index_of.find(symbol);
    if (found != index_of.end()) return found->second;
    const int index = size();
    if (is_atom(symbol))
        entries.push_back(new GapicSymTableAtom(symbol));
    else
        entries.push_back(new GapicSymTableFunctor(symbol));
    index_of.emplace(symbol, index);
    return index;
}

// Every argument is checked and the entry is made before the table is touched, so a refused add
// leaves the table as it was. Indices between the old size and index become null gaps.
bool GapicSymTable::add(int index, const char *name, int arity) {
    if (index < 0 || index >= GAPIC_COMPACT_MAX_SYMBOLS)
        return fail("GapicSymTable::add: index out of range: " + std::to_string(index));
    if (name == nullptr || arity < 0 || std::strlen(name) > static_cast<size_t>(GAPIC_COMPACT_MAX_NAME))
        return fail("GapicSymTable::add: illegal symbol for index " + std::to_string(index));
    GapicSymTableElem *e = make_entry(name, arity);
    if (e == nullptr) return fail("GapicSymTable::add: symbol tables full");
    expand(index);
    GapicSymTableElem *&slot = entries[static_cast<size_t>(index)];
    if (slot != nullptr) {
        // The replaced symbol no longer has this index.
        auto numbered = index_of.find(slot->cell());
        // The second check keeps a mapping that points at another index holding the same symbol.
        if (numbered != index_of.end() && numbered->second == index) index_of.erase(numbered);
        delete slot;
    }
    slot = e;
    return true;
}

// Returns null both for an index out of range and for a gap left by add.
GapicSymTableElem *GapicSymTable::get(int index) const {
    return index >= 0 && index < size() ? entries[static_cast<size_t>(index)] : nullptr;
}

// On any failure the term is set to nil, so the caller never finds it half set.
bool GapicSymTable::put(int index, long term) {
    GapicSymTableElem *e = get(index);
    if (e == nullptr) {
        std::cerr << "GapicSymbolTable::put: index out of range: " << index << std::endl;
        gapic_ref(term) = nil_atom;
        return false;
    }
    if (e->put(term)) return true;
    gapic_ref(term) = nil_atom;
    return false;
}

bool GapicSymTable::contains(int index) const { return get(index) != nullptr; }

// Makes index n valid. The table only grows, and new slots start null.
void GapicSymTable::expand(int n) {
    if (n < 0 || n >= GAPIC_COMPACT_MAX_SYMBOLS) {
        fail("GapicSymTable::expand: size out of range: " + std::to_string(n));
        return;
    }
    if (size() < n + 1) entries.resize(static_cast<size_t>(n) + 1, nullptr);
}

void GapicSymTable::clearSymTable() {
    for (GapicSymTableElem *e : entries) delete e;
    entries.clear();
    index_of.clear();
}

// Gaps are refused before anything is written. File layout: magic, count, then count entries in
// index order, so entry i reloads at index i.
bool GapicSymTable::save(FILE *f) {
    for (int i = 0; i < size(); ++i)
        if (entries[static_cast<size_t>(i)] == nullptr)
            return fail("GapicSymTable::save: no entry at index " + std::to_string(i));
    bool ok = write_le32(f, GAPIC_COMPACT_SYMBOL_MAGIC) && write_le32(f, size());
    for (size_t i = 0; ok && i < entries.size(); ++i) ok = entries[i]->save(f);
    // When ok is true this yields true; otherwise the failure is reported and false comes back.
    return ok || fail("GapicSymTable::save: write error");
}

// Any failure before clearSymTable returns with the old table intact, and the entries read so far
// are freed by their unique_ptr owners.
bool GapicSymTable::load(FILE *f) {
    int32_t magic;
    if (!read_le32(f, &magic) || magic != GAPIC_COMPACT_SYMBOL_MAGIC)
        return fail("GapicSymTable::load: no symbol table in file");
    int32_t count;
    if (!read_le32(f, &count)) return fail("GapicSymTable::load: unexpected end of file");
    if (count < 0 || count > GAPIC_COMPACT_MAX_SYMBOLS)
        return fail("GapicSymTable::load: illegal count: " + std::to_string(count));
    // The new entries are made aside; the old table stays until all of them were read.
    std::vector<std::unique_ptr<GapicSymTableElem>> fresh;
    std::vector<char> name;
    for (int32_t i = 0; i < count; ++i) {
        int32_t length;
        if (!read_le32(f, &length)) return fail("GapicSymTable::load: unexpected end of file");
        if (length < 0 || length > GAPIC_COMPACT_MAX_NAME)
            return fail("GapicSymTable::load: illegal name length: " + std::to_string(length));
        // The extra zero byte terminates the name, so name.data() can be used as a C string.
        name.assign(static_cast<size_t>(length) + 1, '\0');
        int32_t arity;
        if (std::fread(name.data(), 1, static_cast<size_t>(length), f) != static_cast<size_t>(length) ||
            !read_le32(f, &arity))
            return fail("GapicSymTable::load: unexpected end of file");
        // Comparing strlen with the stored length rejects names that contain a zero byte. Example:
        // length 5 with a zero at position 2 gives strlen 2, and the entry is refused.
        if (arity < 0 || std::strlen(name.data()) != static_cast<size_t>(length))
            return fail("GapicSymTable::load: illegal entry " + std::to_string(i));
        fresh.emplace_back(make_entry(name.data(), arity));
        if (fresh.back() == nullptr) return fail("GapicSymTable::load: symbol tables full");
    }
    // Entries take indices 0..count-1 in file order. Because emplace never overwrites, a name
    // stored twice keeps its first index in index_of.
    clearSymTable();
    for (auto &e : fresh) {
        index_of.emplace(e->cell(), size());
        entries.push_back(e.release());
    }
    return true;
}

void GapicSymTable::show() const {
    for (int i = 0; i < size(); ++i)
        if (const GapicSymTableElem *e = entries[static_cast<size_t>(i)])
            std::cout << e->text() << ": " << i << std::endl;
}

// ---- Writer ------------------------------------------------------------------------------------

GapicGroundBinWriter::GapicGroundBinWriter(FILE *f, GapicSymTable *t)
    : file(f), table(t), list_limit(0) {}

// error is sticky in the same way as the table's flag.
bool GapicGroundBinWriter::fail(const char *message) {
    std::cerr << message << std::endl;
    error = true;
    return false;
}

// Bytes are gathered in pending and written in blocks once 65536 or more are queued. The rest
// waits for flush, which write always calls.
bool GapicGroundBinWriter::bytes(const void *data, size_t n) {
    const auto *b = static_cast<const unsigned char *>(data);
    pending.insert(pending.end(), b, b + n);
    return pending.size() < 65536 || flush();
}

// pending is emptied even when the write fails, so a later flush cannot write the same bytes
// again.
bool GapicGroundBinWriter::flush() {
    const size_t n = pending.size();
    const bool ok = n == 0 || std::fwrite(pending.data(), 1, n, file) == n;
    pending.clear();
    return ok || fail("GapicGroundBinWriter::write: write error");
}

bool GapicGroundBinWriter::tag(uint8_t t) { return bytes(&t, 1); }

bool GapicGroundBinWriter::int32(int32_t v) {
    unsigned char b[4];
    put_le32(b, static_cast<uint32_t>(v));
    return bytes(b, 4);
}

// The raw IEEE bits are stored as two little-endian 32-bit halves, low half first;
// GapicBinReader::float64 joins them in the same order.
bool GapicGroundBinWriter::float64(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    unsigned char b[8];
    put_le32(b, static_cast<uint32_t>(bits));
    put_le32(b + 4, static_cast<uint32_t>(bits >> 32));
    return bytes(b, 8);
}

// A list on the heap has at most half as many cells as the heap: counting further means a cycle.
bool GapicGroundBinWriter::check(term_cell t, int depth) {
    if (depth > GAPIC_COMPACT_MAX_NESTING) return fail("GapicGroundBinWriter::write: term nested too deeply");
    const term_cell c = deref(t);
    if (is_unbound(c) || is_attvar_term(c))
        return fail("GapicGroundBinWriter::write: can not write terms containing variables");
    if (is_list(c)) {
        long n = 0;
        term_cell rest = c;
        for (; is_list(rest); rest = deref(list_pair(rest)[1])) {
            if (++n > list_limit) return fail("GapicGroundBinWriter::write: list too long or cyclic");
            if (!check(list_pair(rest)[0], depth + 1)) return false;
        }
        return check(rest, depth + 1);
    }
    if (is_structure(c)) {
        const term_cell *s = cell_ptr(c);
        const uint32_t arity = structure_arity(s[0]);
        for (uint32_t i = 1; i <= arity; ++i)
            if (!check(s[i], depth + 1)) return false;
        return true;
    }
    // Any other cell kind, such as a stray reference or header, is refused.
    if (is_atom(c) || is_int(c) || is_float_term(c)) return true;
    return fail("GapicBinWriter::write: invalid term type");
}

// emit relies on check having passed. Atoms and functors are numbered through tryAddSymbol, so the
// table only holds all used symbols after the writes; it has to be saved afterwards for a reader
// to resolve them.
bool GapicGroundBinWriter::emit(term_cell t, int depth) {
    const term_cell c = deref(t);
    if (is_atom(c)) return tag(TagAtom) && int32(table->tryAddSymbol(c));
    if (is_int(c)) return tag(TagInt) && int32(int_value(c));
    if (is_float_term(c)) return tag(TagFloat) && float64(float_at(cell_ptr(c)));
    if (is_list(c)) return emitList(c, depth);
    if (is_structure(c)) return emitStruct(c, depth);
    return fail("GapicBinWriter::write: invalid term type");
}

// The spine is walked twice: first to count, because the count precedes the elements, then to
// emit. Example: [a,b] gives TagList, 2, a, b, then the tail after the last pair.
bool GapicGroundBinWriter::emitList(term_cell c, int depth) {
    int32_t n = 0;
    term_cell rest = c;
    for (; is_list(rest); rest = deref(list_pair(rest)[1])) ++n;
    if (!tag(TagList) || !int32(n)) return false;
    for (rest = c; is_list(rest); rest = deref(list_pair(rest)[1]))
        if (!emit(list_pair(rest)[0], depth + 1)) return false;
    return emit(rest, depth + 1);
}

bool GapicGroundBinWriter::emitStruct(term_cell c, int depth) {
    const term_cell *s = cell_ptr(c);
    const uint32_t arity = structure_arity(s[0]);
    // The arity is written after the symbol index. readFunctor compares it with the table entry's
    // arity.
    if (!tag(TagStruct) || !int32(table->tryAddSymbol(s[0])) || !int32(static_cast<int32_t>(arity)))
        return false;
    for (uint32_t i = 1; i <= arity; ++i)
        if (!emit(s[i], depth + 1)) return false;
    return true;
}

// The list limit is recomputed on every write from the current heap size. Example: a heap of 1000
// cells allows lists of 500 pairs. flush runs even after a failed emit, and the result is true
// only when both succeed.
bool GapicGroundBinWriter::write(long term) {
    const machine *m = gapic_global_machine;
    list_limit = (m->heap_end - m->heap_start) / 2;
    const term_cell c = gapic_value(term);
    if (!check(c, 0)) return false;
    const bool emitted = emit(c, 0);
    return flush() && emitted;
}

// Each typed writer first checks the top cell's kind, then reuses the general write.
bool GapicGroundBinWriter::writeAtom(long term) {
    return is_atom(gapic_value(term)) ? write(term) : fail("GapicBinWriter::write: invalid term type");
}

bool GapicGroundBinWriter::writeInt(long term) {
    return is_int(gapic_value(term)) ? write(term) : fail("GapicBinWriter::write: invalid term type");
}

bool GapicGroundBinWriter::writeFloat(long term) {
    return is_float_term(gapic_value(term)) ? write(term)
                                            : fail("GapicBinWriter::write: invalid term type");
}

bool GapicGroundBinWriter::writeList(long term) {
    return is_list(gapic_value(term)) ? write(term) : fail("GapicBinWriter::write: invalid term type");
}

bool GapicGroundBinWriter::writeFunctor(long term) {
    return is_structure(gapic_value(term)) ? write(term)
                                             : fail("GapicBinWriter::write: invalid term type");
}

bool GapicGroundBinWriter::writeVar(long) {
    return fail("GapicGroundBinWriter::write: can not write terms containing variables");
}

// ---- Reader ------------------------------------------------------------------------------------
//
// Every heap request may collect and move terms: across it only term references are held, and
// each level re-reads its structure or open tail from its reference afterwards.

GapicBinReader::GapicBinReader(FILE *f, GapicSymTable *t) : file(f), table(t) {}

// Besides reporting, the term is set to nil and the sticky error flag is raised.
bool GapicBinReader::fail(long term, const std::string &message) {
    std::cerr << message << std::endl;
    error = true;
    gapic_ref(term) = nil_atom;
    return false;
}

bool GapicBinReader::int32(int32_t *v) { return read_le32(file, v); }

bool GapicBinReader::float64(double *d) {
    unsigned char b[8];
    if (std::fread(b, 1, 8, file) != 8) return false;
    const uint64_t bits = get_le32(b) | static_cast<uint64_t>(get_le32(b + 4)) << 32;
    std::memcpy(d, &bits, sizeof bits);
    return true;
}

// Once any read has failed, every later read fails at once, since the file position need not be at
// a term's start any more.
bool GapicBinReader::read(long term) {
    if (error) {
        gapic_ref(term) = nil_atom;
        return false;
    }
    return readAt(term);
}

// depth bounds the recursion through nested readAt calls. It is raised after the tag byte is read
// and lowered on every path out of the switch.
bool GapicBinReader::readAt(long term) {
    const int c = std::fgetc(file);
    if (c == EOF) return fail(term, "GapicBinReader::read: unexpected end of file");
    if (depth >= GAPIC_COMPACT_MAX_NESTING) return fail(term, "GapicBinReader::read: term nested too deeply");
    ++depth;
    bool ok;
    switch (c) {
        case TagAtom: ok = readAtom(term); break;
        case TagVar: ok = readVar(term); break;
        case TagInt: ok = readInt(term); break;
        case TagFloat: ok = readFloat(term); break;
        case TagStruct: ok = readFunctor(term); break;
        case TagList: ok = readList(term); break;
        default:
            std::cerr << "GapicBinReader::read: invalid term type: " << c << std::endl;
            error = true;
            ok = false;
    }
    --depth;
    return ok;
}

// The index must name an arity-0 entry; a functor entry at that index is refused.
bool GapicBinReader::readAtom(long term) {
    int32_t index;
    if (!int32(&index)) return fail(term, "GapicBinReader::readAtom: unexpected end of file");
    const GapicSymTableElem *e = table->get(index);
    if (e == nullptr || e->arity() != 0)
        return fail(term, "GapicBinReader::readAtom: illegal index: " + std::to_string(index));
    gapic_ref(term) = e->cell();
    return true;
}

// Variable numbers are shared across all reads by this reader. The first occurrence of an index
// makes a fresh variable stored in its slot, and later occurrences reuse it, so X read twice is
// one variable. made records which indices already have one.
bool GapicBinReader::readVar(long term) {
    int32_t index;
    if (!int32(&index)) return fail(term, "GapicBinReader::readVar: unexpected end of file");
    if (index < 0 || index >= GAPIC_COMPACT_MAX_VARIABLES)
        return fail(term, "GapicBinReader::readVar: illegal index: " + std::to_string(index));
    const long slot = variables.get(index);
    if (made.size() <= static_cast<size_t>(index)) made.resize(static_cast<size_t>(index) + 1, false);
    if (!made[static_cast<size_t>(index)]) {
        if (!gapic_heap_room(1)) return fail(term, "GapicBinReader::readVar: no heap room");
        gapic_ref(slot) = gapic_ref(gapic_new_var());
        made[static_cast<size_t>(index)] = true;
    }
    gapic_ref(term) = gapic_ref(slot);
    return true;
}

// Only values that fit a small integer cell are accepted; others are reported and refused.
bool GapicBinReader::readInt(long term) {
    int32_t v;
    if (!int32(&v)) return fail(term, "GapicBinReader::readInt: unexpected end of file");
    if (!fits_small_int(v)) return fail(term, "GapicBinReader::readInt: integer out of range: " + std::to_string(v));
    gapic_ref(term) = make_int(v);
    return true;
}

bool GapicBinReader::readFloat(long term) {
    double d;
    if (!float64(&d)) return fail(term, "GapicBinReader::readFloat: unexpected end of file");
    // Three heap cells are reserved before the float is built.
    if (!gapic_heap_room(3)) return fail(term, "GapicBinReader::readFloat: no heap room");
    gapic_ref(term) = gapic_build_float(d);
    return true;
}

// Arity must be positive, since arity-0 symbols are atoms. The structure is built first and each
// argument is read into a spare reference from refs, then stored through the term's current cell,
// because reading can move the heap. The reference is returned to refs on every path.
bool GapicBinReader::readFunctor(long term) {
    int32_t index, arity;
    if (!int32(&index) || !int32(&arity))
        return fail(term, "GapicBinReader::readFunctor: unexpected end of file");
    if (arity <= 0) return fail(term, "GapicBinReader::readFunctor: illegal arity: " + std::to_string(arity));
    const GapicSymTableElem *e = table->get(index);
    if (e == nullptr || e->arity() != arity)
        return fail(term, "GapicBinReader::readFunctor: illegal index: " + std::to_string(index));
    if (!gapic_heap_room(static_cast<long>(arity) + 1))
        return fail(term, "GapicBinReader::readFunctor: no heap room");
    gapic_ref(term) = gapic_build_struct(e->cell());
    const long argument = refs.getInc();
    bool ok = true;
    for (int32_t i = 1; ok && i <= arity; ++i) {
        ok = readAt(argument);
        // The structure may have moved while the argument was read.
        if (ok) cell_ptr(gapic_ref(term))[i] = gapic_ref(argument);
    }
    --refs.cursor;
    if (!ok) gapic_ref(term) = nil_atom;
    return ok;
}

// Built front to back with an open tail. An unbound start cell comes first; for each element a
// pair with an unbound tail is bound into the open tail, which then moves to that pair's tail
// cell. A last readAt supplies the final tail. Example: n = 2 gives start, then pair1, pair2, then
// the tail term.
bool GapicBinReader::readList(long term) {
    int32_t n;
    if (!int32(&n)) return fail(term, "GapicBinReader::readList: unexpected end of file");
    if (n < 0 || n > MaxListCells) return fail(term, "GapicBinReader::readList: illegal length: " + std::to_string(n));
    const long element = refs.getInc();
    const long open_tail = refs.getInc();
    bool ok = gapic_heap_room(1);
    if (ok) {
        term_cell *start = gapic_global_machine->H++;
        make_unbound(start);
        gapic_ref(term) = make_ref(start);
        gapic_ref(open_tail) = gapic_ref(term);
    }
    for (int32_t i = 0; ok && i < n; ++i) {
        ok = readAt(element) && gapic_heap_room(2);
        if (!ok) break;
        // H is taken only after the room request, because that request may move the heap.
        term_cell *pair = gapic_global_machine->H;
        const term_cell cell = gapic_build_pair(gapic_ref(element), 0);
        make_unbound(pair + 1);
        ok = bind_fresh(open_tail, cell);
        gapic_ref(open_tail) = make_ref(pair + 1);
    }
    if (ok) ok = readAt(element) && bind_fresh(open_tail, gapic_ref(element));
    // This releases the two references taken from refs at the start, whatever the outcome.
    refs.cursor -= 2;
    if (ok) {
        // The term gets the dereferenced value, the list itself, instead of a reference to the
        // start cell.
        gapic_ref(term) = gapic_value(term);
        return true;
    }
    // Failures not yet reported, such as a lack of heap room, are reported here. Others were
    // already reported by the failing call.
    if (!error) return fail(term, "GapicBinReader::readList: no heap room");
    gapic_ref(term) = nil_atom;
    return false;
}
