// Pack cursors: walk the selected part of a pack node by node and record each query that
// succeeds at most once per walk, in a statistic or an integer array. A finished subtree is no
// longer offered in the same walk.
#pragma once

#include <vector>

#include "gapic/arrays.h"
#include "nodemetrics/statistic.h"
#include "qbundle/query_pack.h"

struct CPackWalkRecord {
    int node = 0;
    int childCount = 0;   // selected children
    int firstChild = 0;   // record index of the first one (consecutive); 0 when none
    int childList = 0;    // offset of the live child list in the cursor's child area
    int value = 0;        // set when a query ends here
    int remaining = 0;    // live entries of the child list
    unsigned char state = 2;  // 0 query end not yet counted, 1 counted, 2 no query ends here
    unsigned char done = 0;
};

class CPackMetaImpl {
public:
    qbundle::Held<CPackImpl> pack;
    std::vector<CPackWalkRecord> records;
    std::vector<int> childArea;

    CPackMetaImpl() = default;
    // From the pack's handle; refused with a message when it names no pack.
    explicit CPackMetaImpl(long init);
    CPackMetaImpl(const CPackMetaImpl &) = default;
    CPackMetaImpl &operator=(const CPackMetaImpl &) = default;
    virtual ~CPackMetaImpl();

    int recordCount() const { return static_cast<int>(records.size()); }
    bool validRecord(long r) const { return r >= 0 && r < recordCount(); }

    // Builds the records for the pack's selection (the root always takes part); false after a
    // message when the cursor has no pack or a query end is not ready for its kind.
    bool build();
    void setPack(CPackImpl *p) { pack = qbundle::Held<CPackImpl>(p); }
    void reset();
    // Finishes record r; true when r and everything below it are done; *ok false after a
    // message when counting the query failed.
    bool afterChildren(int r, bool *ok);
    int *childList(int r) { return childArea.data() + records[static_cast<size_t>(r)].childList; }

    virtual bool onQueryEnd(int node, CPackWalkRecord &rec) = 0;
    virtual bool onQueryDone(CPackWalkRecord &rec) = 0;
    virtual const char *kindName() const = 0;
    void Print(std::ostream &os) const;

private:
    bool fill();
};

class CPackMetaStat : public CPackMetaImpl {
public:
    qbundle::Held<ExdistrStatistic> target;
    using CPackMetaImpl::CPackMetaImpl;
    bool onQueryEnd(int node, CPackWalkRecord &rec) override;
    bool onQueryDone(CPackWalkRecord &rec) override;
    const char *kindName() const override { return "cpack_meta_stat"; }
};

class CPackMetaArray : public CPackMetaImpl {
public:
    int arrayId = -1;            // heap slot of the target array
    int_array *target = nullptr; // valid only while that slot still holds it
    using CPackMetaImpl::CPackMetaImpl;
    bool onQueryEnd(int node, CPackWalkRecord &rec) override;
    bool onQueryDone(CPackWalkRecord &rec) override;
    const char *kindName() const override { return "cpack_meta_array"; }
    // The target when its slot still holds it, else null.
    int_array *liveTarget() const;
};

// The cursor the walking predicates use; null until a select, and again when it is deleted.
extern CPackMetaImpl *currentCursor;
