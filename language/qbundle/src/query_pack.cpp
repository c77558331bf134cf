// The query-pack tree: queries, node hash, executable root, broom prefix and query extraction.
#include "qbundle/query_pack.h"

#include <iostream>

// Registers the Query subset with two int attributes: QueryIDAttr holds a node's index in queries,
// and ParentIDAttr holds the value set by setQueryParent.
CPackImpl::CPackImpl(long init) : CountedHierstore(init) {
    defineSubset("Query", QuerySubset);
    defineAttribute("QueryID", "int", QuerySubset, QueryIDAttr);
    defineAttribute("ParentID", "int", QuerySubset, ParentIDAttr);
}

// The returned index is also stored as the node's QueryID, so queries[q] == node. Calling this
// twice for one node gives queries a second entry, and the attribute is set to the newer index.
int CPackImpl::setQuery(int node) {
    queries.push_back(node);
    const int q = static_cast<int>(queries.size()) - 1;
    addToSubset(node, QuerySubset);
    querySubset().setIntAttribute(static_cast<unsigned>(node), QueryIDAttr, q);
    return q;
}

// Renumbers the Query subset in depth-first preorder from root 0. Children are pushed in reverse
// so the first child is popped next. For example, with root children 1 and 2 both in the subset,
// node 1 gets id 0 and node 2 gets id 1.
void CPackImpl::updateQueries() {
    queries.clear();
    HierstoreNodeSubset &s = querySubset();
    std::vector<int> stack{0};
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        // A returned row of 0 means the node is not in the subset, so stored rows are one above
        // the table row; hence row - 1.
        if (const int row = s.getAttributeRowExpand(n); row != 0) {
            s.table->setIntAttribute(row - 1, QueryIDAttr, static_cast<int>(queries.size()));
            queries.push_back(n);
        }
        const auto &children = nodes[static_cast<size_t>(n)].children;
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
    }
}

// Empties both the index list and the Query subset, so stale QueryIDs cannot outlive the list they
// index.
void CPackImpl::clearQueries() {
    queries.clear();
    querySubset().removeAllElements(&terms);
}

// smartQuery reads this stamp back when prefixMode is 1 to choose the prefix boundary.
void CPackImpl::setQueryParent(int node) {
    querySubset().setIntAttribute(static_cast<unsigned>(node), ParentIDAttr, currentParent);
}

// Returns 0 when the key is absent or its list is empty, and then nothing stays selected.
// Otherwise only the first filed node's path is selected.
int CPackImpl::selectFirstNodeFromHash(int key) {
    unSelectAll();
    const auto it = nodeHash.find(key);
    if (it == nodeHash.end() || it->second.empty()) return 0;
    selectPath(it->second.front());
    return it->second.front();
}

// Selects the paths of every node filed under key and returns how many there were; an absent key
// gives 0 with nothing selected.
int CPackImpl::selectFromHash(int key) {
    unSelectAll();
    const auto it = nodeHash.find(key);
    if (it == nodeHash.end()) return 0;
    for (int n : it->second) selectPath(n);
    return static_cast<int>(it->second.size());
}

// execRoot stores index + 1 so that 0 means "no executable root". The current value is passed to
// keepTerm, and a failed add leaves it unchanged.
bool CPackImpl::setExecutableRoot(long store, long term) {
    const unsigned index = keepTerm(term, store, execRoot);
    if (index == CPrologArray::AddFailed) return false;
    execRoot = static_cast<int>(index) + 1;
    return true;
}

// With no executable root set, out is bound to the nil atom.
void CPackImpl::getExecutableRoot(long store, long out) {
    if (execRoot == 0) {
        gapic_ref(out) = nil_atom;
        return;
    }
    terms.get(static_cast<unsigned>(execRoot - 1), store, out);
}

// The prefix length counts the node's own level as well, so it is depth + 1 (a node at depth 2
// gives 3). Returns the previous value.
int CPackImpl::setBroomPrefixNode(int node) {
    const int old = broomPrefix;
    broomPrefix = getDepth(node) + 1;
    return old;
}

