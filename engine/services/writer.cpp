// Term writer. Output goes straight into the slot's write buffer (flushed when it nears its
// end) or into a string. The class of the last token written decides where a space is needed
// so that two tokens do not run together.
#include "services/writer.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>

#include <vector>

#include "code/printer.h"
#include "core/builtins.h"
#include "logicore/symbols.h"
#include "logicore/unify.h"
#include "logicore/utilities.h"
#include "services/char_classes.h"
#include "services/operators.h"
#include "services/reader.h"
#include "services/stream_slots.h"
#include "services/services_state.h"


namespace {

enum last_token { punctuation = 1, number = 2, alphanumeric = 3, quoted_atom = 4, symbolic = 5 };

constexpr int argument_mode = 1201;
constexpr int operand_mode = 0;

// A pending piece of output. The writer keeps a stack of them instead of recursing, so that
// terms of any depth are written without native stack depth.
struct write_task {
    enum kind : uint8_t { term, punctuation_char, operator_name, list_rest, attribute_end };
    kind what;
    char c;              // punctuation_char
    bool first;          // list_rest: no comma before the next element
    term_cell cell;      // term: the term; list_rest: the rest of the list
    const char* name;    // operator_name
    int flags, max, mode, depth;
    int count;           // list_rest: elements written so far
};

class term_writer {
public:
    // Text written into a string stops once it is longer than text_limit.
    term_writer(stream_slot* slot, std::string* text, const machine* m, size_t text_limit = SIZE_MAX)
        : slot_(slot), text_(text), text_limit_(text_limit), machine_(m) {}

    void write(term_cell term, int flags, int max, int mode, int depth);
    // The end dot of a clause and a newline, apart from a symbol character before it.
    void end_clause() {
        if (class_ == symbolic) put(' ');
        put(".\n");
        class_ = punctuation;
    }

private:
    stream_slot* slot_;
    std::string* text_;
    size_t text_limit_;
    const machine* machine_;
    int class_ = punctuation;
    bool in_attribute_ = false;
    int depth_limit_ = -1;
    bool cyclic_ = false;
    std::vector<write_task> tasks_;

    void make_room() {
        if (slot_ && slot_->write_pos > slot_->write_buffer + write_buffer_fill_limit)
            flush_write_buffer(*slot_, slot_->write_pos);
    }
    void put(char c) {
        if (text_) {
            text_->push_back(c);
        } else {
            make_room();
            *slot_->write_pos++ = c;
        }
    }
    void put(const char* s) {
        while (*s) put(*s++);
    }
    void push_term(term_cell term, int flags, int max, int mode, int depth) {
        write_task t{};
        t.what = write_task::term;
        t.cell = term;
        t.flags = flags;
        t.max = max;
        t.mode = mode;
        t.depth = depth;
        tasks_.push_back(t);
    }
    void push_char(char c) {
        write_task t{};
        t.what = write_task::punctuation_char;
        t.c = c;
        tasks_.push_back(t);
    }
    void push_operator_name(const char* name, int flags) {
        write_task t{};
        t.what = write_task::operator_name;
        t.name = name;
        t.flags = flags;
        tasks_.push_back(t);
    }
    void push_list_rest(term_cell rest, int flags, int depth, bool first, int count) {
        write_task t{};
        t.what = write_task::list_rest;
        t.cell = rest;
        t.flags = flags;
        t.depth = depth;
        t.first = first;
        t.count = count;
        tasks_.push_back(t);
    }

