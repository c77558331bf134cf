// The foreign predicates. The driver reads and checks every argument by the form its row gives,
// in order, before a body runs, so a refused call leaves the objects as they were; the bodies
// only do the work, and a body's own checks also come before any change.
#include "qbundle/predicates.h"

#include <iostream>
#include <string>
#include <vector>

#include "gapic/arrays.h"
#include "gapic/foreign.h"
#include "gapic/predicate_table.h"
#include "logicore/unify.h"
#include "nodemetrics/heap_objects.h"
#include "qbundle/heap_types.h"
#include "qbundle/merged_pack.h"
#include "qbundle/pack_builders.h"
#include "qbundle/pack_cursors.h"
#include "qbundle/pack_statistics.h"
#include "qbundle/term_utils.h"

namespace qbundle {

using gapic::Call;
using gapic::checked;
using gapic::handle;
using gapic::handle_as;
using gapic::Int;
using gapic::quiet;
using gapic::Term;

namespace {

// Writes "<who>: <why>"; false.
bool fail(const char *who, const std::string &why) {
    // Every refusal in this file writes the caller's name and the reason before it fails.
    std::cerr << who << ": " << why << std::endl;
    return false;
}

// Argument i is a node of the tree in argument 1, which the row reads as a T.
template <class T>
bool node_of_tree(const Call &call, int i) {
    // The row has already read argument 1 as a T, so the tree is not null here.
    const HierstoreImpl *tree = call.as<T>(1);
    const int n = call.integer(i);
    return tree->validNode(n) || call.fail("no node " + std::to_string(n));
}

// Argument i is a query index of the pack in argument 1.
bool query_of_pack(const Call &call, int i) {
    // The index is checked against the pack in argument 1, which the row has already read.
    const int q = call.integer(i);
    return call.as<CPackImpl>(1)->validQuery(q) || call.fail("no query " + std::to_string(q));
}

// A record of the selected cursor; the cursor is asked for before the argument is read.
bool read_record(const char *who, long t, int *r) {
    // Checking for a selected cursor before reading the argument means the missing-cursor message
    // comes first.
    if (currentCursor == nullptr) return fail(who, "no cursor is selected");
    if (!gapic_get_int(t, r)) return false;
    return currentCursor->validRecord(*r) || fail(who, "no record " + std::to_string(*r));
}

// A list of literals: a proper list, which a pack goal can be built from.
bool literal_list(const Call &call, int i) {
    // [a,b] is accepted, and so is []. A list with an open or non-list tail such as [a|b] is
    // refused.
    const list_skip walk = skip_list_pairs(gapic_value(call.ref(i)));
    return deref(walk.tail) == nil_atom || call.fail("the literals must be a proper list");
}

// A cyclic term is refused before its body runs.
bool acyclic(const Call &call, int i) {
    return is_acyclic_term(gapic_value(call.ref(i))) || call.fail("the term is cyclic");
}

// An output that is unbound or already an integer.
bool int_or_unbound(const Call &call, int i) {
    // A bound value that is not an integer is reported as a type error, not as a plain failure.
    const term_cell v = gapic_value(call.ref(i));
    if (is_unbound(v) || is_int(v)) return true;
    gapic_report_invalid_type();
    return false;
}

// A list, empty or not, that ends.
bool finite_list(const Call &call, int i) {
    // Anything other than a list or [] is a type error. When the tail is still a list after
    // skipping the pairs, the list is cyclic.
    const term_cell list = gapic_value(call.ref(i));
    if (!is_list(list) && list != nil_atom) {
        gapic_report_invalid_type();
        return false;
    }
    return !is_list(deref(skip_list_pairs(list).tail)) || call.fail("the list is cyclic");
}

}  // namespace

// Packs and merged packs are filed under the tree type, cursors of both kinds under the cursor
// type; a look-up that fails says only which argument it was.
constexpr gapic::ArgForm Tree = quiet(handle<HierstoreImpl>(&HierstoreImplType));
// Packs and merged packs are looked up as trees and then narrowed to their classes, so a handle of
// the other class is refused.
constexpr gapic::ArgForm Pack = quiet(handle_as<HierstoreImpl, CPackImpl>(&HierstoreImplType));
constexpr gapic::ArgForm Merged = quiet(handle_as<HierstoreImpl, CADPackImpl>(&HierstoreImplType));
constexpr gapic::ArgForm Cursor = quiet(handle<CPackMetaImpl>(&CPackMetaImplType));
constexpr gapic::ArgForm StatCursor = quiet(handle_as<CPackMetaImpl, CPackMetaStat>(&CPackMetaImplType));
constexpr gapic::ArgForm ArrayCursor = quiet(handle_as<CPackMetaImpl, CPackMetaArray>(&CPackMetaImplType));
constexpr gapic::ArgForm IntArray = quiet(handle<int_array>(&gapic_int_array_type));
constexpr gapic::ArgForm Statistic = quiet(handle<ExdistrStatistic>(&ExdistrStatisticType));

// PackNode and TreeNode check the integer against the tree in argument 1, read as a pack or as any
// tree.
constexpr gapic::ArgForm PackNode = checked(Int, node_of_tree<CPackImpl>);
constexpr gapic::ArgForm TreeNode = checked(Int, node_of_tree<HierstoreImpl>);
constexpr gapic::ArgForm Query = checked(Int, query_of_pack);
// Records are read by read_record, so the selected cursor must exist when the row is read.
constexpr gapic::ArgForm Record = gapic::read_by(read_record);
constexpr gapic::ArgForm Literals = checked(Term, literal_list);
constexpr gapic::ArgForm Acyclic = checked(Term, acyclic);
constexpr gapic::ArgForm IntOut = checked(Term, int_or_unbound);
constexpr gapic::ArgForm NameList = checked(Term, finite_list);

GAPIC_DECLARE_BODIES(QBUNDLE_PREDICATES)

namespace {

// These accessors rely on the row having already read and checked argument 1.
CPackImpl &pack(const Call &call) { return *call.as<CPackImpl>(1); }
HierstoreImpl &tree(const Call &call) { return *call.as<HierstoreImpl>(1); }
CPackMetaImpl &cursor(const Call &call) { return *call.as<CPackMetaImpl>(1); }

bool bind(const Call &call, int i, long v) { return gapic_bind_int(call.ref(i), v); }
bool unify_out(const Call &call, int i, long t) { return gapic_unify(gapic_ref(call.ref(i)), gapic_ref(t)); }

using QueryBuilder = bool (CPackImpl::*)(long, int, long);

// Builds into argument 4 the query that argument 3 names: a query index, or its end node.
bool extract(const Call &call, bool byQuery, QueryBuilder build) {
    CPackImpl &p = pack(call);
    // By query index, the end node is taken from queries; the Query form has already checked the
    // index. By node, argument 3 is the end node itself.
    const int node = byQuery ? p.queries[static_cast<size_t>(call.integer(3))] : call.integer(3);
    // In prefix mode 1 the smart query reads the node's ParentID, so the node and its parent are
    // checked before anything is built.
    if (build == &CPackImpl::smartQuery && p.prefixMode == 1) {
        if (!p.isQueryEnd(node)) return call.fail("node " + std::to_string(node) + " ends no query");
        const int parent = p.querySubset().getIntAttribute(static_cast<unsigned>(node), CPackImpl::ParentIDAttr);
        if (!p.validNode(parent)) return call.fail("the ParentID " + std::to_string(parent) + " names no node");
    }
    const long out = gapic_push_ref();
    // The query is built into a fresh reference and unified with argument 4 only when building
    // succeeds.
    return (p.*build)(call.ref(2), node, out) && unify_out(call, 4, out);
}

// The member subset of attribute reads (T, Subset, Node, Attr, _), or null after a message when
// the subset or the attribute does not exist or the cell cannot be read as kind.
HierstoreNodeSubset *attribute_subset(const Call &call, HierstoreAttrKind kind) {
    // Reads the subset from argument 2, the node from argument 3 and the attribute from argument
    // 4. A negative attribute is refused before it is cast to unsigned.
    const int s = call.integer(2);
    const int attr = call.integer(4);
    HierstoreNodeSubset *sub = tree(call).subset(s);
    if (sub == nullptr) {
        call.fail("no subset " + std::to_string(s));
        return nullptr;
    }
    if (attr < 0) {
        call.fail("no attribute " + std::to_string(attr));
        return nullptr;
    }
    return sub->canRead(call.integer(3), static_cast<unsigned>(attr), kind, "hierstore attribute") ? sub : nullptr;
}

// The node and attribute of an attribute read, as the tree takes them.
unsigned node_arg(const Call &call) { return static_cast<unsigned>(call.integer(3)); }
unsigned attribute_arg(const Call &call) { return static_cast<unsigned>(call.integer(4)); }

// The record of a walking predicate's argument i.
CPackWalkRecord &record(const Call &call, int i) {
    // The index has already been checked against currentCursor by the Record form.
    return currentCursor->records[static_cast<size_t>(call.integer(i))];
}

}  // namespace

namespace body {

// ---- Queries -----------------------------------------------------------------------------------

bool cpack_impl_set_query(Call &call) { return bind(call, 3, pack(call).setQuery(call.integer(2))); }

bool cpack_impl_update_queries(Call &call) {
    pack(call).updateQueries();
    return true;
}

bool cpack_impl_clear_queries(Call &call) {
    pack(call).clearQueries();
    return true;
}

bool cpack_impl_get_nb_queries(Call &call) { return bind(call, 2, static_cast<long>(pack(call).queries.size())); }

bool cpack_impl_get_query_end_node(Call &call) {
    return bind(call, 3, pack(call).queries[static_cast<size_t>(call.integer(2))]);
}

bool cpack_impl_set_query_parent(Call &call) {
    CPackImpl &p = pack(call);
    const int n = call.integer(2);
    // A parent can be recorded only for a node that ends a query, and only after mark_query_parent
    // has marked a valid node.
    if (!p.isQueryEnd(n)) return call.fail("node " + std::to_string(n) + " ends no query");
    if (!p.validNode(p.currentParent)) return call.fail("no parent node is marked");
    p.setQueryParent(n);
    return true;
}

bool cpack_impl_mark_query_parent(Call &call) {
    // The value is not checked here; set_query_parent checks it when it is used.
    pack(call).currentParent = call.integer(2);
    return true;
}

// ---- Node hash ---------------------------------------------------------------------------------

bool cpack_impl_set_node_hash(Call &call) {
    pack(call).setNodeHash(call.integer(2), call.integer(3));
    return true;
}

bool cpack_impl_clear_node_hash(Call &call) {
    pack(call).nodeHash.clear();
    return true;
}

bool cpack_impl_select_first_node_from_hash(Call &call) {
    return bind(call, 3, pack(call).selectFirstNodeFromHash(call.integer(2)));
}

bool cpack_impl_select_from_hash(Call &call) { return bind(call, 3, pack(call).selectFromHash(call.integer(2))); }

// ---- Executable root and settings ---------------------------------------------------------------

bool cpack_impl_set_executable_root(Call &call) { return pack(call).setExecutableRoot(call.ref(2), call.ref(3)); }

bool cpack_impl_get_executable_root(Call &call) {
    const long out = gapic_push_ref();
    pack(call).getExecutableRoot(call.ref(2), out);
    return unify_out(call, 3, out);
}

bool cpack_impl_set_broom_prefix_node(Call &call) {
    const int old = pack(call).setBroomPrefixNode(call.integer(2));
    // The previous node is bound only when argument 3 is unbound. A bound argument 3 is ignored
    // and the call succeeds.
    return !is_unbound(gapic_value(call.ref(3))) || bind(call, 3, old);
}

bool cpack_impl_set_broom_prefix(Call &call) {
    CPackImpl &p = pack(call);
    // An unbound argument gets the automatically chosen prefix. An integer sets the prefix
    // directly.
    if (is_unbound(gapic_value(call.ref(2)))) return bind(call, 2, p.setBroomPrefixAuto());
    int v = 0;
    if (!gapic_get_int(call.ref(2), &v)) return false;  // the prefix keeps its value
    p.broomPrefix = v;
    return true;
}

bool cpack_impl_set_smart_mode(Call &call) {
    pack(call).smartMode = call.integer(2);
    return true;
}

bool cpack_impl_set_prefix_mode(Call &call) {
    pack(call).prefixMode = call.integer(2);
    return true;
}

bool cpack_impl_coverage_lists(Call &call) {
    CPackImpl &p = pack(call);
    const term_cell v = gapic_value(call.ref(2));
    // An integer sets the value and an unbound argument reads it. Any other bound value leaves the
    // value unchanged and succeeds.
    if (is_int(v)) p.coverageLists = int_value(v);
    return !is_unbound(v) || bind(call, 2, p.coverageLists);
}

// ---- Pack terms and query extraction ------------------------------------------------------------

bool cpack_impl_create_prolog_pack(Call &call) {
    const long result = gapic_new_var();
    // Argument 3 holds the flags that choose the builder, and argument 2 is the store that the
    // literals are read from.
    auto builder = CPackPackBuilder::choose(&pack(call), call.integer(3), call.ref(2));
    return builder->build(result) && unify_out(call, 4, result);
}

bool cpack_impl_get_query(Call &call) { return extract(call, true, &CPackImpl::plainQuery); }
bool cpack_impl_get_node_query(Call &call) { return extract(call, false, &CPackImpl::plainQuery); }
bool cpack_impl_get_exec_query(Call &call) { return extract(call, true, &CPackImpl::execQuery); }
bool cpack_impl_get_exec_node_query(Call &call) { return extract(call, false, &CPackImpl::execQuery); }
bool cpack_impl_get_smart_query(Call &call) { return extract(call, true, &CPackImpl::smartQuery); }
bool cpack_impl_get_smart_node_query(Call &call) { return extract(call, false, &CPackImpl::smartQuery); }

// ---- Merged packs ------------------------------------------------------------------------------

bool cadpack_impl_merge(Call &call) {
    // merge gives -1 when it refuses, and nothing is bound in that case.
    const int n = call.as<CADPackImpl>(1)->merge(call.ref(2), call.ref(3));
    return n >= 0 && bind(call, 4, n);
}

// These two always succeed and change nothing.
bool cadpack_impl_add_coverage_list(Call &) { return true; }

bool cadpack_impl_handle_coverage_lists(Call &) { return true; }

// ---- Cursors -----------------------------------------------------------------------------------

bool cpack_meta_impl_reset(Call &call) {
    cursor(call).reset();
    return true;
}

bool cpack_meta_impl_update_pack(Call &call) { return cursor(call).build(); }

// The cursor is reset before it becomes the selected one, so a walk starts from fresh records.
bool cpack_meta_impl_select(Call &call) {
    CPackMetaImpl &c = cursor(call);
    c.reset();
    currentCursor = &c;
    return true;
}

bool cpack_meta_impl_set_new_pack(Call &call) {
    CPackMetaImpl &c = cursor(call);
    // A build that cannot be made leaves the cursor on its old pack.
    Held<CPackImpl> old = c.pack;
    c.setPack(call.as<CPackImpl>(2));
    if (c.build()) return true;
    c.pack = old;
    return false;
}

bool cpack_meta_array_set_array(Call &call) {
    auto *c = call.as<CPackMetaArray>(1);
    int id = -1;
    // The heap id is kept so that liveTarget can later confirm the array is still on the heap.
    PrologIDToInt(call.ref(2), &id);
    c->arrayId = id;
    c->target = call.as<int_array>(2);
    return true;
}

bool cpack_meta_stat_set_pos_stat(Call &call) {
    call.as<CPackMetaStat>(1)->target = Held<ExdistrStatistic>(call.as<ExdistrStatistic>(2));
    return true;
}

bool cpack_meta_impl_main_conjunction(Call &call) {
    const long out = gapic_push_ref();
    // Writes the literals of the record's node, read from the store in argument 1.
    currentCursor->pack->getMainTerm(call.ref(1), record(call, 2).node, out);
    return unify_out(call, 3, out);
}

// This is the count of live children left after afterChildren has compacted the list, not the full
// child count.
bool cpack_meta_impl_child_count(Call &call) { return bind(call, 2, record(call, 1).remaining); }

bool cpack_meta_impl_get_child(Call &call) {
    const int i = call.integer(1);
    const int r = call.integer(2);
    // i counts the live children from 1. For example, i = 1 gives the first entry of the record's
    // child list.
    if (i < 1 || i > record(call, 2).remaining)
        return call.fail("record " + std::to_string(r) + " has no live child " + std::to_string(i));
    return bind(call, 3, currentCursor->childList(r)[i - 1]);
}

bool cpack_meta_impl_after_children(Call &call) {
    bool ok = true;
    // Fails both when some child is not yet done and when the query-done update failed.
    return currentCursor->afterChildren(call.integer(1), &ok) && ok;
}

// ---- Term utilities ----------------------------------------------------------------------------

bool compute_term_hash(Call &call) {
    // Bound as the 28-bit small integer shows the masked value.
    const term_cell hash = make_int(static_cast<int32_t>(qbundle_term_hash(gapic_value(call.ref(1)))));
    return gapic_bind_cell(call.ref(2), hash);
}

bool dollar_rename_predicates(Call &call) {
    const term_cell list = gapic_value(call.ref(1));
    long cells = 0, n = 0;
    // The cells for every renaming plus 2 cells per result pair are made in one step, before
    // anything is built.
    for (term_cell c = list; is_list(c); c = deref(list_pair(c)[1]), ++n) cells += DollarRenamer::cellsFor(deref(list_pair(c)[0]));
    if (!gapic_heap_room(cells + 2 * n)) return false;
    DollarRenamer renamer("$_");
    const long out = gapic_push_ref(nil_atom);
    std::vector<term_cell> mapped;
    // The list is read again from argument 1 because making room may have moved it. The renamed
    // literals are collected and then paired from the back, so their order is kept.
    for (term_cell c = gapic_value(call.ref(1)); is_list(c); c = deref(list_pair(c)[1])) mapped.push_back(renamer.rename(deref(list_pair(c)[0])));
    term_cell result = nil_atom;
    for (auto it = mapped.rbegin(); it != mapped.rend(); ++it) result = gapic_build_pair(*it, result);
    gapic_ref(out) = result;
    return unify_out(call, 2, out);
}

// ---- Tree predicates ---------------------------------------------------------------------------

bool hierstore_add_child(Call &call) { return bind(call, 3, tree(call).addChild(call.integer(2))); }

bool hierstore_set_literals(Call &call) {
    // The node is argument 3, the literals are argument 4 and the store is argument 2.
    return tree(call).setMainTerm(static_cast<unsigned>(call.integer(3)), call.ref(4), call.ref(2));
}

bool hierstore_get_literals(Call &call) {
    const long out = gapic_push_ref();
    tree(call).getMainTerm(call.ref(2), call.integer(3), out);
    return unify_out(call, 4, out);
}

bool hierstore_nb_children(Call &call) { return bind(call, 3, tree(call).getNbChildren(call.integer(2))); }

bool hierstore_child(Call &call) {
    HierstoreImpl &t = tree(call);
    const int n = call.integer(2);
    const int i = call.integer(3);
    // Child positions here count from 0, unlike cpack_meta_impl_get_child.
    if (i < 0 || i >= t.getNbChildren(n)) return call.fail("node " + std::to_string(n) + " has no child " + std::to_string(i));
    return bind(call, 4, t.getChild(n, i));
}

bool hierstore_select_path(Call &call) {
    tree(call).selectPath(call.integer(2));
    return true;
}

bool hierstore_unselect_all(Call &call) {
    tree(call).unSelectAll();
    return true;
}

bool hierstore_get_int_attribute(Call &call) {
    HierstoreNodeSubset *s = attribute_subset(call, HierstoreAttrKind::Int);
    return s && bind(call, 5, s->getIntAttribute(node_arg(call), attribute_arg(call)));
}

bool hierstore_get_double_attribute(Call &call) {
    HierstoreNodeSubset *s = attribute_subset(call, HierstoreAttrKind::Double);
    return s && gapic_bind_float(call.ref(5), s->getDoubleAttribute(node_arg(call), attribute_arg(call)));
}

bool hierstore_get_int_vector_attribute(Call &call) {
    HierstoreNodeSubset *s = attribute_subset(call, HierstoreAttrKind::IntVector);
    if (!s) return false;
    const std::vector<int> &v = s->getIntVectorAttribute(node_arg(call), attribute_arg(call));
    // Each list pair takes 2 cells. The list is built from the back so that it keeps the vector's
    // order.
    if (!gapic_heap_room(2 * static_cast<long>(v.size()))) return false;
    term_cell list = nil_atom;
    for (auto it = v.rbegin(); it != v.rend(); ++it) list = gapic_build_pair(make_int(*it), list);
    return unify_out(call, 5, gapic_push_ref(list));
}

}  // namespace body

// The predicate rows are expanded from the same list as the bodies declared above.
GAPIC_PREDICATE_TABLE(QBUNDLE_PREDICATES)

}  // namespace qbundle

// The plugin entry joins the start-up function with the predicate table.
GAPIC_PLUGIN_ENTRY(qbundle, gapic_module_init_language_qbundle_qbundle, QBUNDLE_PREDICATES)
