// The predicate layer: the bridge's table driver over the library's list (name, arity, argument
// forms; nodemetrics/predicate_list.h). The driver reads the arguments by their forms, looks up
// and checks the objects, and runs the predicate's body on what it read; a body runs only when
// every argument was read, and returns whether the predicate succeeds.
#pragma once

#include "gapic/predicate_table.h"
#include "nodemetrics/heap_objects.h"
#include "nodemetrics/heuristic.h"
#include "nodemetrics/model_info.h"
#include "nodemetrics/nsplit.h"
#include "nodemetrics/packs_info.h"
#include "nodemetrics/real_statistics.h"
#include "nodemetrics/statistic.h"
#include "nodemetrics/target_value.h"
#include "nodemetrics/predicate_list.h"

namespace nodemetrics {

using gapic::Call;
using gapic::Float;
using gapic::Int;
using gapic::of;
using gapic::Out;
using gapic::quiet;
using gapic::Term;

// The number a key stands for (an example number: the number in an atom's name less 1, an
// integer itself); false after a message naming `who` when the term is neither an integer nor
// an atom with a number after its first character, or the number overflows.
bool read_key(const char *who, long t, int *out);

// An example key: an integer, or an atom whose name after its first character is a number.
constexpr gapic::ArgForm Key = gapic::read_by(read_key);
// The heuristic total: the weights of a node are scaled by it, so it must be positive.
constexpr gapic::ArgForm Total = gapic::in_range("heuristic total", 1, INT32_MAX);
// Handles, by the base class of the object.
constexpr gapic::ArgForm Stat = gapic::handle<ExdistrStatistic>(&ExdistrStatisticType);
constexpr gapic::ArgForm Target = gapic::handle<TargetValue>(&TargetValueType);
constexpr gapic::ArgForm Heur = gapic::handle<ExsplitHeuristic>(&ExsplitHeuristicType);
constexpr gapic::ArgForm StopCrit = gapic::handle<ExdistrStopCrit>(&ExdistrStopCritType);
constexpr gapic::ArgForm Compound = gapic::handle<MICompound>(&MICompoundType);
constexpr gapic::ArgForm Packs = gapic::handle<PacksInfo>(&PacksInfoType);
constexpr gapic::ArgForm RealErr = gapic::handle<RealError>(&RealErrorType);
constexpr gapic::ArgForm Split = gapic::handle<NSplit>(&NSplitType);

GAPIC_DECLARE_BODIES(NODEMETRICS_PREDICATES)

}  // namespace nodemetrics
