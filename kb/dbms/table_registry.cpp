#include "table_registry.h"

namespace {

class Registry {
public:
    ~Registry() {
        // The engine may have destroyed its machine by now: no symbol slot is touched.
        tablestore_unloading = true;
        tables.clear();
    }
    std::vector<MutableRefCountPtr<GapicBINTable>> tables;
};

Registry registry;

}  // namespace

namespace table_registry {

int size() { return static_cast<int>(registry.tables.size()); }

GapicBINTable* at(int id) {
    if (id < 0 || id >= size()) return nullptr;
    return registry.tables[static_cast<size_t>(id)].get();
}

int append(GapicBINTable* t) {
    registry.tables.emplace_back(t);
    return size() - 1;
}

void replace(int id, GapicBINTable* t) { registry.tables[static_cast<size_t>(id)] = t; }

}  // namespace table_registry

GapicBINTable* BINTable::getBINTable(int id) { return table_registry::at(id); }
