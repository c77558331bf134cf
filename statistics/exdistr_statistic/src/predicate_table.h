// The predicate layer: one table row per foreign predicate (name, arity, argument forms), and the
// driver that reads the arguments by their forms, looks up and checks the objects, and runs the
// predicate's body on what it read. A body runs only when every argument was read; it returns
// whether the predicate succeeds.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "gapic/term_access.h"
#include "nodemetrics/heuristic.h"
#include "nodemetrics/model_info.h"
#include "nodemetrics/nsplit.h"
#include "nodemetrics/packs_info.h"
#include "nodemetrics/real_statistics.h"
#include "nodemetrics/statistic.h"
#include "nodemetrics/target_value.h"
#include "nodemetrics/predicate_list.h"

namespace nodemetrics {

enum class Form : uint8_t {
    Term,  // any term, read as it is
    Int,
    Float,
    Key,  // an example key: an integer, or an atom whose name after its first character is a number
    Stat, Target, Heur, StopCrit, Compound, Packs, RealErr, Split,  // handles, by the base class of the object
};

struct ArgForm {
    Form form = Form::Term;
    bool quiet = false;        // a failed look-up without the line "HeapGetFromTerm returns 0"
    const char *kind = nullptr;  // the class the object must be of (a type name), or any
};

constexpr ArgForm quiet(ArgForm a) {
    a.quiet = true;
    return a;
}
constexpr ArgForm of(ArgForm a, const char *kind) {
    a.kind = kind;
    return a;
}

constexpr ArgForm Term{Form::Term};
constexpr ArgForm Int{Form::Int};
constexpr ArgForm Float{Form::Float};
constexpr ArgForm Key{Form::Key};
constexpr ArgForm Stat{Form::Stat};
constexpr ArgForm Target{Form::Target};
constexpr ArgForm Heur{Form::Heur};
constexpr ArgForm StopCrit{Form::StopCrit};
constexpr ArgForm Compound{Form::Compound};
constexpr ArgForm Packs{Form::Packs};
constexpr ArgForm RealErr{Form::RealErr};
constexpr ArgForm Split{Form::Split};

class Call;
using Body = bool (*)(Call &);

constexpr int MaxArity = 8;

struct PredicateRow {
    const char *name;  // name/arity, as the messages give it
    Body body;
    int arity;
    std::array<ArgForm, MaxArity> args;
};

constexpr PredicateRow make_row(const char *name, Body body, int arity, std::initializer_list<ArgForm> forms) {
    if (static_cast<int>(forms.size()) != arity || arity > MaxArity) throw "a row's forms do not match its arity";
    PredicateRow row{name, body, arity, {}};
    int i = 0;
    for (ArgForm f : forms) row.args[static_cast<size_t>(i++)] = f;
    return row;
}

// The arguments of one call as the driver read them (argument numbers from 1).
class Call {
public:
    explicit Call(const PredicateRow &row) : row(row) {}

    const PredicateRow &row;

    long ref(int i) const { return refs_[i]; }
    int integer(int i) const { return ints_[i]; }
    double real(int i) const { return floats_[i]; }
    // The example number of a Key argument.
    int key(int i) const { return ints_[i]; }
    ExdistrStatistic *stat(int i) const { return static_cast<ExdistrStatistic *>(objects_[i]); }
    TargetValue *target(int i) const { return static_cast<TargetValue *>(objects_[i]); }
    ExsplitHeuristic *heuristic(int i) const { return static_cast<ExsplitHeuristic *>(objects_[i]); }
    ExdistrStopCrit *stop_crit(int i) const { return static_cast<ExdistrStopCrit *>(objects_[i]); }
    MICompound *compound(int i) const { return static_cast<MICompound *>(objects_[i]); }
    PacksInfo *packs(int i) const { return static_cast<PacksInfo *>(objects_[i]); }
    RealError *real_error(int i) const { return static_cast<RealError *>(objects_[i]); }
    NSplit *nsplit(int i) const { return static_cast<NSplit *>(objects_[i]); }
    // The object of argument i as its concrete class, which the row's form has checked.
    template <class T>
    T *as(int i) const {
        return static_cast<T *>(objects_[i]);
    }

    // Writes "<name/arity>: <why>" to the error stream; false.
    bool refuse(const std::string &why) const;

    // Reads every argument; false after the message of the first that does not fit its form.
    bool read_arguments();

private:
    bool read_handle(int i, const ArgForm &form);
    std::array<long, MaxArity + 1> refs_{};
    std::array<int, MaxArity + 1> ints_{};
    std::array<double, MaxArity + 1> floats_{};
    std::array<void *, MaxArity + 1> objects_{};
};

// Runs a row as the foreign predicate of the call on machine m.
int run_predicate(machine *m, const PredicateRow &row);

// The number a key stands for (an example number: the number in an atom's name less 1, an
// integer itself); false after a message naming `who` when the term is neither an integer nor
// an atom with a number after its first character, or the number overflows.
bool read_key(const char *who, long t, int *out);

// Every row of the table, for listings and checks.
const PredicateRow *const *predicate_rows(int *count);

namespace body {
#define NODEMETRICS_DECLARE_BODY(name, arity, ...) bool name(Call &call);
NODEMETRICS_PREDICATES(NODEMETRICS_DECLARE_BODY)
#undef NODEMETRICS_DECLARE_BODY
}  // namespace body

}  // namespace nodemetrics
