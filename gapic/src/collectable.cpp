// The base slot wrapper and the persistence-counting wrapper.
#include <iostream>

#include "gapic/collectable.h"

// Queued by the bridge's start-up, not at load.
gapic_type gapic_collectable_type("Collectable", nullptr, nullptr, gapic_type::QueueLater);

// The base wrapper never keeps its data alive for the C side: it reports 0, and the
// persistence-counting wrapper overrides this.
int Collectable::NeededByC() const { return 0; }

bool Collectable::is_type(const gapic_type *t) const {
    return t != nullptr && t->id == gapic_collectable_type.id;
}

const char *Collectable::type_name() const { return gapic_collectable_type.name; }

int Collectable::type_id() const { return gapic_collectable_type.id; }

// It only reports the problem and frees nothing, so Clear then drops the pointer while the data
// stays allocated.
void Collectable::do_free() {
    if (data != nullptr)
        std::cerr << "Error: calling Collectable:do_free is illegal since"
                  << "no destructor for the data is known\n";
}

// Counting does nothing here, and the 0 tells the caller that no count was changed.
int Collectable::IncRefCount() { return 0; }
int Collectable::DecRefCount() { return 0; }

void Collectable::Print(std::ostream &os) const { os << "*unprintable*"; }

int Collectable::Copy(int) { return 0; }

void Collectable::Write(std::ostream &) const {
    std::cerr << "Collectable::Write : not specialised this c object\n";
}

void Collectable::Read(std::istream &) {
    std::cerr << "Collectable::Read : not specialised for this c object\n";
}

Collectable::~Collectable() { Clear(); }

bool Collectable::is_kind_of(const char *name) const {
    return gapic_same_type_name(name, gapic_collectable_type.name);
}

// Null data returns at once, so Clear may run more than once, for example explicitly and then
// again from the destructor.
void Collectable::Clear() {
    if (data == nullptr) return;
    do_free();
    data = nullptr;
}

// Nonzero only when data is set and its persistence count is nonzero. IncRefCount and DecRefCount
// below move that count by one.
int CRefCount_Collectable::NeededByC() const {
    return data != nullptr && gapic_persistence_count(data) != 0;
}

// Returns 1 only when a count was actually changed. With null data nothing is touched and 0 comes
// back.
int CRefCount_Collectable::IncRefCount() {
    if (data == nullptr) return 0;
    gapic_persistence_add(data, 1);
    return 1;
}

int CRefCount_Collectable::DecRefCount() {
    if (data == nullptr) return 0;
    gapic_persistence_add(data, -1);
    return 1;
}

CRefCount_Collectable::~CRefCount_Collectable() = default;
