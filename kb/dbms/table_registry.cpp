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
    MutableRefCountPtr<GapicBINTable>& entry = registry.tables[static_cast<size_t>(id)];
    if (!entry) {  // reset: its empty table is made when it is first used
        entry = new GapicBINTable;
        entry->createFromEmpty();
    }
    return entry.get();
}

int append(GapicBINTable* t) {
    registry.tables.emplace_back(t);
    return size() - 1;
}

void reset(int id) { registry.tables[static_cast<size_t>(id)] = nullptr; }

}  // namespace table_registry

GapicBINTable* BINTable::getBINTable(int id) { return table_registry::at(id); }
