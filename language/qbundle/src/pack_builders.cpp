// Pack term builders: the shape of the goal that runs a pack.
#include "qbundle/pack_builders.h"

#include <iostream>

#include "gapic/module_init.h"

namespace {

// The conjunction and disjunction headers come from the bridge's predefined functor symbols.
term_cell conj_header() { return gapic_symbol_cell(_gapic_functor_conj_2); }
term_cell disj_header() { return gapic_symbol_cell(_gapic_functor_disj_2); }

// A symbol held for the life of one builder.
struct HeldFunctor {
    // The symbol is owned by the builder, so cells built from it stay valid for as long as one
    // build runs.
    GAPIC_functor f;
    HeldFunctor(const char *name, int arity) : f(name, arity) {}
    term_cell cell() const { return f.cell(); }
};

// Emits the atom true as an extra alternative at inner nodes where a query ends, so the goal can
// also succeed there.
class CPPBuilderAddTrue : public CPackPackBuilder {
public:
    using CPackPackBuilder::CPackPackBuilder;
    bool emitGoal(int, long hole) override { return gapic_unify(gapic_ref(hole), gapic_symbol_cell(_gapic_atom_true_0)); }
    int goalAtInnerEnds() override { return 1; }
};

class CPPBuilderLeafIDs : public CPackPackBuilder {
public:
    using CPackPackBuilder::CPackPackBuilder;
    // The goal is $id(Node), with the leaf's node number.
    bool emitGoal(int node, long hole) override { return bindStruct(hole, id_.cell(), {make_int(node)}); }
    int goalAtLeaves() override { return 1; }

private:
    HeldFunctor id_{"$id", 1};
};

class CPPBuilderQueryIDs : public CPackPackBuilder {
public:
    using CPackPackBuilder::CPackPackBuilder;
    // The goal is id(Q+1), where Q is the query index that the pack records for this leaf. It
    // fails with a message when the leaf ends no query.
    bool emitGoal(int node, long hole) override {
        int q = 0;
        return queryIdOf(node, &q) && bindStruct(hole, id_.cell(), {make_int(q + 1)});
    }
    int goalAtLeaves() override { return 1; }

private:
    HeldFunctor id_{"id", 1};
};

class CPPBuilderUpdateStats : public CPackPackBuilder {
public:
    using CPackPackBuilder::CPackPackBuilder;
    // The result becomes (pack_call(S, W) :- Body), with hole as Body. S and W are fresh variables
    // held in references, and they are shared by every es_update_pack(S, W, Q) that emitGoal
    // writes later.
    bool begin(long hole, long result) override {
        S_ = gapic_new_var();
        W_ = gapic_new_var();
        const long head = gapic_new_var();
        return bindStruct(head, packCall_.cell(), {gapic_ref(S_), gapic_ref(W_)}) &&
               bindStruct(result, gapic_symbol_cell(_gapic_functor_colon_minus_2), {gapic_ref(head), gapic_ref(hole)});
    }
    bool emitGoal(int node, long hole) override {
        int q = 0;
        return queryIdOf(node, &q) && bindStruct(hole, update_.cell(), {gapic_ref(S_), gapic_ref(W_), make_int(q)});
    }
    int goalAtInnerEnds() override { return 1; }
    int goalAtLeaves() override { return 1; }

private:
    long S_ = 0, W_ = 0;
    HeldFunctor update_{"es_update_pack", 3};
    HeldFunctor packCall_{"pack_call", 2};
};

class CPPBuilderSuccessArray : public CPackPackBuilder {
public:
    using CPackPackBuilder::CPackPackBuilder;
    // This is the same shape as the statistics builder, with one shared variable A. Each query end
    // appends its node number through int_array_pushback(A, Node).
    bool begin(long hole, long result) override {
        A_ = gapic_new_var();
        const long head = gapic_new_var();
        return bindStruct(head, packCall_.cell(), {gapic_ref(A_)}) &&
               bindStruct(result, gapic_symbol_cell(_gapic_functor_colon_minus_2), {gapic_ref(head), gapic_ref(hole)});
    }
    bool emitGoal(int node, long hole) override { return bindStruct(hole, pushback_.cell(), {gapic_ref(A_), make_int(node)}); }
    int goalAtInnerEnds() override { return 1; }
    int goalAtLeaves() override { return 1; }

private:
    long A_ = 0;
    HeldFunctor pushback_{"int_array_pushback", 2};
    HeldFunctor packCall_{"pack_call", 1};
};

}  // namespace

