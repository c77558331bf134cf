// Query-pack bookkeeping.
#include "nodemetrics/packs_info.h"

#include <cstdint>
#include <iostream>

#include "logicore/logicore.h"

// The four new totals are computed in 64 bits and all checked before any is stored, so a pack that
// would overflow leaves every total unchanged. For example, a 3 and b 2 add 3 queries, 2 to the
// second total, 6 products and 1 pack.
bool PacksInfo::add_pack(int a, int b) {
    const int64_t queries = int64_t{total_queries} + a;
    const int64_t second = int64_t{total_second} + b;
    const int64_t products = int64_t{total_products} + int64_t{a} * b;
    const int64_t packs = int64_t{nb_packs} + 1;
    if (!fits_small_int(queries) || !fits_small_int(second) || !fits_small_int(products) || !fits_small_int(packs)) {
        std::cerr << "packs_info: the pack totals would leave the range of small integers" << std::endl;
        return false;
    }
    total_queries = static_cast<int>(queries);
    total_second = static_cast<int>(second);
    total_products = static_cast<int>(products);
    nb_packs = static_cast<int>(packs);
    // size and cr_nb_queries hold the latest pack's query count, not a total.
    size = a;
    cr_nb_queries = a;
    return true;
}

void PacksInfo::Print(std::ostream &os) const {
    os << "PACKSINFO [allow_reuse=" << allow_reuse << ", reuse=" << reuse_enabled << ", size=" << size << "]";
}
