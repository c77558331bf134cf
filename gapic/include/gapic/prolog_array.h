// Term arrays: numbered collections of engine terms kept inside one engine term, a tree of
// nodes f(...) on the engine heap. The native object keeps only counters and a free list; every
// operation receives the tree's root through a term reference.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "gapic/term_access.h"

// The functor f/255 of term-array nodes, created by the bridge's start-up.
extern int *gapic_functor_parray_node;
// The atom empty_vector_element that marks an empty position of a term vector.
extern int *gapic_atom_empty_vector_element;

class CPrologArray {
public:
    // What add() returns when nothing could be stored.
    static constexpr unsigned AddFailed = 0xFFFFFFFFu;

    unsigned size = 0;  // indices handed out so far (the next fresh index)
    int branch = 255;   // arity of every node
    int depth = 4;      // node levels
    std::vector<unsigned> freeList;  // removed indices, reused last removed first

    // Resets the counters and the free list; returns a new reference holding a fresh root.
    long create();
    // Stores value under a reused or fresh index and returns it (AddFailed after a message).
    unsigned add(long value, long scratch, long array);
    // As add, but a fresh index and the nodes made for it are written by destructive stores, so
    // that the entry survives backtracking as a reused one does.
    unsigned keep(long value, long scratch, long array);
    // Puts the entry's cell into out (a fresh variable after a message when it cannot be reached).
    void get(unsigned index, long array, long out);
    // Overwrites the entry destructively; the stored term survives backtracking.
    void set(unsigned index, long array, long scratch, long value);
    void remove(unsigned index);
    void removePut(unsigned index, long array, long *refs);
    void removePut(unsigned index, long array, long scratch, long value);
    void printSizeInfo(std::ostream &os) const;

    uint64_t capacity() const;

private:
    unsigned store(long value, long scratch, long array, bool kept);
    term_cell nodeHeader() const;
    // Digit k of index (most significant first) in base branch.
    unsigned digit(unsigned index, int k) const;
    // Descends from the root to the last-level node of index, into scratch; false after a
    // message when a level is missing or too short.
    bool descendToLeaf(unsigned index, long array, long scratch) const;
    bool validIndex(unsigned index, const char *who) const;
};

// A resizable vector of terms inside one engine term, with an explicit empty marker.
class CPrologVector {
public:
    unsigned branch;
    unsigned depth;
    int *node_functor;  // symbol slot of f/branch (the atom f when branch is 0)
    unsigned size;

    CPrologVector(long term, unsigned branch, unsigned depth);
    ~CPrologVector();
    CPrologVector(const CPrologVector &) = delete;
    CPrologVector &operator=(const CPrologVector &) = delete;

    // The last-level node holding position index, in a new reference; *low receives the
    // position's argument number minus one within it. -1 when the node cannot be reached.
    long navigate(long term, unsigned index, unsigned *low);
    // The position's term in a new reference ([] when it cannot be reached).
    long get(long term, unsigned index);
    bool isEmpty(long term, unsigned index);
    // The position's reference; *filled is 0 when the position holds the empty marker.
    long getIfFilled(long term, unsigned index, int *filled);
    bool unifyAt(long term, unsigned index, long value);
    bool setAt(long term, unsigned index, long value);
    bool empty(long term, unsigned index);
    // Grows so that positions below n are reachable, or, for n below the size, replaces what
    // lies beyond position n-1 by the empty marker.
    bool resize(long term, unsigned n);

    uint64_t capacity() const;

private:
    term_cell nodeHeader() const;
    bool buildNode(term_cell *out);
    // Digit `level` (from the root) of a last-level node's number.
    unsigned nodeDigit(unsigned node_number, unsigned level) const;
    bool growTo(long term, unsigned n);
    bool shrinkTo(long term, unsigned n);
};