    void run(const write_task& task);
    void write_one(term_cell term, int flags, int max, int mode, int depth);
    void write_integer(int32_t value);
    void write_float(double value);
    void write_atom_text(const char* name, int flags);
    void write_atom(term_cell atom, int flags, int mode);
    void write_variable(const term_cell* cell, int flags, int depth);
    void write_list(term_cell list, int flags, int depth);
    void write_list_rest(const write_task& task);
    void write_structure(const term_cell* header, int flags, int max, int depth);
    bool write_operator_form(const char* name, const term_cell* args, uint32_t arity, int flags,
                             int max, int depth);
    void write_infix(const char* name, int priority, int type, const term_cell* args, int flags,
                     int max, int depth);
    void write_prefix(const char* name, int priority, int type, term_cell arg, int flags, int max,
                      int depth);
    void write_postfix(const char* name, int priority, int type, term_cell arg, int flags,
                       int max, int depth);
    void write_canonical(const char* name, const term_cell* args, uint32_t arity, int flags,
                         int depth);
};

// Nesting shown of a term with cycles, which would otherwise be written without end.
constexpr int cyclic_depth_limit = 10;

bool all_of_class(const char* s, uint8_t bits) {
    for (; *s; ++s)
        if (!has_class(static_cast<unsigned char>(*s), bits)) return false;
    return true;
}

bool atom_needs_quotes(const char* name) {
    const auto first = static_cast<unsigned char>(name[0]);
    if (first == 0) return true;
    if (is_name_start(first) && all_of_class(name + 1, char_bit::alnum)) return false;
    // A symbol atom holding "/*" would read as the start of a comment; the backquote is no
    // symbol character for other readers, so an atom holding one is quoted.
    if (all_of_class(name, char_bit::symbol) && std::strcmp(name, ".") != 0 &&
        std::strstr(name, "/*") == nullptr && std::strchr(name, '`') == nullptr)
        return false;
    for (const char* solo : {"!", ";", "[]", "{}"})
        if (std::strcmp(name, solo) == 0) return false;
    return true;
}

const char* escape_of(unsigned char c) {
    switch (c) {
        case '\\': return "\\\\";
        case '\'': return "\\'";
        case 7: return "\\a";
        case 8: return "\\b";
        case 9: return "\\t";
        case 10: return "\\n";
        case 11: return "\\v";
        case 12: return "\\f";
        case 13: return "\\r";
        default: return nullptr;
    }
}

// Operator choice for a structure of arity 1: a name holding a prefix and a postfix type
// prefers fy, then yf, then fx.
int unary_type(int types) {
    const int prefix = types & op_type::prefix_mask;
    const int postfix = types & op_type::postfix_mask;
    if (prefix && postfix) {
        if (types & op_type::fy) return op_type::fy;
        if (types & op_type::yf) return op_type::yf;
        return op_type::fx;
    }
    if (prefix) return (types & op_type::fy) ? op_type::fy : op_type::fx;
    if (postfix) return (types & op_type::yf) ? op_type::yf : op_type::xf;
    return 0;
}

int infix_type(int types) {
    if (types & op_type::xfx) return op_type::xfx;
    if (types & op_type::yfx) return op_type::yfx;
    if (types & op_type::xfy) return op_type::xfy;
    return 0;
}

const char* functor_name(term_cell header) { return functab[header_functor(header)].name; }

bool is_sign(const char* name) { return (name[0] == '-' || name[0] == '+') && name[1] == 0; }

bool is_number(term_cell t) {
    t = deref(t);
    return is_int(t) || (is_ref(t) && is_float_header(*cell_ptr(t)));
}

// How the text of an operand starts, as far as the token before it cares: a number (after a
// sign it would read as a negative number), an opening bracket (after a prefix operator it
// would read as the operator's argument list), or anything else. `unknown` when the chain of
// left operands is deeper than the walk follows (or cyclic).
enum class leading_text { plain, number, bracket, unknown };

// Follows the writer down the left operands of `t`, written below priority `max` (`left`: as
// the left operand of a yfx or yf operator), to the first token of its text. `budget` bounds
// the levels walked, nested walks for signs included.
leading_text leading_text_of(term_cell t, int max, bool left, int& budget) {
    while (budget-- > 0) {
        t = deref(t);
        if (is_number(t)) return leading_text::number;
        operator_info info;
        if (is_atom(t))
            return lookup_defined_operator(atom_cell_name(t), info) ? leading_text::bracket
                                                            : leading_text::plain;
        if (!is_ref(t) || !is_functor_header(*cell_ptr(t))) return leading_text::plain;
        const term_cell* cell = cell_ptr(t);
        const char* name = functor_name(cell[0]);
        const uint32_t arity = structure_arity(cell[0]);
        if (!lookup_defined_operator(name, info) || (arity == 2 && std::strcmp(name, ".") == 0))
            return leading_text::plain;
        if (arity == 2) {
            const int type = infix_type(info.types);
            const int priority = info.infix;
            if (type == 0 || priority == 0) return leading_text::plain;
            if (max <= priority || (left && type == op_type::xfy && priority + 1 == max))
                return leading_text::bracket;
            max = type == op_type::yfx ? priority + 1 : priority;
            left = type == op_type::yfx;
        } else if (arity == 1) {
            const int type = unary_type(info.types);
            if ((type & op_type::prefix_mask) && info.prefix != 0) {
                const int priority = info.prefix;
                if (is_sign(name)) {
                    const int arg_max = type == op_type::fy ? priority + 1 : priority;
                    const leading_text inner = leading_text_of(cell[1], arg_max, left, budget);
                    if (inner == leading_text::number || inner == leading_text::unknown)
                        return leading_text::plain;  // written in canonical form
                }
                const bool parens =
                    max <= priority || (left && type == op_type::fy && priority + 1 == max);
                return parens ? leading_text::bracket : leading_text::plain;
            }
            if (!(type & op_type::postfix_mask) || info.postfix == 0) return leading_text::plain;
            if (max <= info.postfix) return leading_text::bracket;
            max = type == op_type::yf ? info.postfix + 1 : info.postfix;
            left = left || type == op_type::yf;
        } else {
            return leading_text::plain;
        }
        t = cell[1];
    }
    return leading_text::unknown;
}

leading_text leading_text_of(term_cell t, int max, int flags) {
    int budget = 64;
    return leading_text_of(t, max, (flags & write_flag::left_operand) != 0, budget);
}

int operand_priority(term_cell arg) {
    arg = deref(arg);
    operator_info info;
    if (is_atom(arg)) return lookup_defined_operator(atom_cell_name(arg), info) ? 1 << 20 : -1;
    if (!is_ref(arg) || !is_functor_header(*cell_ptr(arg))) return -1;
    const term_cell header = *cell_ptr(arg);
    if (!lookup_defined_operator(functor_name(header), info)) return -1;
    const uint32_t arity = structure_arity(header);
    if (arity == 2) return info.infix;
    if (arity != 1) return -1;
    return (unary_type(info.types) & op_type::prefix_mask) ? info.prefix : info.postfix;
}

void term_writer::write_integer(int32_t value) {
    char digits[16];
    if (value < 0) {
        if (class_ == symbolic) put(' ');
        std::snprintf(digits, sizeof digits, "-%u", 0u - static_cast<uint32_t>(value));
    } else {
        if (class_ == number || class_ == alphanumeric) put(' ');
        std::snprintf(digits, sizeof digits, "%d", value);
    }
    put(digits);
    class_ = number;
}

// The fewest significant digits, of 15, 16 or 17, whose text reads back as the same double
// (17 always do).
static int round_trip_digits(double value) {
    if (!std::isfinite(value)) return 15;
    char text[64];
    for (int digits = 15; digits < 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) return digits;
    }
    return 17;
}

