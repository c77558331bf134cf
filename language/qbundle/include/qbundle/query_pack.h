// Query packs: trees of literal lists in which queries share their prefixes. CPackImpl is filled
// node by node by the logic program; it numbers the queries (subset 1 "Query": QueryID and
// ParentID), files nodes under integer keys, and extracts plain, executable and split queries.
#pragma once

#include <unordered_map>
#include <vector>

#include "hierstore/hierstore.h"
#include "nodemetrics/counted.h"
#include "qbundle/held.h"

// Packs are shared by the statistics and cursors that hold them: the last holder frees a pack.
class CountedHierstore : public HierstoreImpl, public nodemetrics::CountedObject {
public:
    using HierstoreImpl::HierstoreImpl;
};

class CPackImpl : public CountedHierstore {
public:
    static constexpr unsigned QuerySubset = 1;
    static constexpr unsigned QueryIDAttr = 0;
    static constexpr unsigned ParentIDAttr = 1;

    std::vector<int> queries;                             // end node of each query
    std::unordered_map<int, std::vector<int>> nodeHash;   // nodes filed under a key
    int execRoot = 0;       // index + 1 of the executable root's list in `terms`; 0 none
    int broomPrefix = 0;    // nodes from the root that form every query's shared prefix
    int smartMode = 1;      // non-zero: executable queries in split form
    int coverageLists = 0;  // kept for the logic program
    int currentParent = -1; // what the next ParentID assignment writes
    int prefixMode = 0;     // 1: smart queries split at the query's parent

    explicit CPackImpl(long init);

    HierstoreNodeSubset &querySubset() const { return *subset(QuerySubset); }
    bool isQueryEnd(int node) const { return querySubset().isMember(node); }
    int queryIdOf(int node) const { return querySubset().getIntAttribute(static_cast<unsigned>(node), QueryIDAttr); }
    bool validQuery(long q) const { return q >= 0 && q < static_cast<long>(queries.size()); }

    int setQuery(int node);
    void updateQueries();
    void clearQueries();
    void setQueryParent(int node);

    void setNodeHash(int node, int key) { nodeHash[key].push_back(node); }
    int selectFirstNodeFromHash(int key);
    int selectFromHash(int key);

    // Stored as node literals are (see HierstoreImpl::keepTerm); false when it could not be.
    bool setExecutableRoot(long store, long term);
    void getExecutableRoot(long store, long out);

    // Returns the previous value.
    int setBroomPrefixNode(int node);
    // Automatic prefix: the chain from the root; on a branching node a message, no change.
    int setBroomPrefixAuto();

    // Query extraction into out (false when the heap has no room). `exec`: the root's list is
    // the executable root's; `split`: [Prefix | Suffix] form with b prefix nodes.
    bool plainQuery(long store, int node, long out);
    bool execQuery(long store, int node, long out);
    bool smartQuery(long store, int node, long out);

private:
    bool buildQuery(long store, int node, bool execRootList, bool split, int b, long out);
};

// Copies the list in `list` (elements shared) in front of the list in `acc`; false when the heap
// has no room.
bool qbundle_prepend_list(long list, long acc);
