// Target values of the examples of a learning task: the class (nominal) or number (real) of
// each example, and a current example whose target the statistics read when they count.
// Examples are numbered from 0; an example or class out of range is refused with a message.
#pragma once

#include <iosfwd>
#include <memory>
#include <vector>

#include "gapic/collectable.h"
#include "gapic/term_access.h"
#include "nodemetrics/counted.h"

// Descriptor of the target wrapper "target_value" (also the plain TargetValue's type).
extern gapic_type TargetValueType;

// The class values of a nominal target: integer or atom views, the position being the class
// index. Shared by an attribute and its clones.
struct TargetValueTable {
    std::vector<std::unique_ptr<CTerm>> values;
    int nb_values() const { return static_cast<int>(values.size()); }
};

class TargetValue : public nodemetrics::CountedObject {
public:
    int current_example = 0;

    TargetValue() = default;
    TargetValue(const TargetValue &) = default;

    virtual int class_index();
    // Number of class values; -1 for a target that is not nominal.
    virtual int nb_values();
    virtual double value();
    // Makes `example` the current one; false (nothing changed) for an example out of range.
    virtual bool select_example(int example);
    virtual TargetValueTable *value_table();
    virtual TargetValue *clone();
    // Copies the targets of `other`; false when it is of another class.
    virtual bool copy_from(TargetValue *other);
    virtual bool get_info(long result);
    virtual std::ostream &print(std::ostream &os) const;
    virtual bool set_value(int example, double v);

    // Whether the target is of the class named `kind` (a type name) or derives from it.
    virtual bool has_kind(const char *kind) const;

    void Print(std::ostream &os) const { print(os); }
    ~TargetValue() override;
};

class StoredAttribute : public TargetValue {
public:
    virtual int is_real() = 0;
    virtual bool same_target(int example1, int example2) = 0;
    // The current example's target as a term into the term reference.
    virtual bool get_target_ref(long result) = 0;
    // Its class index (nominal) or value (real).
    virtual bool get_index_target_ref(long result) = 0;
    // A new number of examples (attributes that keep no values ignore it); false when negative.
    virtual bool resize(int examples);
    bool has_kind(const char *kind) const override;
    // The number of examples (the members' least for a group).
    virtual int nb_examples() const = 0;
    bool has_example(int e) const { return e >= 0 && e < nb_examples(); }
};

class StoredNominalAttribute : public StoredAttribute {
public:
    static constexpr int MaxValues = 256;  // class indices are bytes
    std::shared_ptr<TargetValueTable> table;
    int current_class = 0;
    std::vector<unsigned char> class_of;

    // From f(Values, N): Values a list of integers and atoms, N the number of examples.
    explicit StoredNominalAttribute(long init_term);
    StoredNominalAttribute(const StoredNominalAttribute &) = default;

    int class_index() override { return current_class; }
    int nb_values() override { return table->nb_values(); }
    bool select_example(int example) override;
    TargetValueTable *value_table() override { return table.get(); }
    TargetValue *clone() override;
    bool copy_from(TargetValue *other) override;
    bool get_info(long result) override;
    std::ostream &print(std::ostream &os) const override;
    int is_real() override { return 0; }
    bool same_target(int example1, int example2) override;
    bool get_target_ref(long result) override;
    bool get_index_target_ref(long result) override;
    bool has_kind(const char *kind) const override;
    int nb_examples() const override { return static_cast<int>(class_of.size()); }

    int class_of_example(int e) const { return class_of[static_cast<size_t>(e)]; }
    // c must be one of the attribute's classes (0 to nb_values() - 1): callers check it.
    void set_class_of_example(int e, int c) { class_of[static_cast<size_t>(e)] = static_cast<unsigned char>(c); }
    // The class value term of class `c` into the term reference.
    bool put_class_value(int c, long result) const;
};

class StoredRealAttribute : public StoredAttribute {
public:
    double current_value = 0.0;
    std::vector<double> values;

    // From the integer number of examples.
    explicit StoredRealAttribute(long init_term);
    StoredRealAttribute(const StoredRealAttribute &) = default;

    double value() override { return current_value; }
    bool select_example(int example) override;
    TargetValue *clone() override;
    bool copy_from(TargetValue *other) override;
    std::ostream &print(std::ostream &os) const override;
    bool set_value(int example, double v) override;
    int is_real() override { return 1; }
    bool same_target(int example1, int example2) override;
    bool get_target_ref(long result) override;
    bool get_index_target_ref(long result) override;
    bool resize(int examples) override;
    bool has_kind(const char *kind) const override;
    int nb_examples() const override { return static_cast<int>(values.size()); }

    // The value of example e (no range check: callers check with has_example).
    double getValue(int e) const;
};

// Several target attributes treated as one.
class GroupSA : public StoredAttribute {
public:
    std::vector<nodemetrics::Counted<StoredAttribute>> members;

    // From a list of handles of stored attributes; anything else refuses the creation.
    explicit GroupSA(long list);
    GroupSA() = default;

    bool select_example(int example) override;
    TargetValue *clone() override;
    bool copy_from(TargetValue *other) override;
    std::ostream &print(std::ostream &os) const override;
    int is_real() override;
    bool same_target(int example1, int example2) override;
    bool get_target_ref(long result) override;
    bool get_index_target_ref(long result) override;
    bool has_kind(const char *kind) const override;
    int nb_examples() const override;

private:
    bool members_list(long result, bool indices);
};