// The infinities and NaN are written as the reader takes them back: 1.0Inf, -1.0Inf and
// 1.5NaN (every NaN is the same float to the engine, so its sign is not written).
static const char* special_float_text(double value) {
    if (std::isnan(value)) return "1.5NaN";
    return value < 0 ? "-1.0Inf" : "1.0Inf";
}

void term_writer::write_float(double value) {
    char text[64];
    const int digits = round_trip_digits(value);
    if (!std::isfinite(value)) {
        std::snprintf(text, sizeof text, "%s", special_float_text(value));
    } else {
        std::snprintf(text, sizeof text, "%1.*g", digits, value);
        const bool has_dot = std::strchr(text, '.') != nullptr;
        const bool has_e = std::strchr(text, 'e') != nullptr;
        if (!has_dot && has_e)
            std::snprintf(text, sizeof text, "%1.*e", digits < 16 ? 15 : digits - 1, value);
        else if (!has_dot)
            std::strcat(text, ".0");
    }
    if (text[0] == '-' ? class_ == symbolic : (class_ == number || class_ == alphanumeric))
        put(' ');
    put(text);
    class_ = number;
}

void term_writer::write_atom_text(const char* name, int flags) {
    if ((flags & write_flag::quoted) && atom_needs_quotes(name)) {
        // A quote right after a number would read as part of it: 0'a is a character code.
        if (class_ == quoted_atom || class_ == number) put(' ');
        put('\'');
        for (const char* p = name; *p; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            char octal[8];
            if (const char* escape = escape_of(c)) {
                put(escape);
            } else if (c < 32) {
                std::snprintf(octal, sizeof octal, "\\%o\\", c);
                put(octal);
            } else {
                put(*p);
            }
        }
        put('\'');
        class_ = quoted_atom;
        return;
    }
    const auto first = static_cast<unsigned char>(name[0]);
    if (first == 0) return;
    if (((class_ == number || class_ == alphanumeric) && has_class(first, char_bit::alnum)) ||
        (class_ == symbolic && has_class(first, char_bit::symbol)))
        put(' ');
    put(name);
    const auto last = static_cast<unsigned char>(name[std::strlen(name) - 1]);
    class_ = has_class(last, char_bit::symbol) ? symbolic
             : has_class(last, char_bit::solo) ? punctuation
                                                : alphanumeric;
}

