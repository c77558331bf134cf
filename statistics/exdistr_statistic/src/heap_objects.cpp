// The library's object-heap types and what the heap's copy operation copies.
#include "nodemetrics/heap_objects.h"

#include <cstdint>
#include <iostream>

#include "nodemetrics/nominal_heuristics.h"
#include "nodemetrics/randomisation.h"
#include "nodemetrics/regression_heuristics.h"
#include "nodemetrics/std_nominal_es.h"

using StatW = ExdistrStatisticCollectable;
using TargetW = TargetValueCollectable;
using HeurW = ExsplitHeuristicCollectable;
using StopW = ExdistrStopCritCollectable;
using InfoW = ModelInfoCollectable;
using nodemetrics::VirtualDefaultCreateCollectable;
using nodemetrics::VirtualInitCreateCollectable;

// Wrapper descriptors: every object of a base class is found through its base's descriptor.
gapic_type ExdistrStatisticType("nodemetrics", nullptr, nullptr);
// Of the five base descriptors here, only the target's has a creator in the second slot, the
// default-creating one, so a plain TargetValue can be made with no initialisation term; the
// statistic, heuristic, stop-criterion and model-info bases have no creator.
gapic_type TargetValueType("target_value", VirtualDefaultCreateCollectable<TargetW, TargetValue>, nullptr);
gapic_type ExsplitHeuristicType("exdistr_heuristic", nullptr, nullptr);
gapic_type ExdistrStopCritType("exdistr_stopcrit", nullptr, nullptr);
gapic_type ModelInfoType("model_info", nullptr, nullptr);
// The compound builder and the packs info are created into wrappers of their own rather than into
// the model-info wrapper, so each has its own copy_heap_data overload below.
gapic_type MICompoundType("mi_compound", nullptr, VirtualInitCreateCollectable<MICompoundCollectable, MICompound>);
gapic_type PacksInfoType("packs_info", nullptr, VirtualInitCreateCollectable<PacksInfoCollectable, PacksInfo>);

// Concrete classes, created by name into the wrapper of their base class.
gapic_type WCountESType("weightcount_es", nullptr, VirtualInitCreateCollectable<StatW, WCountES>);
gapic_type GroupESType("group_es", nullptr, VirtualInitCreateCollectable<StatW, GroupES>);
gapic_type StdNominalESType("std_nominal_es", nullptr, VirtualInitCreateCollectable<StatW, StdNominalES>);
// No creator: StoredAttribute has pure virtual members, so only its nominal, real and group
// subclasses, each built into the target wrapper, can be created.
gapic_type StoredAttributeType("stored_attribute", nullptr, nullptr);
gapic_type StoredNominalAttributeType("stored_nominal_attribute", nullptr,
                                      VirtualInitCreateCollectable<TargetW, StoredNominalAttribute>);
gapic_type StoredRealAttributeType("stored_real_attribute", nullptr,
                                   VirtualInitCreateCollectable<TargetW, StoredRealAttribute>);
gapic_type GroupSAType("group_sa", nullptr, VirtualInitCreateCollectable<TargetW, GroupSA>);
gapic_type GainESHType("gain_esh", nullptr, VirtualInitCreateCollectable<HeurW, GainESH>);
gapic_type GainRatioESHType("gainratio_esh", nullptr, VirtualInitCreateCollectable<HeurW, GainRatioESH>);
gapic_type GiniESHType("gini_esh", nullptr, VirtualInitCreateCollectable<HeurW, GiniESH>);
gapic_type ChiESHType("chi_esh", nullptr, VirtualInitCreateCollectable<HeurW, ChiESH>);
gapic_type MdlESHType("mdl_esh", nullptr, VirtualInitCreateCollectable<HeurW, MdlESH>);
gapic_type SingleNominalESCType("single_nominal_esc", nullptr, VirtualInitCreateCollectable<StopW, SingleNominalESC>);
gapic_type MinimalCasesESCType("minimal_cases_esc", nullptr, VirtualInitCreateCollectable<StopW, MinimalCasesESC>);
gapic_type MIStdNominalType("mi_std_nominal", nullptr, VirtualInitCreateCollectable<InfoW, MIStdNominal>);

