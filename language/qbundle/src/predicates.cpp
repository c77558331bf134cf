// The foreign predicates: arguments read and checked, then the pack, cursor or utility called.
// Every check happens before anything changes, so a refused call leaves the objects as they were.
#include "qbundle/predicates.h"

#include <iostream>
#include <string>

#include "gapic/arrays.h"
#include "gapic/foreign.h"
#include "logicore/unify.h"
#include "nodemetrics/heap_objects.h"
#include "qbundle/heap_types.h"
#include "qbundle/merged_pack.h"
#include "qbundle/pack_builders.h"
#include "qbundle/pack_cursors.h"
#include "qbundle/pack_statistics.h"
#include "qbundle/term_utils.h"

namespace {

class Args {
public:
    Args(const char *name, int arity) : name_(name) {
        for (int i = 1; i <= arity; ++i) refs_[i] = gapic_arg(i);
    }
    long ref(int i) const { return refs_[i]; }
    term_cell value(int i) const { return gapic_value(refs_[i]); }

    bool refuse(int i) const {
        std::cerr << name_ << " - arg " << i << ": invalid c object ID " << std::endl;
        return false;
    }
    bool fail(const std::string &why) const {
        std::cerr << name_ << ": " << why << std::endl;
        return false;
    }

    HierstoreImpl *tree(int i) const {
        Collectable *c = gapic_heap_get_kind_from_term(refs_[i], HierstoreImplType.name);
        return c == nullptr ? nullptr : static_cast<HierstoreImpl *>(c->data);
    }
    CPackImpl *pack(int i) const {
        auto *p = dynamic_cast<CPackImpl *>(tree(i));
        if (p == nullptr) refuse(i);
        return p;
    }
    CADPackImpl *adpack(int i) const {
        auto *p = dynamic_cast<CADPackImpl *>(tree(i));
        if (p == nullptr) refuse(i);
        return p;
    }
    HierstoreImpl *anyTree(int i) const {
        HierstoreImpl *t = tree(i);
        if (t == nullptr) refuse(i);
        return t;
    }
    CPackMetaImpl *cursor(int i) const {
        Collectable *c = gapic_heap_get_kind_from_term(refs_[i], CPackMetaImplType.name);
        if (c == nullptr) refuse(i);
        return c == nullptr ? nullptr : static_cast<CPackMetaImpl *>(c->data);
    }
    bool integer(int i, int *v) const { return gapic_get_int(refs_[i], v); }
    // A node id of the tree.
    bool node(const HierstoreImpl *t, int i, int *n) const {
        if (!integer(i, n)) return false;
        if (!t->validNode(*n)) return fail("no node " + std::to_string(*n));
        return true;
    }
    bool bindInt(int i, long v) const { return gapic_bind_int(refs_[i], v); }
    bool unifyWith(int i, long t) const { return gapic_unify(gapic_ref(refs_[i]), gapic_ref(t)); }

private:
    const char *name_;
    long refs_[6] = {};
};

// Argument i holds a list of literals: a proper list, which a pack goal can be built from.
bool literal_list(const Args &a, int i) {
    const list_skip walk = skip_list_pairs(a.value(i));
    if (deref(walk.tail) == nil_atom) return true;
    return a.fail("the literals must be a proper list");
}

// A query index of the pack into *node (its end node).
bool query_end(const Args &a, const CPackImpl *p, int i, int *node) {
    int q = 0;
    if (!a.integer(i, &q)) return false;
    if (!p->validQuery(q)) return a.fail("no query " + std::to_string(q));
    *node = p->queries[static_cast<size_t>(q)];
    return true;
}

// The current cursor and record R, checked.
CPackMetaImpl *walking(const Args &a, int i, int *r) {
    if (currentCursor == nullptr) {
        a.fail("no cursor is selected");
        return nullptr;
    }
    if (!a.integer(i, r)) return nullptr;
    if (!currentCursor->validRecord(*r)) {
        a.fail("no record " + std::to_string(*r));
        return nullptr;
    }
    return currentCursor;
}

using QueryBuilder = bool (CPackImpl::*)(long, int, long);

bool extract(const Args &a, bool byQuery, QueryBuilder build) {
    CPackImpl *p = a.pack(1);
    if (p == nullptr) return false;
    int node = 0;
    if (byQuery ? !query_end(a, p, 3, &node) : !a.node(p, 3, &node)) return false;
    if (build == &CPackImpl::smartQuery && p->prefixMode == 1) {
        if (!p->isQueryEnd(node)) return a.fail("node " + std::to_string(node) + " ends no query");
        const int parent = p->querySubset().getIntAttribute(static_cast<unsigned>(node), CPackImpl::ParentIDAttr);
        if (!p->validNode(parent)) return a.fail("the ParentID " + std::to_string(parent) + " names no node");
    }
    const long out = gapic_push_ref();
    return (p->*build)(a.ref(2), node, out) && a.unifyWith(4, out);
}

// Reads attribute reads of our tree predicates: P, Subset, Node, Attr; false for a non-member.
HierstoreNodeSubset *attribute_cell(const Args &a, HierstoreAttrKind kind, int *node, int *attr) {
    HierstoreImpl *t = a.anyTree(1);
    if (t == nullptr) return nullptr;
    int s = 0;
    if (!a.integer(2, &s) || !a.node(t, 3, node) || !a.integer(4, attr)) return nullptr;
    HierstoreNodeSubset *sub = t->subset(s);
    if (sub == nullptr) {
        a.fail("no subset " + std::to_string(s));
        return nullptr;
    }
    if (*attr < 0) {
        a.fail("no attribute " + std::to_string(*attr));
        return nullptr;
    }
    return sub->canRead(*node, static_cast<unsigned>(*attr), kind, "hierstore attribute") ? sub : nullptr;
}

}  // namespace

