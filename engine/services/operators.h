// Operator table: which names are operators, with their priorities and types.
// One engine-wide table of 80 entries, consulted by the reader and the writer.
#pragma once

namespace op_type {
constexpr int xfx = 0x01;
constexpr int xfy = 0x02;
constexpr int yfx = 0x04;
constexpr int xf = 0x10;
constexpr int yf = 0x20;
constexpr int fx = 0x40;
constexpr int fy = 0x80;
constexpr int prefix_mask = 0xC0;
constexpr int infix_mask = 0x07;
constexpr int postfix_mask = 0x30;
constexpr int infix_postfix_mask = 0x37;
}  // namespace op_type

constexpr int operator_table_size = 80;

struct operator_info {
    int prefix = 0;
    int infix = 0;
    int postfix = 0;
    int types = 0;
};

// Empties all 80 entries.
void clear_operators();
// Defines or changes an operator; 1 on success, 0 (after a message) when the table is full.
int add_operator(int priority, int type, const char* name);
// 1 and the entry's values when `name` is an operator; 0 and zeros otherwise.
int lookup_operator(const char* name, int* prefix, int* infix, int* postfix, int* types);
// Convenience form of lookup_operator.
bool lookup_operator(const char* name, operator_info& info);
// The definitions of `name` in force, as the reader and the writer use them: a class (prefix,
// infix, postfix) counts only with a type bit held and a priority above 0, so that op/3 with
// priority 0 removes it; the other fields are 0. False when no class is left.
bool lookup_defined_operator(const char* name, operator_info& info);
// The type bit of a type word (fx, fy, xf, yf, xfx, xfy, yfx); 0 for any other word.
int operator_type_bit(const char* word);
// Adds the standard operators (logicore/standard_operators.h), in their order.
void init_standard_operators();
// Puts the table back as it is at start-up: the standard operators only.
void reset_operators();
