// Distance objects of the flowmatch plug-in, kept in the bridge's heap:
//
//   "flowmatch"                  PrologFlowmatch          abstract root
//   "exact_flowmatch"            ExactPrologFlowmatch     abstract; approximation = exact(D)
//   "int_flowmatch"              IntPrologFlowmatch       |A - B| of two numbers
//   "float_flowmatch"            FloatPrologFlowmatch     |A - B| of two numbers
//   "exact_predicate_flowmatch"  ExactPredicateFlowmatch  a user predicate Name(T1, T2, D)
//
// The two number distances read integers and floats alike. The user predicate is named by an
// initial term Name(_, _, _) and run inside the foreign call, on the engine's machine.
#pragma once

#include <ostream>

#include "gapic/collectable.h"
#include "gapic/term_access.h"

class PrologFlowmatch {
public:
    virtual ~PrologFlowmatch() = default;
    // The distance of the terms in references t1 and t2 into *d; false, after a message, when
    // there is none.
    virtual bool computeDistance(long t1, long t2, double *d) = 0;
    // Unifies the term in reference result with the bounded approximation of the distance.
    virtual bool approxDistance(long t1, long t2, long bound, long result) = 0;
    virtual void Print(std::ostream &os) const { os << "[flowmatch]"; }
};

class ExactPrologFlowmatch : public PrologFlowmatch {
public:
    // exact(D) with D the exact distance, whatever the bound.
    bool approxDistance(long t1, long t2, long bound, long result) override;
};

class IntPrologFlowmatch : public ExactPrologFlowmatch {
public:
    bool computeDistance(long t1, long t2, double *d) override;
    void Print(std::ostream &os) const override { os << "[int_dist]"; }
};

class FloatPrologFlowmatch : public ExactPrologFlowmatch {
public:
    bool computeDistance(long t1, long t2, double *d) override;
    void Print(std::ostream &os) const override { os << "[float_dist]"; }
};

class ExactPredicateFlowmatch : public ExactPrologFlowmatch {
public:
    // The functor of the skeleton Name(_, _, _), kept without the term itself.
    GAPIC_functor skeleton;

    // From the initial term: a structure of arity 3, else GapicObjectCreationError.
    explicit ExactPredicateFlowmatch(long term);
    bool computeDistance(long t1, long t2, double *d) override;
    void Print(std::ostream &os) const override { os << "[exact_predicate_dist]"; }
};

extern gapic_type GapicPrologFlowmatchType;
extern gapic_type GapicExactPrologFlowmatchType;
extern gapic_type GapicIntPrologFlowmatchType;
extern gapic_type GapicFloatPrologFlowmatchType;
extern gapic_type GapicExactPredicateFlowmatchType;

using GapicPrologFlowmatch = GapicCollectable<PrologFlowmatch, &GapicPrologFlowmatchType>;
using GapicExactPrologFlowmatch =
    GapicSubCollectable<ExactPrologFlowmatch, &GapicExactPrologFlowmatchType, GapicPrologFlowmatch>;
using GapicIntPrologFlowmatch =
    GapicSubCollectable<IntPrologFlowmatch, &GapicIntPrologFlowmatchType, GapicExactPrologFlowmatch>;
using GapicFloatPrologFlowmatch =
    GapicSubCollectable<FloatPrologFlowmatch, &GapicFloatPrologFlowmatchType, GapicExactPrologFlowmatch>;
using GapicExactPredicateFlowmatch =
    GapicSubCollectable<ExactPredicateFlowmatch, &GapicExactPredicateFlowmatchType,
                        GapicExactPrologFlowmatch>;

// The functor exact/1 of approximations (kept by the module's start-up).
term_cell flowmatch_exact_functor();
