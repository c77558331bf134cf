// The object heap: slot allocation, deletion, persistence counts and the mark-and-sweep
// collector. Slots live in chunks that are never moved or freed, so a wrapper (an object with
// virtual functions) always stays where it was constructed.
#include "gapic/collectable.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <unordered_map>

Gapic_Heap the_gapic_heap;

const char *HeapGetErrInvType = ":HeapGetData:c object ID of incorrect type";
const char *HeapGetErrInvID = ":HeapGetData: Not a c object ID";

namespace {

// Persistence counts by data object; created on first use and never destroyed, so that
// static destruction order cannot matter.
std::unordered_map<const void *, int32_t> &persistence_counts() {
    static auto *counts = new std::unordered_map<const void *, int32_t>();
    return *counts;
}

void grow_slots(Gapic_Heap_Data &heap) {
    const int wanted = heap.capacity <= 0 ? Gapic_Heap_Data::ChunkSlots
                                          : std::min(2 * heap.capacity, Gapic_Heap_Data::MaxSlots);
    const int chunks = wanted / Gapic_Heap_Data::ChunkSlots;
    auto **table = static_cast<Gapic_Heap_Data::SlotStorage **>(
        std::realloc(heap.slots, sizeof(*heap.slots) * chunks));
    if (table == nullptr) {
        std::cerr << "Gapic_Heap: out of memory while growing the object heap\n";
        std::exit(1);
    }
    heap.slots = table;
    for (int c = heap.capacity / Gapic_Heap_Data::ChunkSlots; c < chunks; ++c)
        table[c] = new Gapic_Heap_Data::SlotStorage[Gapic_Heap_Data::ChunkSlots];
    heap.capacity = wanted;
}

bool marked(const Gapic_Heap_Data &heap, int index) {
    return (heap.marks[index >> 3] >> (index & 7)) & 1;
}

// A slot index for a new object: the last freed, else a fresh one, else (every index handed out,
// and no slot with generations left) the slot retired longest ago, which starts again at
// generation 0; -1 when all hold objects. Reusing a retired slot is said once, since from then on
// a handle deleted long ago may name a newer object.
int take_index(Gapic_Heap_Data &heap) {
    if (!heap.free_ids.empty()) {
        const int index = heap.free_ids.back();
        heap.free_ids.pop_back();
        return index;
    }
    if (heap.count < Gapic_Heap_Data::MaxSlots) {
        if (heap.count == heap.capacity) grow_slots(heap);
        const int index = heap.count++;
        new (heap.slot(index)) Collectable();
        heap.in_use.push_back(false);
        heap.generation.push_back(0);
        return index;
    }
    if (!heap.retired.empty()) {
        const int index = heap.retired.front();
        heap.retired.pop_front();
        heap.generation[static_cast<size_t>(index)] = 0;
        if (!heap.reused_retired) {
            heap.reused_retired = true;
            std::cerr << "Gapic_Heap: every slot has held " << Gapic_Heap_Data::Generations
                      << " objects; retired slots are used again, so a handle deleted long ago may name"
                         " a newer object"
                      << std::endl;
        }
        return index;
    }
    return -1;
}

}  // namespace

int gapic_persistence_count(const void *data) {
    auto &counts = persistence_counts();
    auto it = counts.find(data);
    return it == counts.end() ? 0 : it->second;
}

void gapic_persistence_add(const void *data, int delta) {
    int32_t &n = persistence_counts()[data];
    n = static_cast<int32_t>(static_cast<uint32_t>(n) + static_cast<uint32_t>(delta));
    if (n == 0) persistence_counts().erase(data);
}

void gapic_persistence_forget(const void *data) { persistence_counts().erase(data); }

int Gapic_Heap::Register(Collectable **slot_out) {
    if (marks != nullptr) {
        std::cerr << "Trying to register item while "
                  << "Gapic_Garbage_Collector is marking.\nExiting ...\n";
        std::exit(1);
    }
    if (slot_out != nullptr) *slot_out = nullptr;
    const int index = take_index(*this);
    if (index < 0) {
        std::cerr << "Gapic_Heap: the object heap is full (" << MaxSlots << " objects)" << std::endl;
        return -1;
    }
    in_use[static_cast<size_t>(index)] = true;
    if (slot_out != nullptr) *slot_out = slot(index);
    return id_at(index);
}

// Frees the object and moves its slot to the next generation: the id is never valid again (until
// every slot has been retired and the slot is reused).
void Gapic_Heap_Data::Del(int id) { release(id, true); }

void Gapic_Heap_Data::Withdraw(int id) { release(id, false); }

void Gapic_Heap_Data::release(int id, bool next_generation) {
    if (!valid_id(id)) return;  // never free an id twice
    const int index = index_of(id);
    Collectable *c = slot(index);
    c->Clear();
    c->~Collectable();
    new (c) Collectable();
    in_use[static_cast<size_t>(index)] = false;
    uint8_t &g = generation[static_cast<size_t>(index)];
    if (!next_generation || g + 1 < Generations) {
        g = static_cast<uint8_t>(g + (next_generation ? 1 : 0));
        free_ids.push_back(index);
    } else {
        retired.push_back(index);  // its next id would be one given before
    }
}

void Gapic_Heap_Data::ClearAll() {
    for (int index = 0; index < count; ++index)
        if (slot(index)->hasData()) Del(id_at(index));
}

int Gapic_Heap_Data::LiveCount() const {
    int n = 0;
    for (int index = 0; index < count; ++index) n += slot(index)->hasData() ? 1 : 0;
    return n;
}

