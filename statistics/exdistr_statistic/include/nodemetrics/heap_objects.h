// The library's objects in the bridge's object heap. One wrapper class per base class: every
// statistic, target, heuristic, stop criterion and model builder sits in the wrapper of its
// base class, so that one look-up finds it whatever its concrete class. A wrapper holds one
// reference to its object (deleting the slot releases it) and copies the data the base class
// names. Libraries that put objects of these base classes into the heap use these wrappers.
#pragma once

#include <cstdint>
#include <iostream>

#include "gapic/collectable.h"
#include "nodemetrics/heuristic.h"
#include "nodemetrics/model_info.h"
#include "nodemetrics/nsplit.h"
#include "nodemetrics/packs_info.h"
#include "nodemetrics/real_statistics.h"
#include "nodemetrics/statistic.h"
#include "nodemetrics/target_value.h"

namespace nodemetrics {

// The id of a heap slot from its address, or -1 for an address outside the heap.
int heap_slot_id(const Collectable *slot);

// What the heap's copy operation copies from one object of a base class into another; false
// when the two cannot be copied (a statistic's handle id is its own: statistics are never
// copied).
bool copy_heap_data(ExdistrStatistic &to, const ExdistrStatistic &from);
bool copy_heap_data(TargetValue &to, const TargetValue &from);
bool copy_heap_data(ExsplitHeuristic &to, const ExsplitHeuristic &from);
bool copy_heap_data(ExdistrStopCrit &to, const ExdistrStopCrit &from);
bool copy_heap_data(ModelInfo &to, const ModelInfo &from);
bool copy_heap_data(MICompound &to, const MICompound &from);
bool copy_heap_data(PacksInfo &to, const PacksInfo &from);
bool copy_heap_data(RealError &to, const RealError &from);
bool copy_heap_data(NSplit &to, const NSplit &from);

template <class T, gapic_type *Type>
class CountedCollectable : public GapicNonExMutCollectable<T, Type> {
public:
    using GapicNonExMutCollectable<T, Type>::GapicNonExMutCollectable;

    void do_free() override {
        if (this->data == nullptr) return;
        T *d = this->object();
        this->data = nullptr;
        gapic_persistence_forget(d);
        d->slot_left(heap_slot_id(this));
        d->release();
    }
    int Copy(int id) override {
        Collectable *src = gapic_heap_get_kind(id, Type->name);
        if (src == nullptr || this->data == nullptr) return 0;
        return copy_heap_data(*this->object(), *static_cast<const T *>(src->data)) ? 1 : 0;
    }
    ~CountedCollectable() override { CountedCollectable::do_free(); }
};

// Puts `object` (whose creator's reference the slot takes over) into `slot` as wrapper W.
template <class W>
void place_in_slot(Collectable *slot, typename W::basic_type *object) {
    CreateCollectable<W>(slot, object);
    object->slot_taken(heap_slot_id(slot));
}

// Creators that construct the concrete class O and store it in the wrapper W of its base class.
template <class W, class O>
int VirtualInitCreateCollectable(Collectable *slot, long term) {
    try {
        place_in_slot<W>(slot, new O(term));
        return 1;
    } catch (const GapicObjectCreationError &e) {
        gapic_report_creation_error(e);
    } catch (const gapic_error &) {
        throw;  // raised in the caller of the creating predicate
    } catch (...) {
        std::cerr << "catched exception in VirtualInitCreateCollectable<coll_class, object_class>/2\n";
    }
    return 0;
}

template <class W, class O>
int VirtualDefaultCreateCollectable(Collectable *slot) {
    try {
        place_in_slot<W>(slot, new O());
        return 1;
    } catch (const GapicObjectCreationError &e) {
        gapic_report_creation_error(e);
    } catch (const gapic_error &) {
        throw;  // raised in the caller of the creating predicate
    } catch (...) {
        std::cerr << "catched exception in VirtualDefaultCreateCollectable<coll_class, object_class>/2\n";
    }
    return 0;
}

// Registers `object` in a new heap slot as wrapper W (taking a new reference) and returns the id.
template <class W>
int register_in_heap(typename W::basic_type *object) {
    Collectable *slot = nullptr;
    const int id = the_gapic_heap.Register(&slot);
    object->retain();
    place_in_slot<W>(slot, object);
    return id;
}

// Puts a new `object` (whose creator's reference the slot takes over) into a new heap slot as
// wrapper W and unifies the term in reference `out` with its handle; when that fails, the slot
// is deleted again with the object. The caller has made room for the handle (4 cells).
template <class W>
bool adopt_and_unify(long out, typename W::basic_type *object) {
    Collectable *slot = nullptr;
    const int id = the_gapic_heap.Register(&slot);
    place_in_slot<W>(slot, object);
    if (gapic_unify(gapic_ref(IntToPrologID(id)), gapic_ref(out))) return true;
    the_gapic_heap.Del(id);
    return false;
}

}  // namespace nodemetrics

using ExdistrStatisticCollectable = nodemetrics::CountedCollectable<ExdistrStatistic, &ExdistrStatisticType>;
using TargetValueCollectable = nodemetrics::CountedCollectable<TargetValue, &TargetValueType>;
using ExsplitHeuristicCollectable = nodemetrics::CountedCollectable<ExsplitHeuristic, &ExsplitHeuristicType>;
using ExdistrStopCritCollectable = nodemetrics::CountedCollectable<ExdistrStopCrit, &ExdistrStopCritType>;
using ModelInfoCollectable = nodemetrics::CountedCollectable<ModelInfo, &ModelInfoType>;
using MICompoundCollectable = nodemetrics::CountedCollectable<MICompound, &MICompoundType>;
using PacksInfoCollectable = nodemetrics::CountedCollectable<PacksInfo, &PacksInfoType>;
using RealErrorCollectable = nodemetrics::CountedCollectable<RealError, &RealErrorType>;
using NSplitCollectable = nodemetrics::CountedCollectable<NSplit, &NSplitType>;