void term_writer::write_atom(term_cell atom, int flags, int mode) {
    const char* name = atom_cell_name(atom);
    operator_info info;
    if (mode == operand_mode && lookup_defined_operator(name, info)) {
        put('(');
        class_ = punctuation;
        write_atom_text(name, flags);
        put(')');
        class_ = punctuation;
        return;
    }
    write_atom_text(name, flags);
}

void term_writer::write_variable(const term_cell* cell, int flags, int depth) {
    if (class_ == alphanumeric) put(' ');
    char text[32];
    const long index = machine_ ? static_cast<long>(cell - machine_->heap_start) : 0;
    const bool attributed = is_attvar_header(*cell);
    std::snprintf(text, sizeof text, attributed ? "AttVar%ld" : "_%ld", index);
    put(text);
    class_ = alphanumeric;
    // Inside an attribute, attributed variables are written by name only: an attribute (a
    // frozen goal, say) often holds its own variable, and would be written without end.
    if (!attributed || in_attribute_) return;
    put('{');
    class_ = punctuation;
    in_attribute_ = true;
    write_task end{};
    end.what = write_task::attribute_end;
    tasks_.push_back(end);
    push_term(cell[1], flags, 1000, argument_mode, depth + 1);
}

void term_writer::write_list(term_cell list, int flags, int depth) {
    put('[');
    class_ = punctuation;
    push_list_rest(list, flags, depth, true, 0);
}

// The next element of a list, or its end.
void term_writer::write_list_rest(const write_task& task) {
    const term_cell tail = task.cell;
    const term_cell* pair = nullptr;
    if (is_list(tail)) {
        pair = list_pair(tail);
    } else if (is_ref(tail) && is_functor_header(*cell_ptr(tail))) {
        const term_cell header = *cell_ptr(tail);
        if (structure_arity(header) == 2 && std::strcmp(functor_name(header), ".") == 0)
            pair = cell_ptr(tail) + 1;
    }
    if (pair != nullptr && cyclic_ && task.depth + task.count >= depth_limit_) {
        if (!task.first) put('|');
        put(" ... ");
        put(']');
        class_ = punctuation;
        return;
    }
    if (pair != nullptr) {
        if (!task.first) {
            put(',');
            class_ = punctuation;
        }
        push_list_rest(deref(pair[1]), task.flags, task.depth, false, task.count + 1);
        push_term(pair[0], task.flags, 1000, argument_mode, task.depth + 1);
        return;
    }
    if (!(is_atom(tail) && tail == nil_atom_cell())) {
        put('|');
        class_ = punctuation;
        push_char(']');
        push_term(tail, task.flags, 1000, argument_mode, task.depth + 1);
        return;
    }
    put(']');
    class_ = punctuation;
}

void term_writer::write_infix(const char* name, int priority, int type, const term_cell* args,
                              int flags, int max, int depth) {
    const bool parens = max <= priority || ((flags & write_flag::left_operand) &&
                                            type == op_type::xfy && priority + 1 == max);
    if (parens) {
        put('(');
        class_ = punctuation;
    }
    if (parens) push_char(')');
    push_term(args[1], flags, type == op_type::xfy ? priority + 1 : priority, operand_mode, depth + 1);
    if (std::strcmp(name, ",") == 0)
        push_char(',');
    else
        push_operator_name(name, flags);
    if (type == op_type::yfx)
        push_term(args[0], flags | write_flag::left_operand, priority + 1, operand_mode, depth + 1);
    else
        push_term(args[0], flags & ~write_flag::left_operand, priority, operand_mode, depth + 1);
}

void term_writer::write_prefix(const char* name, int priority, int type, term_cell arg, int flags,
                               int max, int depth) {
    const bool parens = max <= priority || ((flags & write_flag::left_operand) &&
                                            type == op_type::fy && priority + 1 == max);
    if (parens) {
        put('(');
        class_ = punctuation;
    }
    write_atom_text(name, flags);
    const int arg_max = type == op_type::fy ? priority + 1 : priority;
    // A bracket right after the operator's name would read as its argument list: -(1+2)^2 is
    // (-(1+2))^2, so - (1+2)^2 is written.
    const leading_text operand = leading_text_of(arg, arg_max, flags);
    if (operand_priority(arg) >= arg_max || operand == leading_text::bracket ||
        operand == leading_text::unknown) {
        put(' ');
        class_ = punctuation;
    }
    if (parens) push_char(')');
    push_term(arg, flags, arg_max, operand_mode, depth + 1);
}

