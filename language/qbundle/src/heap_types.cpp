// The library's object-heap types.
#include "qbundle/heap_types.h"

#include <iostream>
#include <typeinfo>

#include "nodemetrics/heap_objects.h"
#include "qbundle/merged_pack.h"
#include "qbundle/pack_statistics.h"

namespace {

// Creators of packs: the concrete class filed under the tree wrapper, its id set to the slot's.
template <class O>
int create_pack(Collectable *slot, long term) {
    // The pack is built from the initialisation term. A GapicObjectCreationError from its
    // constructor is reported through the bridge, and any other exception is written to the error
    // stream; in both cases 0 tells the heap that no object was made.
    try {
        auto *p = new O(term);
        CreateCollectable<PackCollectable>(slot, p);
        // The id is read from the slot only after the pack is filed, so the pack carries the same
        // number as its heap handle, which the cursor and statistic printers show.
        p->id = nodemetrics::heap_slot_id(slot);
        return 1;
    } catch (const GapicObjectCreationError &e) {
        gapic_report_creation_error(e);
    } catch (...) {
        std::cerr << "catched exception in VirtualInitCreateCollectable<coll_class, object_class>/2\n";
    }
    return 0;
}

// This is the same as create_pack for cursors, except that no id is set on the object.
template <class O>
int create_cursor(Collectable *slot, long term) {
    try {
        CreateCollectable<CursorCollectable>(slot, new O(term));
        return 1;
    } catch (const GapicObjectCreationError &e) {
        gapic_report_creation_error(e);
    } catch (...) {
        std::cerr << "catched exception in VirtualInitCreateCollectable<coll_class, object_class>/2\n";
    }
    return 0;
}

// Default creation of a cursor with no pack. Its failures are only written to the error stream,
// with no creation error reported.
template <class O>
int create_default_cursor(Collectable *slot) {
    try {
        CreateCollectable<CursorCollectable>(slot, new O());
        return 1;
    } catch (...) {
        std::cerr << "catched exception in VirtualDefaultCreateCollectable<coll_class, object_class>/2\n";
    }
    return 0;
}

using StatW = ExdistrStatisticCollectable;

}  // namespace

// data is cleared before the object is forgotten and released, so a second do_free on the same
// slot returns at once. A counted pack may also be held by cursors or statistics, so it is
// released rather than deleted.
void PackCollectable::do_free() {
    if (data == nullptr) return;
    HierstoreImpl *d = object();
    data = nullptr;
    gapic_persistence_forget(d);
    if (auto *counted = dynamic_cast<nodemetrics::CountedObject *>(d))
        qbundle::let_go(counted);
    else
        delete d;
}

// Copies the contents of the pack at heap id into this one. It gives 0 when either side is
// missing, or when their dynamic classes differ (for example a CPackImpl and a CADPackImpl), since
// both are filed under the tree kind.
int PackCollectable::Copy(int id) {
    Collectable *src = gapic_heap_get_kind(id, HierstoreImplType.name);
    if (src == nullptr || data == nullptr) return 0;
    const auto *from = static_cast<const HierstoreImpl *>(src->data);
    if (typeid(*from) != typeid(*object())) {
        std::cerr << "copy_c_object/2: packs of different classes" << std::endl;
        return 0;
    }
    *object() = *from;
    return 1;
}

int CursorCollectable::Copy(int id) {
    Collectable *src = gapic_heap_get_kind(id, CPackMetaImplType.name);
    if (src == nullptr || data == nullptr) return 0;
    const auto *from = static_cast<const CPackMetaImpl *>(src->data);
    if (typeid(*from) != typeid(*object())) {
        std::cerr << "copy_c_object/2: cursors of different classes" << std::endl;
        return 0;
    }
    *object() = *from;
    return 1;
}

// Each row gives a kind name, a creator with no term and a creator from a term. Packs can only be
// made from a term. cpack_meta has no creator: it is the common kind that the cursor look-ups use.
gapic_type CPackImplType("c_query_pack", nullptr, create_pack<CPackImpl>);
gapic_type CADPackImplType("cadpack_impl", nullptr, create_pack<CADPackImpl>);
gapic_type CPackMetaImplType("cpack_meta", nullptr, nullptr);
gapic_type CPackMetaStatType("cpack_meta_stat", create_default_cursor<CPackMetaStat>, create_cursor<CPackMetaStat>);
gapic_type CPackMetaArrayType("cpack_meta_array", create_default_cursor<CPackMetaArray>, create_cursor<CPackMetaArray>);
// The statistics are filed in the shared statistic wrapper through the nodemetrics creator, not
// the local ones.
gapic_type CPackWeightStatType("cpack_weight_stat", nullptr, nodemetrics::VirtualInitCreateCollectable<StatW, CPackWeightStat>);
gapic_type CPackCovlistStatType("cpack_covlist_stat", nullptr, nodemetrics::VirtualInitCreateCollectable<StatW, CPackCovlistStat>);