long Gapic_Heap_Data::BytesUsed() const {
    const auto bytes = [](const auto &v) { return static_cast<long>(v.capacity() * sizeof(v[0])); };
    const long chunks = capacity / ChunkSlots;
    return capacity * static_cast<long>(sizeof(SlotStorage)) + chunks * static_cast<long>(sizeof(*slots)) +
           bytes(free_ids) + static_cast<long>((in_use.capacity() + 7) / 8) + bytes(generation) +
           static_cast<long>(retired.size() * sizeof(int)) + (marks != nullptr ? count / 8 + 1 : 0);
}

int gapic_heap_id_of(const Collectable *c) {
    const Gapic_Heap &heap = the_gapic_heap;
    const auto address = reinterpret_cast<uintptr_t>(c);
    constexpr uintptr_t chunk_bytes = sizeof(Gapic_Heap_Data::SlotStorage) * Gapic_Heap_Data::ChunkSlots;
    for (int chunk = 0; chunk < heap.capacity / Gapic_Heap_Data::ChunkSlots; ++chunk) {
        const auto first = reinterpret_cast<uintptr_t>(heap.slots[chunk]);
        if (address < first || address >= first + chunk_bytes) continue;
        const int index = chunk * Gapic_Heap_Data::ChunkSlots +
                          static_cast<int>((address - first) / sizeof(Gapic_Heap_Data::SlotStorage));
        return index < heap.count && heap.in_use[static_cast<size_t>(index)] ? heap.id_at(index) : -1;
    }
    return -1;
}

Collectable *gapic_heap_get_kind(int id, const char *type_name) {
    Collectable *c = the_gapic_heap.live(id);
    if (c == nullptr) {
        gapic_report_invalid_id(id);
        return nullptr;
    }
    return c->is_kind_of(type_name) ? c : nullptr;
}

Collectable *gapic_heap_get_kind_from_term(long term, const char *type_name) {
    int id = -1;
    if (PrologIDToInt(term, &id) != 1) {
        gapic_report_illegal_prolog_id(id);
        return nullptr;
    }
    return gapic_heap_get_kind(id, type_name);
}

void gapic_report_invalid_id(int id) { std::cerr << "Invalid cheap id: " << id << std::endl; }

void gapic_report_illegal_prolog_id(int id) {
    std::cerr << "Illegal prolog id: " << id << std::endl;
}

void gapic_report_term_lookup_failed() { std::cerr << "HeapGetFromTerm returns 0" << std::endl; }

void gapic_report_creation_error(const GapicObjectCreationError &e) {
    std::cerr << e.message << std::endl;
}

void gapic_report_creation_exception(const char *which) {
    std::cerr << "catched exception in " << which << "<coll_class>/2\n";
}

GapicObjectCreationError::GapicObjectCreationError(const char *text) {
    std::snprintf(message, sizeof message, "%s", text != nullptr ? text : "");
}

// ---- Collector ---------------------------------------------------------------------------------
//
// Marking: the caller sets one bit per id that a live term still refers to. Sweeping deletes
// every live slot that is neither marked nor made persistent. Registration is refused while
// marks exist, because a new id would have no bit.

void Gapic_Garbage_Collector::Start_Collection(bool verbose) {
    Gapic_Heap &heap = the_gapic_heap;
    if (heap.marks != nullptr) {
        std::cerr << "Trying to Start_Collection while "
                  << "Gapic_Garbage_Collector is marking.\nResetting marks ...\n";
        Reset_Marks();
    }
    if (verbose) std::cerr << "[GapicGc Collection:";
    heap.marks = new unsigned char[static_cast<size_t>(heap.count) / 8 + 1]();
    if (verbose) std::cerr << "...]";
}

void Gapic_Garbage_Collector::Mark_Collected(int id) {
    Gapic_Heap &heap = the_gapic_heap;
    if (heap.marks == nullptr) {
        std::cerr << "Trying Mark_Collected on empty " "mark list.\n"
                     "Didn't call Gapic_Garbage_Collector or "
                     "created gapicgc term without registering\n" "exiting...\n";
        std::exit(3);
    }
    if (heap.live(id) == nullptr) {
        std::cerr << "Trying Mark_Collected on empty " "mark.\n"
                     "Probably created gapicgc term without registering\n" "exiting...\n";
        std::exit(3);
    }
    const int index = Gapic_Heap_Data::index_of(id);
    heap.marks[index >> 3] |= static_cast<unsigned char>(1u << (index & 7));
}

int Gapic_Garbage_Collector::End_Collection(bool verbose) {
    Gapic_Heap &heap = the_gapic_heap;
    if (verbose) std::cerr << "[GapicGc Marking done; ";
    if (heap.marks == nullptr) {
        std::cerr << "Trying End_Collection without Start_Collection.\n"
                  << "No collection will be done\n";
        return 0;
    }
    int collected = 0;
    for (int index = 0; index < heap.count; ++index) {
        Collectable *c = heap.slot(index);
        if (c->hasData() && !marked(heap, index) && c->NeededByC() == 0) {
            heap.Del(heap.id_at(index));  // the marks stay: Register is refused until Reset_Marks
            ++collected;
        }
    }
    if (verbose) std::cerr << "collected " << collected << " items]\n";
    return collected;
}

void Gapic_Garbage_Collector::Reset_Marks() {
    delete[] the_gapic_heap.marks;
    the_gapic_heap.marks = nullptr;
}