// The name and arity come from the library's list; the arity written here must agree with it.
#define QBUNDLE_PREDICATE(pred, arity)                                                       \
    static_assert(arity == GAPIC_ARITY(pred), #pred ": the arity differs from the list's");  \
    static bool body_##pred(const Args &a);                                                  \
    extern "C" int pred(machine *m) {                                                        \
        return gapic_foreign_call(m, GAPIC_WHO(pred),                                        \
                                  [] { return body_##pred(Args(GAPIC_WHO(pred), GAPIC_ARITY(pred))); }); \
    }                                                                                        \
    static bool body_##pred(const Args &a)

// ---- Queries -----------------------------------------------------------------------------------

QBUNDLE_PREDICATE(cpack_impl_set_query, 3) {
    CPackImpl *p = a.pack(1);
    int n = 0;
    return p && a.node(p, 2, &n) && a.bindInt(3, p->setQuery(n));
}

QBUNDLE_PREDICATE(cpack_impl_update_queries, 1) {
    CPackImpl *p = a.pack(1);
    if (p) p->updateQueries();
    return p != nullptr;
}

QBUNDLE_PREDICATE(cpack_impl_clear_queries, 1) {
    CPackImpl *p = a.pack(1);
    if (p) p->clearQueries();
    return p != nullptr;
}

QBUNDLE_PREDICATE(cpack_impl_get_nb_queries, 2) {
    CPackImpl *p = a.pack(1);
    return p && a.bindInt(2, static_cast<long>(p->queries.size()));
}

QBUNDLE_PREDICATE(cpack_impl_get_query_end_node, 3) {
    CPackImpl *p = a.pack(1);
    int n = 0;
    return p && query_end(a, p, 2, &n) && a.bindInt(3, n);
}

QBUNDLE_PREDICATE(cpack_impl_set_query_parent, 2) {
    CPackImpl *p = a.pack(1);
    int n = 0;
    if (!p || !a.node(p, 2, &n)) return false;
    if (!p->isQueryEnd(n)) return a.fail("node " + std::to_string(n) + " ends no query");
    if (!p->validNode(p->currentParent)) return a.fail("no parent node is marked");
    p->setQueryParent(n);
    return true;
}

QBUNDLE_PREDICATE(cpack_impl_mark_query_parent, 2) {
    CPackImpl *p = a.pack(1);
    int n = 0;
    if (!p || !a.node(p, 2, &n)) return false;
    p->currentParent = n;
    return true;
}

// ---- Node hash ---------------------------------------------------------------------------------

QBUNDLE_PREDICATE(cpack_impl_set_node_hash, 3) {
    CPackImpl *p = a.pack(1);
    int n = 0, key = 0;
    if (!p || !a.node(p, 2, &n) || !a.integer(3, &key)) return false;
    p->setNodeHash(n, key);
    return true;
}

QBUNDLE_PREDICATE(cpack_impl_clear_node_hash, 1) {
    CPackImpl *p = a.pack(1);
    if (p) p->nodeHash.clear();
    return p != nullptr;
}

QBUNDLE_PREDICATE(cpack_impl_select_first_node_from_hash, 3) {
    CPackImpl *p = a.pack(1);
    int key = 0;
    return p && a.integer(2, &key) && a.bindInt(3, p->selectFirstNodeFromHash(key));
}

QBUNDLE_PREDICATE(cpack_impl_select_from_hash, 3) {
    CPackImpl *p = a.pack(1);
    int key = 0;
    return p && a.integer(2, &key) && a.bindInt(3, p->selectFromHash(key));
}

// ---- Executable root and settings ---------------------------------------------------------------

QBUNDLE_PREDICATE(cpack_impl_set_executable_root, 3) {
    CPackImpl *p = a.pack(1);
    return p && literal_list(a, 3) && p->setExecutableRoot(a.ref(2), a.ref(3));
}

QBUNDLE_PREDICATE(cpack_impl_get_executable_root, 3) {
    CPackImpl *p = a.pack(1);
    if (!p) return false;
    const long out = gapic_push_ref();
    p->getExecutableRoot(a.ref(2), out);
    return a.unifyWith(3, out);
}

QBUNDLE_PREDICATE(cpack_impl_set_broom_prefix_node, 3) {
    CPackImpl *p = a.pack(1);
    int n = 0;
    if (!p || !a.node(p, 2, &n)) return false;
    const int old = p->setBroomPrefixNode(n);
    if (is_unbound(a.value(3))) return a.bindInt(3, old);
    return true;
}

QBUNDLE_PREDICATE(cpack_impl_set_broom_prefix, 2) {
    CPackImpl *p = a.pack(1);
    if (!p) return false;
    if (is_unbound(a.value(2))) return a.bindInt(2, p->setBroomPrefixAuto());
    int v = 0;
    if (!a.integer(2, &v)) return false;  // the prefix keeps its value
    p->broomPrefix = v;
    return true;
}

QBUNDLE_PREDICATE(cpack_impl_set_smart_mode, 2) {
    CPackImpl *p = a.pack(1);
    int v = 0;
    if (!p || !a.integer(2, &v)) return false;
    p->smartMode = v;
    return true;
}

QBUNDLE_PREDICATE(cpack_impl_set_prefix_mode, 2) {
    CPackImpl *p = a.pack(1);
    int v = 0;
    if (!p || !a.integer(2, &v)) return false;
    p->prefixMode = v;
    return true;
}

QBUNDLE_PREDICATE(cpack_impl_coverage_lists, 2) {
    CPackImpl *p = a.pack(1);
    if (!p) return false;
    const term_cell v = a.value(2);
    if (is_int(v)) p->coverageLists = int_value(v);
    if (is_unbound(v)) return a.bindInt(2, p->coverageLists);
    return true;
}

// ---- Pack terms and query extraction ------------------------------------------------------------

QBUNDLE_PREDICATE(cpack_impl_create_prolog_pack, 4) {
    CPackImpl *p = a.pack(1);
    int flags = 0;
    if (!p || !a.integer(3, &flags)) return false;
    const long result = gapic_new_var();
    auto builder = CPackPackBuilder::choose(p, flags, a.ref(2));
    return builder->build(result) && a.unifyWith(4, result);
}

QBUNDLE_PREDICATE(cpack_impl_get_query, 4) { return extract(a, true, &CPackImpl::plainQuery); }
QBUNDLE_PREDICATE(cpack_impl_get_node_query, 4) { return extract(a, false, &CPackImpl::plainQuery); }
QBUNDLE_PREDICATE(cpack_impl_get_exec_query, 4) { return extract(a, true, &CPackImpl::execQuery); }
QBUNDLE_PREDICATE(cpack_impl_get_exec_node_query, 4) { return extract(a, false, &CPackImpl::execQuery); }
QBUNDLE_PREDICATE(cpack_impl_get_smart_query, 4) { return extract(a, true, &CPackImpl::smartQuery); }
QBUNDLE_PREDICATE(cpack_impl_get_smart_node_query, 4) { return extract(a, false, &CPackImpl::smartQuery); }

// ---- Merged packs ------------------------------------------------------------------------------

QBUNDLE_PREDICATE(cadpack_impl_merge, 4) {
    CADPackImpl *p = a.adpack(1);
    if (!p) return false;
    const term_cell leaf = a.value(4);
    if (!is_unbound(leaf) && !is_int(leaf)) {
        gapic_report_invalid_type();
        return false;
    }
    const int n = p->merge(a.ref(2), a.ref(3));
    return n >= 0 && a.bindInt(4, n);
}

QBUNDLE_PREDICATE(cadpack_impl_add_coverage_list, 4) {
    int i = 0, j = 0;
    return a.adpack(1) && a.adpack(2) && a.integer(3, &i) && a.integer(4, &j);
}

QBUNDLE_PREDICATE(cadpack_impl_handle_coverage_lists, 1) { return a.adpack(1) != nullptr; }

// ---- Cursors -----------------------------------------------------------------------------------

QBUNDLE_PREDICATE(cpack_meta_impl_reset, 1) {
    CPackMetaImpl *c = a.cursor(1);
    if (c) c->reset();
    return c != nullptr;
}

QBUNDLE_PREDICATE(cpack_meta_impl_update_pack, 1) {
    CPackMetaImpl *c = a.cursor(1);
    return c && c->build();
}

QBUNDLE_PREDICATE(cpack_meta_impl_select, 1) {
    CPackMetaImpl *c = a.cursor(1);
    if (!c) return false;
    c->reset();
    currentCursor = c;
    return true;
}

QBUNDLE_PREDICATE(cpack_meta_impl_set_new_pack, 2) {
    CPackMetaImpl *c = a.cursor(1);
    CPackImpl *p = c ? a.pack(2) : nullptr;
    if (!p) return false;
    // A build that cannot be made leaves the cursor on its old pack.
    qbundle::Held<CPackImpl> old = c->pack;
    c->setPack(p);
    if (c->build()) return true;
    c->pack = old;
    return false;
}

QBUNDLE_PREDICATE(cpack_meta_array_set_array, 2) {
    auto *c = dynamic_cast<CPackMetaArray *>(a.cursor(1));
    if (!c) return a.refuse(1);
    Collectable *slot = gapic_heap_get_kind_from_term(a.ref(2), gapic_int_array_type.name);
    if (!slot) return a.refuse(2);
    int id = -1;
    PrologIDToInt(a.ref(2), &id);
    c->arrayId = id;
    c->target = static_cast<int_array *>(slot->data);
    return true;
}

QBUNDLE_PREDICATE(cpack_meta_stat_set_pos_stat, 2) {
    auto *c = dynamic_cast<CPackMetaStat *>(a.cursor(1));
    if (!c) return a.refuse(1);
    ExdistrStatistic *s = HeapReadFromTerm<ExdistrStatisticCollectable>(a.ref(2));
    if (!s) return a.refuse(2);
    c->target = qbundle::Held<ExdistrStatistic>(s);
    return true;
}

QBUNDLE_PREDICATE(cpack_meta_impl_main_conjunction, 3) {
    int r = 0;
    CPackMetaImpl *c = walking(a, 2, &r);
    if (!c) return false;
    const long out = gapic_push_ref();
    c->pack->getMainTerm(a.ref(1), c->records[static_cast<size_t>(r)].node, out);
    return a.unifyWith(3, out);
}

QBUNDLE_PREDICATE(cpack_meta_impl_child_count, 2) {
    int r = 0;
    CPackMetaImpl *c = walking(a, 1, &r);
    return c && a.bindInt(2, c->records[static_cast<size_t>(r)].remaining);
}

QBUNDLE_PREDICATE(cpack_meta_impl_get_child, 3) {
    int r = 0, i = 0;
    if (!a.integer(1, &i)) return false;
    CPackMetaImpl *c = walking(a, 2, &r);
    if (!c) return false;
    if (i < 1 || i > c->records[static_cast<size_t>(r)].remaining)
        return a.fail("record " + std::to_string(r) + " has no live child " + std::to_string(i));
    return a.bindInt(3, c->childList(r)[i - 1]);
}

QBUNDLE_PREDICATE(cpack_meta_impl_after_children, 1) {
    int r = 0;
    CPackMetaImpl *c = walking(a, 1, &r);
    if (!c) return false;
    bool ok = true;
    return c->afterChildren(r, &ok) && ok;
}

// ---- Term utilities ----------------------------------------------------------------------------

QBUNDLE_PREDICATE(compute_term_hash, 2) {
    if (!is_acyclic_term(a.value(1))) return a.fail("the term is cyclic");
    const term_cell h = a.value(2);
    if (!is_unbound(h) && !is_int(h)) {
        gapic_report_invalid_type();
        return false;
    }
    // Bound as the 28-bit small integer shows the masked value.
    return gapic_bind_cell(a.ref(2), make_int(static_cast<int32_t>(qbundle_term_hash(a.value(1)))));
}

QBUNDLE_PREDICATE(dollar_rename_predicates, 2) {
    term_cell list = a.value(1);
    if (!is_list(list) && list != nil_atom) {
        gapic_report_invalid_type();
        return false;
    }
    if (is_list(deref(skip_list_pairs(list).tail))) return a.fail("the list is cyclic");
    long cells = 0, n = 0;
    for (term_cell c = list; is_list(c); c = deref(list_pair(c)[1]), ++n) cells += DollarRenamer::cellsFor(deref(list_pair(c)[0]));
    if (!gapic_heap_room(cells + 2 * n)) return false;
    DollarRenamer renamer("$_");
    const long out = gapic_push_ref(nil_atom);
    std::vector<term_cell> mapped;
    for (term_cell c = a.value(1); is_list(c); c = deref(list_pair(c)[1])) mapped.push_back(renamer.rename(deref(list_pair(c)[0])));
    term_cell result = nil_atom;
    for (auto it = mapped.rbegin(); it != mapped.rend(); ++it) result = gapic_build_pair(*it, result);
    gapic_ref(out) = result;
    return a.unifyWith(2, out);
}

// ---- Tree predicates ---------------------------------------------------------------------------

QBUNDLE_PREDICATE(hierstore_add_child, 3) {
    HierstoreImpl *t = a.anyTree(1);
    int n = 0;
    return t && a.node(t, 2, &n) && a.bindInt(3, t->addChild(n));
}

QBUNDLE_PREDICATE(hierstore_set_literals, 4) {
    HierstoreImpl *t = a.anyTree(1);
    int n = 0;
    return t && a.node(t, 3, &n) && literal_list(a, 4) && t->setMainTerm(static_cast<unsigned>(n), a.ref(4), a.ref(2));
}

QBUNDLE_PREDICATE(hierstore_get_literals, 4) {
    HierstoreImpl *t = a.anyTree(1);
    int n = 0;
    if (!t || !a.node(t, 3, &n)) return false;
    const long out = gapic_push_ref();
    t->getMainTerm(a.ref(2), n, out);
    return a.unifyWith(4, out);
}

QBUNDLE_PREDICATE(hierstore_nb_children, 3) {
    HierstoreImpl *t = a.anyTree(1);
    int n = 0;
    return t && a.node(t, 2, &n) && a.bindInt(3, t->getNbChildren(n));
}

QBUNDLE_PREDICATE(hierstore_child, 4) {
    HierstoreImpl *t = a.anyTree(1);
    int n = 0, i = 0;
    if (!t || !a.node(t, 2, &n) || !a.integer(3, &i)) return false;
    if (i < 0 || i >= t->getNbChildren(n)) return a.fail("node " + std::to_string(n) + " has no child " + std::to_string(i));
    return a.bindInt(4, t->getChild(n, i));
}

QBUNDLE_PREDICATE(hierstore_select_path, 2) {
    HierstoreImpl *t = a.anyTree(1);
    int n = 0;
    if (!t || !a.node(t, 2, &n)) return false;
    t->selectPath(n);
    return true;
}

QBUNDLE_PREDICATE(hierstore_unselect_all, 1) {
    HierstoreImpl *t = a.anyTree(1);
    if (t) t->unSelectAll();
    return t != nullptr;
}

QBUNDLE_PREDICATE(hierstore_get_int_attribute, 5) {
    int n = 0, attr = 0;
    HierstoreNodeSubset *s = attribute_cell(a, HierstoreAttrKind::Int, &n, &attr);
    return s && a.bindInt(5, s->getIntAttribute(static_cast<unsigned>(n), static_cast<unsigned>(attr)));
}

QBUNDLE_PREDICATE(hierstore_get_double_attribute, 5) {
    int n = 0, attr = 0;
    HierstoreNodeSubset *s = attribute_cell(a, HierstoreAttrKind::Double, &n, &attr);
    return s && gapic_bind_float(a.ref(5), s->getDoubleAttribute(static_cast<unsigned>(n), static_cast<unsigned>(attr)));
}

QBUNDLE_PREDICATE(hierstore_get_int_vector_attribute, 5) {
    int n = 0, attr = 0;
    HierstoreNodeSubset *s = attribute_cell(a, HierstoreAttrKind::IntVector, &n, &attr);
    if (!s) return false;
    const std::vector<int> &v = s->getIntVectorAttribute(static_cast<unsigned>(n), static_cast<unsigned>(attr));
    if (!gapic_heap_room(2 * static_cast<long>(v.size()))) return false;
    term_cell list = nil_atom;
    for (auto it = v.rbegin(); it != v.rend(); ++it) list = gapic_build_pair(make_int(*it), list);
    return a.unifyWith(5, gapic_push_ref(list));
}

GAPIC_PLUGIN_ENTRY(qbundle, gapic_module_init_language_qbundle_qbundle, QBUNDLE_PREDICATES)