void term_writer::write_postfix(const char* name, int priority, int type, term_cell arg,
                                int flags, int max, int depth) {
    const bool parens = max <= priority;
    if (parens) {
        put('(');
        class_ = punctuation;
    }
    if (parens) push_char(')');
    push_operator_name(name, flags);
    if (type == op_type::yf)
        push_term(arg, flags | write_flag::left_operand, priority + 1, operand_mode, depth + 1);
    else
        push_term(arg, flags, priority, operand_mode, depth + 1);
}

bool term_writer::write_operator_form(const char* name, const term_cell* args, uint32_t arity,
                                      int flags, int max, int depth) {
    operator_info info;
    if (!lookup_defined_operator(name, info)) return false;
    if (arity == 2) {
        const int type = infix_type(info.types);
        if (type == 0 || info.infix == 0) return false;
        write_infix(name, info.infix, type, args, flags, max, depth);
        return true;
    }
    const int type = unary_type(info.types);
    // A sign applied to a number, or to an operand whose text starts with one, is written in
    // canonical form: "-1" or "- 1" would read back as the number -1, so "-1^2" as (-1)^2.
    if (is_sign(name) && info.prefix != 0) {
        const leading_text operand =
            leading_text_of(args[0], type == op_type::fy ? info.prefix + 1 : info.prefix, flags);
        if (operand == leading_text::number || operand == leading_text::unknown) return false;
    }
    if ((type & op_type::prefix_mask) && info.prefix != 0) {
        write_prefix(name, info.prefix, type, args[0], flags, max, depth);
        return true;
    }
    if ((type & op_type::postfix_mask) && info.postfix != 0) {
        write_postfix(name, info.postfix, type, args[0], flags, max, depth);
        return true;
    }
    return false;
}

void term_writer::write_canonical(const char* name, const term_cell* args, uint32_t arity,
                                  int flags, int depth) {
    write_atom_text(name, flags);
    put('(');
    class_ = punctuation;
    push_char(')');
    for (uint32_t i = arity; i-- > 0;) {
        push_term(args[i], flags, 1000, argument_mode, depth + 1);
        if (i > 0) push_char(',');
    }
}

// A capital letter or "_" followed by letters, digits and underscores.
bool is_variable_name(const char* name) {
    const auto first = static_cast<unsigned char>(name[0]);
    if (!(first == '_' || (first >= 'A' && first <= 'Z'))) return false;
    for (const char* c = name + 1; *c != '\0'; ++c) {
        const auto ch = static_cast<unsigned char>(*c);
        if (!(ch == '_' || std::isalnum(ch))) return false;
    }
    return true;
}

void term_writer::write_structure(const term_cell* header, int flags, int max, int depth) {
    const char* name = functor_name(*header);
    const uint32_t arity = structure_arity(*header);
    const term_cell* args = header + 1;
    if (arity == 2 && std::strcmp(name, ".") == 0) {
        write_list(make_ref(header), flags, depth);
        return;
    }
    if ((arity == 1 || arity == 2) && write_operator_form(name, args, arity, flags, max, depth))
        return;
    operator_info info;
    if (arity == 1 && std::strcmp(name, "{}") == 0 && !lookup_defined_operator(name, info)) {
        put('{');
        class_ = punctuation;
        push_char('}');
        push_term(args[0], flags, 1201, argument_mode, depth + 1);
        return;
    }
    const term_cell n = deref(args[0]);
    if ((flags & write_flag::var_names) && arity == 1 && std::strcmp(name, "$VAR") == 0 &&
        is_atom(n) && is_variable_name(atom_cell_name(n))) {
        // '$VAR'(Name) with a name that reads as a variable is written as that name.
        if (class_ == alphanumeric) put(' ');
        put(atom_cell_name(n));
        class_ = alphanumeric;
        return;
    }
    if ((flags & write_flag::var_names) && arity == 1 && std::strcmp(name, "$VAR") == 0 &&
        is_int(n) && int_value(n) >= 0) {
        if (class_ == alphanumeric) put(' ');
        char text[16];
        const int32_t value = int_value(n);
        if (value / 26 != 0)
            std::snprintf(text, sizeof text, "%c%d", 'A' + value % 26, value / 26);
        else
            std::snprintf(text, sizeof text, "%c", 'A' + value % 26);
        put(text);
        class_ = alphanumeric;
        return;
    }
    write_canonical(name, args, arity, flags, depth);
}

