// The library's object-heap types: packs filed under the tree wrapper, cursors under the cursor
// wrapper, pack statistics under the statistic wrapper.
#pragma once

#include "gapic/collectable.h"
#include "hierstore/hierstore.h"
#include "qbundle/pack_cursors.h"

extern gapic_type CPackMetaImplType;  // "cpack_meta"

// The tree wrapper: deleting the slot releases the slot's hold on the pack.
class PackCollectable : public GapicNonExMutCollectable<HierstoreImpl, &HierstoreImplType> {
public:
    using GapicNonExMutCollectable::GapicNonExMutCollectable;
    void do_free() override;
    // Copies the tree part between packs of one class; the pack fields stay.
    int Copy(int id) override;
    ~PackCollectable() override { PackCollectable::do_free(); }
};

class CursorCollectable : public GapicNonExMutCollectable<CPackMetaImpl, &CPackMetaImplType> {
public:
    using GapicNonExMutCollectable::GapicNonExMutCollectable;
    int Copy(int id) override;
};
