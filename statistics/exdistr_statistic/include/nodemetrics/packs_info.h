// Bookkeeping of the query packs a learner has run at its nodes.
#pragma once

#include <iosfwd>

#include "gapic/collectable.h"
#include "nodemetrics/counted.h"

extern gapic_type PacksInfoType;  // "packs_info"

class PacksInfo : public nodemetrics::CountedObject {
public:
    int id = -1;
    int size = 0;
    int allow_reuse = 0;
    int reuse_enabled = 0;
    int cr_nb_queries = 0;
    int nb_packs = 0;
    int total_queries = 0;
    int total_second = 0;
    int total_products = 0;

    PacksInfo() = default;
    explicit PacksInfo(long) {}
    PacksInfo(const PacksInfo &) = default;
    PacksInfo &operator=(const PacksInfo &) = default;

    // Counts a pack of a queries and b; false (nothing changed) after a message when a total
    // would leave the range of the engine's small integers.
    bool add_pack(int a, int b);
    void set_reuse_enable(int flag) { reuse_enabled = flag != 0 && allow_reuse != 0 ? 1 : 0; }
    void Print(std::ostream &os) const;
};
