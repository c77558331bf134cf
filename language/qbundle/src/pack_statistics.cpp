// Pack statistics: weights and coverage lists accumulated in the pack's tree.
#include "qbundle/pack_statistics.h"

#include <cstring>
#include <iostream>

#include "nodemetrics/heap_objects.h"

// The result is null when the handle names no tree, or a tree that is not a CPackImpl.
CPackImpl *qbundle_pack_of(long handle) {
    Collectable *c = gapic_heap_get_kind_from_term(handle, HierstoreImplType.name);
    return c == nullptr ? nullptr : dynamic_cast<CPackImpl *>(static_cast<HierstoreImpl *>(c->data));
}

namespace {

// Argument n of the initialisation term, refused with `who`'s message when it cannot be read.
long init_arg(long init, int n, const char *who) {
    long a = -1;
    // The creation error carries who as its message.
    if (!gapic_get_arg(init, n, &a)) throw GapicObjectCreationError(who);
    return a;
}

// A non-negative integer attribute index.
int attribute_arg(long init, int n, const char *who) {
    // The attribute number in the message is n-1. For example, argument 2 is reported as attribute
    // 1.
    int v = -1;
    if (!gapic_get_int(init_arg(init, n, who), &v) || v < 0) {
        std::string text = std::string(who) + ": attribute " + std::to_string(n - 1) + " must be a non-negative integer";
        throw GapicObjectCreationError(text.c_str());
    }
    return v;
}

CPackImpl *pack_arg(long init, const char *who) {
    // The lookup message is chosen by the caller's class name.
    const char *incorrect = std::strcmp(who, "CPackWeightStat") == 0
                                ? "CPackWeightStat::CPackWeightStat: incorrect cpack id"
                                : "CPackCovlistStat::CPackCovlistStat: incorrect cpack id";
    long a = -1;
    if (!gapic_get_arg(init, 1, &a)) throw GapicObjectCreationError(incorrect);
    CPackImpl *p = qbundle_pack_of(a);
    if (p == nullptr) {
        gapic_report_term_lookup_failed();
        throw GapicObjectCreationError(incorrect);
    }
    return p;
}

}  // namespace

CPackWeightStat::CPackWeightStat(long init) {
    pack = qbundle::Held<CPackImpl>(pack_arg(init, "CPackWeightStat"));
    attr = attribute_arg(init, 2, "CPackWeightStat::CPackWeightStat");
}

// create_empty copies share the pack and the attribute. The id is -1 because the copy is not on
// the heap.
CPackWeightStat::CPackWeightStat(const CPackWeightStat &other) : SingleES(other), attr(other.attr), pack(other.pack) {
    id = -1;
}

// Maps a query index to its end node through queries. It gives -1 with a message when the pack has
// no such query.
int CPackWeightStat::endNode(int q, const char *who) const {
    if (!pack->validQuery(q)) {
        std::cerr << who << ": no query " << q << " in the pack" << std::endl;
        return -1;
    }
    return pack->queries[static_cast<size_t>(q)];
}

// group is a query index. The weight is added to the double attribute attr of the query's end node
// in the statistic's subset.
bool CPackWeightStat::update(int group, double weight) {
    const int n = endNode(group, "CPackWeightStat::update");
    return n >= 0 && subset()->addDoubleAttributeExpand(n, static_cast<unsigned>(attr), weight);
}

ExdistrStatistic *CPackWeightStat::create_empty() { return new CPackWeightStat(*this); }

std::ostream &CPackWeightStat::print_on(std::ostream &os) const {
    return os << "cpack_weight_stat(pack " << pack->id << ", attribute " << attr << ")";
}

bool CPackWeightStat::has_kind(const char *kind) const {
    return std::strcmp(kind, "cpack_weight_stat") == 0 || SingleES::has_kind(kind);
}

CPackCovlistStat::CPackCovlistStat(long init) {
    pack = qbundle::Held<CPackImpl>(pack_arg(init, "CPackCovlistStat"));
    TargetValue *t = HeapReadFromTerm<TargetValueCollectable>(init_arg(init, 2, "CPackCovlistStat::CPackCovlistStat: incorrect target id"));
    if (t == nullptr) {
        gapic_report_term_lookup_failed();
        throw GapicObjectCreationError("CPackCovlistStat::CPackCovlistStat: incorrect target id");
    }
    target = qbundle::Held<TargetValue>(t);
    attr = attribute_arg(init, 3, "CPackCovlistStat::CPackCovlistStat");
    covAttr = attribute_arg(init, 4, "CPackCovlistStat::CPackCovlistStat");
}

// Checking both columns first means a refused coverage column does not leave a weight added
// without its coverage entry.
bool CPackCovlistStat::update(int group, double weight) {
    const int n = endNode(group, "CPackCovlistStat::update");
    if (n < 0) return false;
    // Both columns are made ready before either is changed.
    HierstoreNodeSubset *s = subset();
    if (!s->canWrite(static_cast<unsigned>(attr), HierstoreAttrKind::Double, "CPackCovlistStat::update") ||
        !s->canWrite(static_cast<unsigned>(covAttr), HierstoreAttrKind::IntVector, "CPackCovlistStat::update"))
        return false;
    // The example that is current in the target is appended to the end node's coverage vector.
    return s->addDoubleAttributeExpand(n, static_cast<unsigned>(attr), weight) &&
           s->addIntVectorAttributeExpand(n, static_cast<unsigned>(covAttr), target->current_example);
}

ExdistrStatistic *CPackCovlistStat::create_empty() { return new CPackCovlistStat(*this); }

std::ostream &CPackCovlistStat::print_on(std::ostream &os) const {
    return os << "cpack_covlist_stat(pack " << pack->id << ", attribute " << attr << ", coverage attribute " << covAttr
              << ")";
}

// A coverage statistic also answers to the weight-statistic kind and to its bases.
bool CPackCovlistStat::has_kind(const char *kind) const {
    return std::strcmp(kind, "cpack_covlist_stat") == 0 || CPackWeightStat::has_kind(kind);
}
