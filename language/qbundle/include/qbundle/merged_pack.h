// Merged packs: filled by merging whole queries of goal(_, _, Key) literals. A merge follows the
// longest stored prefix whose keys match, splits a node where the query leaves the stored path,
// and stores the rest in a new leaf. Each node keeps a table from key hashes to the positions of
// the children filed under them.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "qbundle/query_pack.h"

class CADPackImpl : public CountedHierstore {
public:
    struct MergeRecord {
        std::unordered_map<uint32_t, std::vector<int>> childKeys;
    };
    std::vector<MergeRecord> mergeRecords;

    explicit CADPackImpl(long init);

    // Merges the list in `query`; the node where it now ends, or -1 after a message (nothing
    // changed) for a query that is not a non-empty list of goal/3 terms starting with the
    // pack's first key.
    int merge(long store, long query);

    void ensureRecords(int n) {
        if (static_cast<int>(mergeRecords.size()) <= n) mergeRecords.resize(static_cast<size_t>(n) + 1);
    }
    // The first node of every path (the root's first child).
    int startNode() const { return getChild(0, 0); }
};

// Hash of a literal's key (the term itself, arguments one level deep), 28 bits.
uint32_t qbundle_key_hash(term_cell key);