// tmp, lit and lits are references pushed by the builder, so the terms they hold survive the heap
// moves that making room can cause.
CPackPackBuilder::CPackPackBuilder(CPackImpl *p, int f, long s)
    : pack(p), flags(f), store(s), tmp(gapic_push_ref()), lit(gapic_push_ref()), lits(gapic_push_ref()) {}

CPackPackBuilder::~CPackPackBuilder() { delete renamer; }

// The first flag that matches wins, in this order. For example, flags with both PackAddTrue and
// PackLeafIDs get the true-adding builder. With none of them set, the base builder emits no extra
// goals.
std::unique_ptr<CPackPackBuilder> CPackPackBuilder::choose(CPackImpl *pack, int flags, long store) {
    if (flags & PackSuccessArray) return std::make_unique<CPPBuilderSuccessArray>(pack, flags, store);
    if (flags & PackUpdateStats) return std::make_unique<CPPBuilderUpdateStats>(pack, flags, store);
    if (flags & PackAddTrue) return std::make_unique<CPPBuilderAddTrue>(pack, flags, store);
    if (flags & PackLeafIDs) return std::make_unique<CPPBuilderLeafIDs>(pack, flags, store);
    if (flags & PackQueryIDs) return std::make_unique<CPPBuilderQueryIDs>(pack, flags, store);
    return std::make_unique<CPackPackBuilder>(pack, flags, store);
}

// The base builder adds nothing at query ends and leaves the hole as it is.
bool CPackPackBuilder::emitGoal(int, long) { return true; }

// With no head to build, the result is the goal itself.
bool CPackPackBuilder::begin(long hole, long result) { return gapic_unify(gapic_ref(hole), gapic_ref(result)); }

// The index is read only after the pack confirms that the node ends a query. Otherwise the message
// is written and nothing is stored in q.
bool CPackPackBuilder::queryIdOf(int node, int *q) {
    if (!pack->isQueryEnd(node)) {
        std::cerr << "cpack_impl_create_prolog_pack/4: node " << node << " ends no query" << std::endl;
        return false;
    }
    *q = pack->queryIdOf(node);
    return true;
}

// A struct needs one header cell plus one cell per argument. For example, id(3) needs 2 cells.
bool CPackPackBuilder::bindStruct(long hole, term_cell header, std::initializer_list<term_cell> args) {
    // Arguments held in references, since making room may move them.
    std::vector<long> held;
    for (term_cell a : args) held.push_back(gapic_push_ref(a));
    // The arguments are read back from their references after the room is made, not from args.
    if (!gapic_heap_room(static_cast<long>(args.size()) + 1)) return false;
    const term_cell s = gapic_build_struct(header);
    for (size_t i = 0; i < held.size(); ++i) cell_ptr(s)[i + 1] = gapic_ref(held[i]);
    return gapic_unify(gapic_ref(hole), s);
}

// The next literal of the list in `lits` into `lit`, renamed when asked; `lits` moves on to the
// tail. The room for renaming is made first (the list is read from its reference afterwards);
// false when there is none.
bool CPackPackBuilder::nextLiteral() {
    // The room for renaming is measured on the head literal, and the pair is read again only after
    // that, because making room may move the list.
    if (renamer != nullptr && !gapic_heap_room(DollarRenamer::cellsFor(deref(list_pair(gapic_value(lits))[0]))))
        return false;
    const term_cell *pair = list_pair(gapic_value(lits));
    const term_cell l = deref(pair[0]);
    gapic_ref(lits) = deref(pair[1]);
    gapic_ref(lit) = renamer != nullptr ? renamer->rename(l) : l;
    return true;
}

// The literals of `lits` as A1, (A2, ... (An, Hole)); out becomes the hole.
bool CPackPackBuilder::conjunctionWithHole(long out) {
    // Each literal wraps into a 3-cell conjunction whose second argument becomes the new hole. For
    // example, [a,b] gives (a, (b, H)) with out referring to H. An empty list leaves out
    // unchanged.
    while (is_list(gapic_value(lits))) {
        if (!nextLiteral() || !gapic_heap_room(3)) return false;
        const term_cell s = gapic_build_struct(conj_header());
        cell_ptr(s)[1] = gapic_ref(lit);
        if (!gapic_unify(gapic_ref(out), s)) return false;
        gapic_ref(out) = make_ref(cell_ptr(s) + 2);
    }
    return true;
}