// Counts the nodes on the single-child chain from the root, root included. For root→1→2 with 2 a
// leaf, count is 3. If the chain ends at a node with several children, an error is printed,
// broomPrefix is kept, and the old value is still returned.
int CPackImpl::setBroomPrefixAuto() {
    const int old = broomPrefix;
    int n = 0, count = 1;
    while (getNbChildren(n) == 1) {
        n = getChild(n, 0);
        ++count;
    }
    if (getNbChildren(n) == 0) {
        broomPrefix = count;
    } else {
        std::cerr << "CPackImpl::setBroomPrefix(): node has to many children: " << getNbChildren(n) << std::endl;
    }
    return old;
}

// Counts the elements first so that one heap check covers all 2*n cells. Each copied pair links to
// the next at pair+2, and the last links to acc's old value. For example, [a,b] onto [c] gives acc
// [a,b,c]. Elements are shared, not copied. An improper tail is dropped, and an empty list leaves
// acc untouched.
bool qbundle_prepend_list(long list, long acc) {
    long n = 0;
    for (term_cell c = gapic_value(list); is_list(c); c = deref(list_pair(c)[1])) ++n;
    if (n == 0) return true;
    if (!gapic_heap_room(2 * n)) return false;
    machine *m = gapic_global_machine;
    term_cell *first = m->H;
    term_cell c = gapic_value(list);
    for (long i = 0; i < n; ++i, c = deref(list_pair(c)[1])) {
        term_cell *pair = m->H;
        pair[0] = list_pair(c)[0];
        pair[1] = i + 1 < n ? make_list(pair + 2) : gapic_ref(acc);
        m->H += 2;
    }
    gapic_ref(acc) = make_list(first);
    return true;
}

// path runs from node up to the root. The loop takes path[0] (depth d) first and the root (depth
// 0) last, prepending each node's literals, so the result reads root first. With split, nodes with
// depth < b go to prefix. For example, for root,1,2 and b=2, the root and node 1 go to prefix and
// node 2 goes to suffix.
bool CPackImpl::buildQuery(long store, int node, bool execRootList, bool split, int b, long out) {
    std::vector<int> path;
    for (int n = node; n >= 0; n = parentOf(n)) path.push_back(n);  // end node first
    const long suffix = gapic_push_ref(nil_atom);
    const long prefix = gapic_push_ref(nil_atom);
    const long literals = gapic_push_ref();
    const int d = static_cast<int>(path.size()) - 1;
    for (int depth = d; depth >= 0; --depth) {
        const int n = path[static_cast<size_t>(d - depth)];
        if (n == 0 && execRootList)
            getExecutableRoot(store, literals);
        else
            getMainTerm(store, n, literals);
        const long into = split && depth < b ? prefix : suffix;
        if (!qbundle_prepend_list(literals, into)) return false;
    }
    if (!split) {
        gapic_ref(out) = gapic_ref(suffix);
        return true;
    }
    // Room for the prefix-suffix pair cell.
    if (!gapic_heap_room(2)) return false;
    gapic_ref(out) = gapic_build_pair(gapic_ref(prefix), gapic_ref(suffix));
    return true;
}

// The whole path as one list, using the root's stored literals.
bool CPackImpl::plainQuery(long store, int node, long out) { return buildQuery(store, node, false, false, 0, out); }

// Splits at broomPrefix only when smartMode is nonzero, and replaces the root's literals with the
// executable root.
bool CPackImpl::execQuery(long store, int node, long out) {
    return buildQuery(store, node, true, smartMode != 0, broomPrefix, out);
}

// Always splits. With prefixMode 1, the boundary follows the stamped parent: a parent at depth 1
// gives b=2, putting the parent's path in prefix. An invalid parent gives b=0, so everything goes
// to suffix.
bool CPackImpl::smartQuery(long store, int node, long out) {
    int b = broomPrefix;
    if (prefixMode == 1) {
        const int parent = querySubset().getIntAttribute(static_cast<unsigned>(node), ParentIDAttr);
        b = validNode(parent) ? getDepth(parent) + 1 : 0;
    }
    return buildQuery(store, node, false, true, b, out);
}
