// Merged packs: queries of goal/3 literals merged along their longest stored prefix.
#include "qbundle/merged_pack.h"

#include <cstring>
#include <iostream>

#include "logicore/unify.h"
#include "qbundle/term_utils.h"

namespace {

constexpr const char *Who = "cadpack_impl_merge/4";

// The key of a literal (its third argument), read without a check: stored literals and the
// checked query are goal/3 terms.
term_cell key_of(term_cell literal) { return deref(cell_ptr(deref(literal))[3]); }

bool same_key(term_cell a, term_cell b) { return compare_terms(key_of(a), key_of(b)) == 0; }

uint32_t key_value(term_cell t) {
    if (is_atom(t)) return qbundle_string_hash(atom_cell_name(t));
    if (is_int(t)) return static_cast<uint32_t>(int_value(t));
    if (is_float_term(t)) {
        uint64_t bits = 0;
        const double d = float_at(cell_ptr(t));
        std::memcpy(&bits, &d, sizeof bits);
        return static_cast<uint32_t>(bits);
    }
    if (is_structure(t)) {
        // By content: the functor's name and arity (the collector moves stored terms).
        const term_cell h = *cell_ptr(t);
        return qbundle_string_hash(functab[header_functor(h)].name) + 256u * structure_arity(h);
    }
    if (is_list(t)) return 0x2E2E;
    return 0;
}

// Whether t is goal(_, _, _); a message for anything else.
bool is_goal_literal(term_cell t) {
    if (!is_atom(t) && !is_structure(t)) {
        std::cerr << "Term is not an atom nor a structure" << std::endl;
        return false;
    }
    if (is_atom(t) || structure_arity(*cell_ptr(t)) < 3) {
        std::cerr << "Not that many arguments in functor" << std::endl;
        return false;
    }
    const term_cell h = *cell_ptr(t);
    if (std::strcmp(functab[header_functor(h)].name, "goal") != 0 || structure_arity(h) != 3) {
        std::cerr << Who << ": a query literal must be goal/3" << std::endl;
        return false;
    }
    return true;
}

term_cell first_of(term_cell list) { return is_list(list) ? list_pair(list)[0] : 0; }

}  // namespace

uint32_t qbundle_key_hash(term_cell key) {
    key = deref(key);
    uint32_t h = key_value(key);
    if (is_structure(key)) {
        const term_cell *s = cell_ptr(key);
        for (uint32_t i = structure_arity(s[0]); i >= 1; --i) h += i * key_value(deref(s[i]));
    }
    return h & 0x0FFFFFFFu;
}

CADPackImpl::CADPackImpl(long init) : CountedHierstore(init) {
    ensureRecords(1);
    addChild(0);
}

int CADPackImpl::merge(long store, long query) {
    // The whole query is checked before the tree is touched.
    term_cell q = gapic_value(query);
    if (!is_list(q)) {
        std::cerr << Who << ": the query must be a non-empty list of goal/3 literals" << std::endl;
        return -1;
    }
    if (deref(skip_list_pairs(q).tail) != nil_atom) {
        std::cerr << Who << ": the query must be a proper list" << std::endl;
        return -1;
    }
    for (term_cell c = q; is_list(c); c = deref(list_pair(c)[1]))
        if (!is_goal_literal(deref(list_pair(c)[0]))) return -1;
    ensureRecords(nodeCount());
    const int start = startNode();
    const long lits = gapic_push_ref();
    getMainTerm(store, start, lits);
    const term_cell startList = gapic_value(lits);
    const bool emptyPack = !is_list(startList) && getNbChildren(start) == 0;
    if (!emptyPack) {
        const term_cell first = deref(first_of(startList));
        if (first == 0 || !is_goal_literal(first) || !same_key(first, deref(list_pair(q)[0]))) {
            std::cerr << Who << ": the query's first literal does not match the pack's" << std::endl;
            return -1;
        }
    }
    const long rest = gapic_push_ref();  // the incoming list from l on

    if (emptyPack) {
        gapic_ref(rest) = q;
        mergeRecords[0].childKeys[qbundle_key_hash(key_of(list_pair(q)[0]))].push_back(nodes[static_cast<size_t>(start)].indexInParent);
        if (!setMainTerm(static_cast<unsigned>(start), rest, store)) return -1;
        return start;
    }

    int cur = start;
    term_cell prevPair = 0;           // the cell before w
    term_cell w = startList;          // list from the current stored literal on
    term_cell l = q;                  // list from the current incoming literal on
    while (true) {
        if (l == nil_atom || !is_list(l)) {
            if (!is_list(w)) return cur;  // the query repeats the path to cur
            break;                        // it ends inside cur: split at w
        }
        if (!is_list(w)) {
            // At the end of cur's literals: follow a child whose first key matches.
            const term_cell lit = deref(list_pair(l)[0]);
            int next = -1;
            auto &keys = mergeRecords[static_cast<size_t>(cur)].childKeys;
            if (const auto it = keys.find(qbundle_key_hash(key_of(lit))); it != keys.end()) {
                for (int p : it->second) {
                    if (p < 0 || p >= getNbChildren(cur)) continue;
                    const int c = getChild(cur, p);
                    getMainTerm(store, c, lits);
                    const term_cell cl = gapic_value(lits);
                    if (is_list(cl) && same_key(deref(list_pair(cl)[0]), lit)) {
                        next = c;
                        break;
                    }
                }
            }
            if (next < 0) {
                // A new leaf for the rest of the query.
                const int leaf = addChild(cur);
                ensureRecords(leaf);
                mergeRecords[static_cast<size_t>(cur)].childKeys[qbundle_key_hash(key_of(lit))].push_back(
                    nodes[static_cast<size_t>(leaf)].indexInParent);
                gapic_ref(rest) = l;
                if (!setMainTerm(static_cast<unsigned>(leaf), rest, store)) return -1;
                return leaf;
            }
            cur = next;
            w = gapic_value(lits);
            prevPair = 0;
            continue;
        }
        if (!same_key(deref(list_pair(w)[0]), deref(list_pair(l)[0]))) break;
        prevPair = w;
        w = deref(list_pair(w)[1]);
        l = deref(list_pair(l)[1]);
    }

    // Split cur at w: the literals before w stay in a new node m in cur's place.
    const term_cell wKey = key_of(list_pair(w)[0]);
    const uint32_t wHash = qbundle_key_hash(wKey);
    const long fromW = gapic_push_ref(w);
    gapic_ref(rest) = l;
    list_pair(prevPair)[1] = nil_atom;  // destructive cut, kept on backtracking
    const int m = insertNode(static_cast<unsigned>(cur));
    ensureRecords(m);
    nodes[static_cast<size_t>(m)].termPlusOne = nodes[static_cast<size_t>(cur)].termPlusOne;
    nodes[static_cast<size_t>(cur)].termPlusOne = 0;
    if (!setMainTerm(static_cast<unsigned>(cur), fromW, store)) return -1;
    mergeRecords[static_cast<size_t>(m)].childKeys[wHash].push_back(0);
    if (!is_list(gapic_value(rest))) return m;  // the query ends here
    const term_cell lit = deref(list_pair(gapic_value(rest))[0]);
    const uint32_t lHash = qbundle_key_hash(key_of(lit));
    const int leaf = addChild(m);
    ensureRecords(leaf);
    mergeRecords[static_cast<size_t>(m)].childKeys[lHash].push_back(nodes[static_cast<size_t>(leaf)].indexInParent);
    if (!setMainTerm(static_cast<unsigned>(leaf), rest, store)) return -1;
    return leaf;
}
