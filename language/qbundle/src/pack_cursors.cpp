// Pack cursors: walk records for a pack's selection.
#include "qbundle/pack_cursors.h"

#include <iostream>

#include "qbundle/pack_statistics.h"

// This is the cursor that the record-walking predicates act on. The destructor clears it, so a
// freed cursor is not left selected.
CPackMetaImpl *currentCursor = nullptr;

// An unknown pack handle is reported and thrown as a creation error, which create_cursor reports
// in turn.
CPackMetaImpl::CPackMetaImpl(long init) {
    CPackImpl *p = qbundle_pack_of(init);
    if (p == nullptr) {
        gapic_report_term_lookup_failed();
        throw GapicObjectCreationError("CPackMetaImpl::CPackMetaImpl: incorrect cpack id");
    }
    setPack(p);
}

CPackMetaImpl::~CPackMetaImpl() {
    if (currentCursor == this) currentCursor = nullptr;
}

bool CPackMetaImpl::build() {
    if (!pack) {
        std::cerr << "cpack_meta: the cursor has no pack" << std::endl;
        return false;
    }
    // Selecting from the root decides the selection, and there is one record per selected node.
    pack->selectRoot();
    const int count = pack->getNbSelectedNodes();
    std::vector<CPackWalkRecord> built(static_cast<size_t>(count));
    std::vector<int> area(static_cast<size_t>(count), 0);
    // The new vectors are swapped in so that fill writes into them. On failure they are swapped
    // back, which restores the previous records.
    records.swap(built);
    childArea.swap(area);
    if (!fill()) {
        // Nothing half-built stays behind.
        records.swap(built);
        childArea.swap(area);
        return false;
    }
    reset();
    return true;
}

// Records in preorder with a stack of its own (a pack may be a chain of any depth): a record's
// selected children get consecutive records when the record itself is filled.
bool CPackMetaImpl::fill() {
    // Record 0 is the root. Each filled record gives its k selected children the next k record
    // numbers and the next k slots of childArea. For example, a root with two selected children
    // gets firstChild 1, childCount 2 and childList 0, and the children take records 1 and 2.
    int nextRecord = 1, nextSlot = 0;
    std::vector<std::pair<int, int>> pending{{0, 0}};  // record, node
    std::vector<int> selected;
    while (!pending.empty()) {
        const auto [r, node] = pending.back();
        pending.pop_back();
        selected.clear();
        for (int c : pack->nodes[static_cast<size_t>(node)].children)
            if (pack->nodes[static_cast<size_t>(c)].mark != 0) selected.push_back(c);
        const int k = static_cast<int>(selected.size());
        CPackWalkRecord &rec = records[static_cast<size_t>(r)];
        rec.firstChild = k > 0 ? nextRecord : 0;
        nextRecord += k;
        rec.childCount = k;
        rec.node = node;
        rec.childList = nextSlot;
        nextSlot += k;
        // State 0 marks a query end whose onQueryDone is still due, and state 2 marks a node
        // without one. onQueryEnd fills the value used later.
        if (pack->nodes[static_cast<size_t>(node)].mark == 2) {
            rec.state = 0;
            if (!onQueryEnd(node, rec)) return false;
        } else {
            rec.state = 2;
        }
        for (int j = k; j-- > 0;) pending.emplace_back(rec.firstChild + j, selected[static_cast<size_t>(j)]);
    }
    return true;
}

// Query ends that already fired (state 1) go back to 0 so that they fire again in the next walk.
// Each record's live children are restored to its full child list.
void CPackMetaImpl::reset() {
    for (CPackWalkRecord &rec : records) {
        if (rec.state == 1) rec.state = 0;
        rec.done = 0;
        rec.remaining = rec.childCount;
        for (int j = 0; j < rec.childCount; ++j) childArea[static_cast<size_t>(rec.childList + j)] = rec.firstChild + j;
    }
}

// onQueryDone runs once per walk, when the state is 0. Children that are done are then removed
// from the live list by moving the last live entry into their slot. For example, [1,2,3] with
// record 2 done becomes [1,3] with remaining 2. The result is true when every child is done.
bool CPackMetaImpl::afterChildren(int r, bool *ok) {
    *ok = true;
    CPackWalkRecord &rec = records[static_cast<size_t>(r)];
    if (rec.state == 0) {
        if (!onQueryDone(rec)) {
            *ok = false;
            return false;
        }
        rec.state = 1;
    }
    rec.done = 1;
    int *list = childList(r);
    int pos = 0;
    while (pos < rec.remaining) {
        if (records[static_cast<size_t>(list[pos])].done == 0) {
            rec.done = 0;
            ++pos;
        } else {
            --rec.remaining;
            list[pos] = list[rec.remaining];
        }
    }
    return rec.done == 1;
}

void CPackMetaImpl::Print(std::ostream &os) const {
    os << kindName() << '(' << (pack ? pack->id : -1) << ", " << recordCount() << " records)";
}

bool CPackMetaStat::onQueryEnd(int node, CPackWalkRecord &rec) {
    if (!pack->isQueryEnd(node)) {
        std::cerr << "cpack_meta_stat: node " << node << " ends no query" << std::endl;
        return false;
    }
    // The value passed to the statistic is the pack's query index for this node.
    rec.value = pack->queryIdOf(node);
    return true;
}

bool CPackMetaStat::onQueryDone(CPackWalkRecord &rec) {
    if (!target) {
        std::cerr << "cpack_meta_stat: the cursor has no statistic" << std::endl;
        return false;
    }
    return target->update(rec.value, 1.0);
}

bool CPackMetaArray::onQueryEnd(int node, CPackWalkRecord &rec) {
    // The value appended to the array is the node number itself.
    rec.value = node;
    return true;
}

// The array is used only while heap slot arrayId is live, still holds the same object and is an
// int array, so an array freed after set_array is not written to.
int_array *CPackMetaArray::liveTarget() const {
    Collectable *c = the_gapic_heap.live(arrayId);
    if (c == nullptr || target == nullptr || c->data != target || !c->is_kind_of(gapic_int_array_type.name)) return nullptr;
    return target;
}

bool CPackMetaArray::onQueryDone(CPackWalkRecord &rec) {
    int_array *a = liveTarget();
    if (a == nullptr) {
        std::cerr << "cpack_meta_array: the cursor has no array" << std::endl;
        return false;
    }
    a->pushback(rec.value);
    return true;
}