// Regression.
gapic_type RealErrorType("real_error", VirtualDefaultCreateCollectable<RealErrorCollectable, RealError>, nullptr);
gapic_type StdRealESType("std_real_es", nullptr, VirtualInitCreateCollectable<StatW, StdRealES>);
gapic_type SlrRealESType("slr_real_es", nullptr, VirtualInitCreateCollectable<StatW, SlrRealES>);
gapic_type MIStdRealType("mi_std_real", nullptr, VirtualInitCreateCollectable<InfoW, MIStdReal>);
gapic_type RegressionESHType("esh_regression", nullptr, VirtualInitCreateCollectable<HeurW, RegressionESH>);
gapic_type SLRRegressionESHType("esh_slr_regression", nullptr, VirtualInitCreateCollectable<HeurW, SLRRegressionESH>);
gapic_type SSReductionESHType("esh_ss_reduction", nullptr, VirtualInitCreateCollectable<HeurW, SSReductionESH>);
gapic_type SLRSSReductionESHType("esh_slr_ss_reduction", nullptr, VirtualInitCreateCollectable<HeurW, SLRSSReductionESH>);
gapic_type FTestESHType("esh_ftest", nullptr, VirtualInitCreateCollectable<HeurW, FTestESH>);
// NSplit is built into a wrapper of its own and is copied by whole assignment below.
gapic_type NSplitType("nsplit", nullptr, VirtualInitCreateCollectable<NSplitCollectable, NSplit>);
gapic_type RandomisationESType("randomisation_es", nullptr, VirtualInitCreateCollectable<StatW, RandomisationES>);
gapic_type RandomisationESHType("randomisation_esh", nullptr, VirtualInitCreateCollectable<HeurW, RandomisationESH>);

namespace nodemetrics {

int heap_slot_id(const Collectable *slot) { return gapic_heap_id_of(slot); }

// Copying a statistic always fails: the reason goes to standard error and the answer is false,
// whatever the two statistics hold.
bool copy_heap_data(ExdistrStatistic &, const ExdistrStatistic &) {
    std::cerr << "copy_c_object/2 : a statistic is not copied (its id is its own handle's)" << std::endl;
    return false;
}

// Only the selection of the current example is copied, not the per-example targets: `to` selects
// the example `from` has selected, and the copy fails, leaving `to` as it was, when that example
// is out of `to`'s range (e.g. `from` at example 7 and `to` holding 5 examples).
bool copy_heap_data(TargetValue &to, const TargetValue &from) { return to.select_example(from.current_example); }

// Only the last score is carried over (value, the three impurities, the acceptability and
// nb_queries), and the copy always succeeds.
bool copy_heap_data(ExsplitHeuristic &to, const ExsplitHeuristic &from) {
    to.copy_result_from(from);
    return true;
}

// Stop criteria and model information builders copy nothing here, and the copy always succeeds.
bool copy_heap_data(ExdistrStopCrit &, const ExdistrStopCrit &) { return true; }
bool copy_heap_data(ModelInfo &, const ModelInfo &) { return true; }

bool copy_heap_data(MICompound &to, const MICompound &from) {
    to = from;  // a builder array of its own, holding the same builders
    return true;
}

// NSplit, RealError and PacksInfo are copied member for member by their assignment operators, and
// the copy always succeeds.
bool copy_heap_data(NSplit &to, const NSplit &from) {
    to = from;
    return true;
}

bool copy_heap_data(RealError &to, const RealError &from) {
    to = from;
    return true;
}

bool copy_heap_data(PacksInfo &to, const PacksInfo &from) {
    to = from;
    return true;
}

}  // namespace nodemetrics
