// The object heap: slot allocation, deletion, persistence counts and the mark-and-sweep
// collector. Slots live in chunks that are never moved or freed, so a wrapper (an object with
// virtual functions) always stays where it was constructed.
#include "gapic/collectable.h"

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
    const int wanted = heap.capacity <= 0 ? Gapic_Heap_Data::ChunkSlots : 2 * heap.capacity;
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

bool marked(const Gapic_Heap_Data &heap, int id) {
    return (heap.marks[id >> 3] >> (id & 7)) & 1;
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
    int id;
    if (!free_ids.empty()) {
        id = free_ids.back();
        free_ids.pop_back();
    } else {
        if (count == capacity) grow_slots(*this);
        id = count++;
        new (slot(id)) Collectable();
        in_use.push_back(false);
    }
    in_use[static_cast<size_t>(id)] = true;
    if (slot_out != nullptr) *slot_out = slot(id);
    return id;
}

void Gapic_Heap_Data::Del(int id) {
    if (!valid_id(id) || !in_use[static_cast<size_t>(id)]) return;  // never free an id twice
    Collectable *c = slot(id);
    c->Clear();
    c->~Collectable();
    new (c) Collectable();
    in_use[static_cast<size_t>(id)] = false;
    free_ids.push_back(id);
}

void Gapic_Heap_Data::ClearAll() {
    for (int id = 0; id < count; ++id)
        if (slot(id)->hasData()) Del(id);
}

int Gapic_Heap_Data::LiveCount() const {
    int n = 0;
    for (int id = 0; id < count; ++id) n += slot(id)->hasData() ? 1 : 0;
    return n;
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
    heap.marks[id >> 3] |= static_cast<unsigned char>(1u << (id & 7));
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
    for (int id = 0; id < heap.count; ++id) {
        Collectable *c = heap.slot(id);
        if (c->hasData() && !marked(heap, id) && c->NeededByC() == 0) {
            heap.Del(id);  // the marks stay: Register is refused until Reset_Marks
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
