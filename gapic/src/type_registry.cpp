// Type descriptors, the process-wide type queue (which numbers them) and the registry (sorted
// by name) through which objects are created by type name. The queue is created on first use,
// because descriptors of any library may be constructed before this library's own statics.
#include <cstring>
#include <iostream>

#include "gapic/collectable.h"
#include "gapic/module_init.h"
#include "gapic/term_access.h"

std::vector<gapic_type *> &the_gapic_type_registry = *new std::vector<gapic_type *>();

namespace {

std::vector<gapic_type *> &queue() {
    static auto *types = new std::vector<gapic_type *>();
    return *types;
}

int no_init_create(Collectable *, long) { return 0; }
int no_default_create(Collectable *) { return 0; }

void enter_into_registry(gapic_type *t) {
    t->name_symbol = gapic_take_symbol();
    gapic_set_symbol_atom(t->name_symbol, t->name);
    auto &registry = the_gapic_type_registry;
    auto at = registry.begin();
    while (at != registry.end() && std::strcmp((*at)->name, t->name) < 0) ++at;
    registry.insert(at, t);
}

}  // namespace

const std::vector<gapic_type *> &gapic_type_queue() { return queue(); }

gapic_type::gapic_type(const char *name, default_creator defaultCreate, init_creator initCreate,
                       int flags, ptr_creator createFromPtr)
    : name(name),
      name_symbol(nullptr),
      id(-1),
      flags(flags),
      initCreate(initCreate != nullptr ? initCreate : no_init_create),
      defaultCreate(defaultCreate != nullptr ? defaultCreate : no_default_create),
      createFromPtr(createFromPtr) {
    if ((flags & Abstract) == 0 && name == nullptr)
        std::cerr << "gapic_type::gapic_type : non-abstract type with NULL name\n";
    if ((flags & (QueueLater | Abstract)) == 0) RegisterYourself();
}

// A descriptor leaves the queue and the registry when its library is unloaded, so that no
// later registration or look-up reads it. The machine may be gone by now: its symbol slot is
// not touched.
gapic_type::~gapic_type() {
    auto &q = queue();
    if (id >= 0 && static_cast<size_t>(id) < q.size() && q[static_cast<size_t>(id)] == this)
        q[static_cast<size_t>(id)] = nullptr;
    auto &registry = the_gapic_type_registry;
    for (auto it = registry.begin(); it != registry.end();)
        it = *it == this ? registry.erase(it) : it + 1;
    delete name_symbol;
}

void gapic_type::RegisterYourself() {
    if (id != -1) return;
    queue().push_back(this);
    id = static_cast<int>(queue().size()) - 1;
}

namespace {

// Registers a slot and creates its object with create(slot); a failed creation gives the slot
// back with its id unseen.
template <class Create>
bool register_created(int *new_id, Create create) {
    Collectable *slot;
    *new_id = the_gapic_heap.Register(&slot);
    if (slot == nullptr) return false;  // the heap is full
    int result = 0;
    try {
        result = create(slot);
    } catch (const gapic_error &) {
        the_gapic_heap.Withdraw(*new_id);
        throw;
    }
    if (result != 1) the_gapic_heap.Withdraw(*new_id);
    return result == 1;
}

}  // namespace

bool gapic_type::RegisterInit(int *new_id, long term) const {
    return register_created(new_id, [&](Collectable *slot) { return initCreate(slot, term); });
}

bool gapic_type::RegisterDefault(int *new_id) const {
    return register_created(new_id, [&](Collectable *slot) { return defaultCreate(slot); });
}

void gapic_type::RegisterPtr(int *new_id, void *data) const {
    Collectable *slot;
    *new_id = the_gapic_heap.Register(&slot);
    if (slot == nullptr) return;  // the heap is full: *new_id is -1
    if (createFromPtr != nullptr) {
        createFromPtr(slot, data);
        return;
    }
    the_gapic_heap.Withdraw(*new_id);
    *new_id = -1;
}

void GAPICRegisterAllTypes() {
    if (gapic_global_machine == nullptr) {
        std::cerr << "GAPICRegisterAllTypes: the bridge's start-up has not run\n";
        return;
    }
    gapic_run_delayed_initializers();
    for (gapic_type *t : queue())
        if (t != nullptr && t->name_symbol == nullptr && t->name != nullptr) enter_into_registry(t);
}

// Binary search over the sorted registry; the entry found must carry exactly this name.
gapic_type *gapic_find_registered_type(const char *name) {
    const auto &registry = the_gapic_type_registry;
    if (registry.empty() || name == nullptr) return nullptr;
    size_t lo = 0;
    size_t hi = registry.size();
    while (lo + 1 < hi) {
        const size_t mid = (lo + hi) / 2;
        if (std::strcmp(name, registry[mid]->name) < 0)
            hi = mid;
        else
            lo = mid;
    }
    return std::strcmp(registry[lo]->name, name) == 0 ? registry[lo] : nullptr;
}

gapic_type *gapic_find_registered_type(const int *symbol) {
    if (symbol == nullptr) return nullptr;
    const term_cell c = gapic_symbol_cell(symbol);
    return is_atom(c) ? gapic_find_registered_type(atom_cell_name(c)) : nullptr;
}
