// The node-tree library: a tree of nodes, each with an optional literal list kept in a term
// array on the engine heap, selection marks, and node subsets whose per-member attributes live in
// a table (a row per member, a column per attribute).
//
// Node ids are indexes into `nodes` (0 is the root) and never change; the node array may move
// when nodes are added. Operations that can be given a bad id or index by a caller check it
// (validNode, validChild ...) so that the predicate layer can refuse before it changes anything.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "bin_table.h"
#include "gapic/collectable.h"
#include "gapic/prolog_array.h"

struct HierstoreNode {
    int indexInParent = 0;  // position among the parent's children
    int parentPlusOne = 0;  // parent id + 1; 0 for the root
    unsigned char mark = 0;  // 0 unselected, 2 end of a selected path, else selected
    int termPlusOne = 0;    // index of the literal list in `terms` + 1; 0 none
    std::vector<int> children;
};

// Kinds of attribute columns.
enum class HierstoreAttrKind { None, Int, Double, IntVector };

// A subset of the nodes with its attribute table. Subset 0 makes a column on first use, typed
// by the operation; a declared subset keeps the columns it declared.
class HierstoreNodeSubset {
public:
    std::string name;
    bool autoColumns = false;            // columns made on first use (subset 0)
    std::unique_ptr<BINTable> table;     // row per member, column per attribute
    std::vector<int> rowPlusOne;         // per node id: its row + 1, 0 when not a member
    std::vector<int> members;            // node id of each row

    HierstoreNodeSubset(std::string name, bool autoColumns);
    HierstoreNodeSubset(const HierstoreNodeSubset &other);
    HierstoreNodeSubset &operator=(const HierstoreNodeSubset &) = delete;

    // Declares column `index` of the kind; a table with rows is rebuilt. False after a message
    // for an unknown type word.
    bool defineAttribute(const char *attrName, const char *type, unsigned index);
    HierstoreAttrKind attributeKind(unsigned index) const;

    int memberCount() const { return static_cast<int>(members.size()); }
    bool isMember(int node) const { return getAttributeRowExpand(node) != 0; }
    // 1-based row of node, 0 when it is not a member.
    int getAttributeRowExpand(int node) const;
    // Makes node a member (no change when it is one); its cells start at zero.
    void addMember(int node);

    // Cell access for members and columns of the right kind (checked by the callers through
    // canRead / canWrite). canWrite of subset 0 makes a missing column of the kind.
    bool canRead(int node, unsigned attr, HierstoreAttrKind kind, const char *who) const;
    bool canWrite(unsigned attr, HierstoreAttrKind kind, const char *who);

    int getIntAttribute(unsigned node, unsigned attr) const;
    void setIntAttribute(unsigned node, unsigned attr, int v);
    double getDoubleAttribute(unsigned node, unsigned attr) const;
    const std::vector<int> &getIntVectorAttribute(unsigned node, unsigned attr) const;
    // Adds v to the double cell; appends v to the vector cell; the node joins when needed.
    // False after a message when the column is of another kind.
    bool addDoubleAttributeExpand(int node, unsigned attr, double v);
    bool addIntVectorAttributeExpand(int node, unsigned attr, int v);
    // Empties the subset (every row released).
    void removeAllElements(CPrologArray *terms);

    void Print(std::ostream &os) const;

private:
    void rebuildWithColumn(AttributeType *type, unsigned index);
    void growRows();
};

// Descriptor of the wrapper under which tree objects are filed ("hierstore_impl").
extern gapic_type HierstoreImplType;

class HierstoreImpl : public GapicIDObject {
public:
    CPrologArray terms;                   // node literal lists
    std::vector<HierstoreNode> nodes;     // by id; 0 is the root
    std::vector<std::unique_ptr<HierstoreNodeSubset>> subsets;  // by subset id, null where none

    // From the initialisation term store(S): S (unbound) is bound to the root of a fresh term
    // array, which the logic program then passes back as the tree's store.
    explicit HierstoreImpl(long init);
    HierstoreImpl();
    HierstoreImpl(const HierstoreImpl &other);
    // Copies the tree and the subsets (the term array's counters too: the copy reads its
    // literals from the source's store); the handle id stays.
    HierstoreImpl &operator=(const HierstoreImpl &other);
    ~HierstoreImpl() override;

    bool validNode(long n) const { return n >= 0 && n < static_cast<long>(nodes.size()); }
    int nodeCount() const { return static_cast<int>(nodes.size()); }

    // Subset `id` named `name` (an existing one is renamed, its members kept).
    void defineSubset(const char *name, unsigned id);
    // False after a message for a missing subset or an unknown type word.
    bool defineAttribute(const char *name, const char *type, unsigned subset, unsigned index);
    HierstoreNodeSubset *subset(long s) const {
        return s >= 0 && s < static_cast<long>(subsets.size()) ? subsets[static_cast<size_t>(s)].get() : nullptr;
    }

    int addChild(int n);
    int insertNode(unsigned n);
    // Stores term in the array rooted in `store`, under the index termPlusOne - 1 or, for 0, a
    // new one; returns the index (AddFailed when the heap has no room). What is stored is a copy
    // of the term's compound parts with its bound variables resolved, written by destructive
    // stores: it survives backtracking, and shares only the term's unbound variables.
    unsigned keepTerm(long term, long store, int termPlusOne);
    // Stores term as node n's literal list (see keepTerm); false when it could not be stored.
    bool setMainTerm(unsigned n, long term, long store);
    // n's literal list into out ([] when it has none).
    void getMainTerm(long store, int n, long out);

    int getNbChildren(int n) const { return static_cast<int>(nodes[static_cast<size_t>(n)].children.size()); }
    int getChild(int n, int i) const { return nodes[static_cast<size_t>(n)].children[static_cast<size_t>(i)]; }
    int parentOf(int n) const { return nodes[static_cast<size_t>(n)].parentPlusOne - 1; }
    int getDepth(int n) const { return getDepthImpl(static_cast<unsigned>(n)); }
    int getDepthImpl(unsigned n) const;

    void unSelectAll();
    void selectPath(int n);
    void selectRoot();
    int getNbSelectedNodes() const;

    void addToSubset(int n, int s);

    void Print(std::ostream &os) const;
};