// The literals of `lits` as A1, (A2, ... An) into out; true for none.
bool CPackPackBuilder::closedConjunction(long out) {
    // The last literal is unified into out directly, with no trailing hole: [a,b] gives (a, b),
    // [a] gives a, and [] gives true.
    if (!is_list(gapic_value(lits))) return gapic_unify(gapic_ref(out), gapic_symbol_cell(_gapic_atom_true_0));
    for (;;) {
        if (!nextLiteral()) return false;
        if (!is_list(gapic_value(lits))) return gapic_unify(gapic_ref(out), gapic_ref(lit));
        if (!gapic_heap_room(3)) return false;
        const term_cell s = gapic_build_struct(conj_header());
        cell_ptr(s)[1] = gapic_ref(lit);
        if (!gapic_unify(gapic_ref(out), s)) return false;
        gapic_ref(out) = make_ref(cell_ptr(s) + 2);
    }
}

// Builds (L ; R) into out, moves out to R and returns a new reference to L. It returns -1 when
// there is no room or the unification fails.
long CPackPackBuilder::alternative(long out) {
    if (!gapic_heap_room(3)) return -1;
    const term_cell s = gapic_build_struct(disj_header());
    if (!gapic_unify(gapic_ref(out), s)) return -1;
    gapic_ref(out) = make_ref(cell_ptr(s) + 2);
    return gapic_push_ref(make_ref(cell_ptr(s) + 1));
}

// The goal of one node into out. The alternatives for its selected children are made here; the
// children themselves go onto `pending`, first child on top, each with the hole it fills.
bool CPackPackBuilder::writeNode(int node, long out, std::vector<PendingNode> &pending) {
    // Only children with a nonzero mark belong to the selection being written.
    std::vector<int> selected;
    for (int c : pack->nodes[static_cast<size_t>(node)].children)
        if (pack->nodes[static_cast<size_t>(c)].mark != 0) selected.push_back(c);
    // With PackExecRoot, the root takes its literals from the executable root instead of its
    // stored main term.
    if (node == 0 && (flags & PackExecRoot))
        pack->getExecutableRoot(store, lits);
    else
        pack->getMainTerm(store, node, lits);
    // A mark of 2 means a query ends at this node; the cursors use the same rule.
    const bool queryEnds = pack->nodes[static_cast<size_t>(node)].mark == 2;
    if (selected.empty()) {
        // A leaf without a leaf goal ends with a closed conjunction, so no hole is left unbound.
        if (goalAtLeaves() == 0) return closedConjunction(out);
        return conjunctionWithHole(out) && emitGoal(node, out);
    }
    if (!conjunctionWithHole(out)) return false;
    // At an inner query end, the node's own goal takes the first alternative, ahead of the
    // children.
    if (goalAtInnerEnds() != 0 && queryEnds) {
        const long a = alternative(out);
        if (a < 0 || !emitGoal(node, a)) return false;
    }
    std::vector<long> holes;
    // With k selected children there are k-1 alternatives, and the last child fills out itself.
    // For example, three children give (C1 ; (C2 ; C3)).
    for (size_t i = 0; i + 1 < selected.size(); ++i) {
        const long a = alternative(out);
        if (a < 0) return false;
        holes.push_back(a);
    }
    holes.push_back(out);
    // The children are pushed in reverse, so the first child is popped first and the nodes are
    // written in preorder.
    for (size_t i = selected.size(); i-- > 0;) pending.push_back({selected[i], holes[i]});
    return true;
}

bool CPackPackBuilder::build(long result) {
    const long hole = gapic_new_var();
    if (!begin(hole, result)) return false;
    // When the root is unselected, the body is just fail.
    if (pack->nodes[0].mark == 0) return gapic_unify(gapic_ref(hole), gapic_symbol_cell(_gapic_atom_fail_0));
    // The renamer lasts for one build and is deleted at its end, whether the build succeeds or
    // not.
    if (flags & PackRename) renamer = new DollarRenamer("$_");
    // The tree is walked with a stack of its own: a pack may be a chain of any depth.
    std::vector<PendingNode> pending{{0, gapic_push_ref(gapic_ref(hole))}};
    bool ok = true;
    while (ok && !pending.empty()) {
        const PendingNode next = pending.back();
        pending.pop_back();
        ok = writeNode(next.node, next.out, pending);
    }
    delete renamer;
    renamer = nullptr;
    return ok;
}