void term_writer::write(term_cell term, int flags, int max, int mode, int depth) {
    depth_limit_ = services_state.write_depth_limit;
    cyclic_ = !is_acyclic_term(term);
    if (cyclic_ && (depth_limit_ < 0 || depth_limit_ > cyclic_depth_limit)) depth_limit_ = cyclic_depth_limit;
    tasks_.clear();
    push_term(term, flags, max, mode, depth);
    while (!tasks_.empty() && !(text_ && text_->size() > text_limit_)) {
        const write_task task = tasks_.back();
        tasks_.pop_back();
        run(task);
    }
}

void term_writer::run(const write_task& task) {
    switch (task.what) {
    case write_task::term:
        write_one(task.cell, task.flags, task.max, task.mode, task.depth);
        break;
    case write_task::punctuation_char:
        put(task.c);
        class_ = punctuation;
        break;
    case write_task::operator_name:
        write_atom_text(task.name, task.flags);
        break;
    case write_task::list_rest:
        write_list_rest(task);
        break;
    case write_task::attribute_end:
        in_attribute_ = false;
        put('}');
        class_ = punctuation;
        break;
    }
}

void term_writer::write_one(term_cell term, int flags, int max, int mode, int depth) {
    make_room();
    if (depth_limit_ >= 0 && depth_limit_ < depth) {
        put(" ... ");
        return;
    }
    term = deref(term);
    if (is_int(term)) {
        write_integer(int_value(term));
    } else if (is_atom(term)) {
        write_atom(term, flags, mode);
    } else if (is_list(term)) {
        write_list(term, flags, depth);
    } else if (is_ref(term)) {
        const term_cell* cell = cell_ptr(term);
        if (*cell == term || is_attvar_header(*cell))
            write_variable(cell, flags, depth);
        else if (is_float_header(*cell))
            write_float(float_at(cell));
        else if (is_functor_header(*cell))
            write_structure(cell, flags, max, depth);
        else
            std::fputs("Unknown term type \n", stderr);
    } else {
        std::fputs("Unknown term type \n", stderr);
    }
}

}  // namespace

void write_term_to_string(std::string& out, term_cell term, int flags, const machine* m) {
    term_writer writer(nullptr, &out, m);
    writer.write(term, flags, 1201, argument_mode, 0);
}

term_cell write_term_to_atom(term_cell term, int flags, machine* m) {
    // A text longer than any atom is refused: writing stops soon after it gets there.
    std::string text;
    term_writer(nullptr, &text, m, MAX_ATOM_LENGTH).write(term, flags, 1201, argument_mode, 0);
    if (!atom_length_allowed(m, text.size())) return nil_atom_cell();
    return checked_atom_cell(atom_lookup(0, text.c_str()));
}

term_cell write_term_to_stream(stream_slot& slot, term_cell term, int flags, machine* m) {
    if (flags & write_flag::into_atom) {
        // A text longer than any atom is refused: writing stops soon after it gets there.
        std::string text;
        term_writer(nullptr, &text, m, MAX_ATOM_LENGTH).write(term, flags, 1201, argument_mode, 0);
        return make_atom_term(text.c_str(), m);
    }
    term_writer writer(&slot, nullptr, m);
    writer.write(term, flags, 1201, argument_mode, 0);
    settle_written_text(slot);
    return 1;
}

void write_clause_part(stream_slot& slot, term_cell term, int flags, int max, bool end_clause, machine* m) {
    term_writer writer(&slot, nullptr, m);
    if (max > 0)
        writer.write(term, flags, max, operand_mode, 0);
    else
        writer.write(term, flags, 1201, argument_mode, 0);
    if (end_clause) writer.end_clause();
    settle_written_text(slot);
}

namespace {

// The fatal exit that shows a term writes it through slot 1, the error stream.
void write_fatal_term(machine* m, term_cell term) {
    stream_slot& slot = m->slots[1];
    if (slot.write_buffer == nullptr) return;
    write_term_to_stream(slot, term, write_flag::var_names, m);
    flush_slot(slot);
}

// The code printer shows term operands as written with their variables named.
void write_printer_term(std::string& out, term_cell term, const machine* m) {
    write_term_to_string(out, term, write_flag::var_names, m);
}

const bool printer_writer_registered = register_printer_term_writer(write_printer_term);

}  // namespace

void init_term_writer() { set_fatal_term_writer(write_fatal_term); }
