// Pack term builders: turn the selected part of a query pack into one goal of ','/2 and ';'/2,
// with an optional goal at each query end and an optional clause around the whole.
#pragma once

#include <memory>
#include <vector>

#include "gapic/term_access.h"
#include "qbundle/query_pack.h"
#include "qbundle/term_utils.h"

enum PackFlags : int {
    PackExecRoot = 0x01,
    PackUpdateStats = 0x02,
    PackRename = 0x04,
    PackSuccessArray = 0x08,
    PackAddTrue = 0x10,
    PackLeafIDs = 0x20,
    PackQueryIDs = 0x40,
};

class CPackPackBuilder {
public:
    CPackPackBuilder(CPackImpl *pack, int flags, long store);
    virtual ~CPackPackBuilder();
    CPackPackBuilder(const CPackPackBuilder &) = delete;
    CPackPackBuilder &operator=(const CPackPackBuilder &) = delete;

    // Binds the hole to the goal of a query end at node.
    virtual bool emitGoal(int node, long hole);
    virtual int goalAtInnerEnds() { return 0; }
    virtual int goalAtLeaves() { return 0; }
    // Relates the body hole to the result.
    virtual bool begin(long hole, long result);

    // The whole pack into result; false after a message when it cannot be built.
    bool build(long result);

    // The class that the flags pick (0x08, 0x02, 0x10, 0x20, 0x40 in that order).
    static std::unique_ptr<CPackPackBuilder> choose(CPackImpl *pack, int flags, long store);

protected:
    CPackImpl *pack;
    int flags;
    long store;
    long tmp, lit, lits;
    DollarRenamer *renamer = nullptr;

    // The QueryID of a query end; false after a message for a node that is none.
    bool queryIdOf(int node, int *q);
    // Binds the term in hole to a new struct of the functor with the given arguments.
    bool bindStruct(long hole, term_cell header, std::initializer_list<term_cell> args);

private:
    // A selected node still to be written, and the reference to the hole its goal fills.
    struct PendingNode {
        int node;
        long out;
    };
    bool writeNode(int node, long out, std::vector<PendingNode> &pending);
    bool conjunctionWithHole(long out);
    bool closedConjunction(long out);
    // ';'(A, B) into out; out becomes B, the returned reference holds A.
    long alternative(long out);
    bool nextLiteral();
};
