// Term reader: a shift-reduce operator-precedence parser. Tokens are pushed on the parse stack;
// pushing an operator or a closing bracket reduces the entries below it as far as the
// priorities allow. Before each token the heap is made to hold whatever that token can build
// (collecting or enlarging it, as running code does, with the read's terms kept); every heap
// write still checks the room left, so a term too large for any heap ends the read with an
// error instead of overrunning the heap.
#include "services/reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/builtins.h"
#include "core/interned_symbols.h"
#include "logicore/heap_gc.h"
#include "logicore/symbols.h"
#include "services/builtin_args.h"
#include "services/operators.h"
#include "services/services_state.h"
#include "services/stream_slots.h"
#include "services/tokenizer.h"

namespace {

constexpr int kind_built = 40;
// The largest arity of a compound term (the max_arity flag).
constexpr size_t MAX_READ_ARITY = 255;

namespace entry_flag {
constexpr int delimiter = 0x100;
constexpr int term = 0x1000;
constexpr int left_term = 0x3000;
constexpr int types = 0xF7;
}  // namespace entry_flag

struct parse_entry {
    int kind;
    int priority;
    int flags;
    term_cell term;
    int position;  // the consumed count after the entry's last token
    int start;     // the consumed count where its first token began
    int open_below = 0;  // the kind of the innermost bracket open below the entry, 0 when none
};

struct var_entry {
    term_cell name;
    term_cell variable;
    int occurrences;
};

// What a read keeps while it runs: the parse stack, the named variables seen so far and the
// machine it builds on. The variables outlive the read, for var_bindings.
struct reader_state {
    std::vector<parse_entry> stack;
    std::vector<var_entry> variables;
    std::unordered_map<term_cell, size_t> variable_index;
    machine* target = nullptr;
    int live_arity = 0;  // the read built-in's arguments: registers a heap collection keeps
    bool growth_refused = false;
    term_cell end_of_file_atom = 0;
    // A syntax error the reader named when it met it: the cause and where (a consumed count).
    const char* cause = nullptr;
    int cause_position = 0;
    // Set while what stands before a list's separator is reduced (see reduce_list_element).
    bool at_element_end = false;
    // Where a term first followed a term with no operator between them (the end of the first
    // term, a consumed count), -1 when none has: the place of a missing operator.
    int first_adjacency = -1;
};
reader_state state;

bool is_term(const parse_entry& e) { return (e.flags & entry_flag::term) != 0; }
bool is_left_term(const parse_entry& e) {
    return (e.flags & entry_flag::left_term) == entry_flag::left_term;
}
// An operator name standing alone, as an atom (the comma is punctuation, never an atom).
bool is_operator_name(const parse_entry& e) {
    return (e.flags & entry_flag::types) && e.kind != token::comma;
}
// What an xfx operator takes as an operand: a term or an operator name; never punctuation
// (a comma or bar there, as in "a :- ,", is an error, not an empty operand).
bool is_operand(const parse_entry& e) { return is_term(e) || is_operator_name(e); }

// Room for `cells` more cells on the heap; records an error when there is none.
bool room_for(machine* m, int cells) {
    if (m->heap_end - m->H >= cells) return true;
    set_read_error(read_error::heap_full);
    return false;
}

// Term references hold the read's terms across a heap collection, which rewrites them.
bool reserve_term_refs(machine* m, size_t more) {
    const size_t wanted = static_cast<size_t>(m->term_ref_count) + more;
    if (wanted <= static_cast<size_t>(m->term_ref_capacity)) return true;
    if (wanted > INT32_MAX / 2) return false;
    auto* grown = static_cast<term_cell*>(std::realloc(m->term_refs, sizeof(term_cell) * wanted * 2));
    if (grown == nullptr) return false;
    m->term_refs = grown;
    m->term_ref_capacity = static_cast<int32_t>(wanted * 2);
    return true;
}

// Makes cells free cells lie below the heap limit, collecting or enlarging the heap; the parse
// stack's terms and the variables read so far survive and are rewritten. False when no such
// heap can be had (a message has then been written).
bool grow_heap(machine* m, int64_t cells) {
    if (!reserve_term_refs(m, state.stack.size() + state.variables.size())) {
        std::fputs("not enough memory to keep the term read across a heap collection\n", stderr);
        return false;
    }
    const int32_t base = m->term_ref_count;
    for (const parse_entry& e : state.stack)
        if (e.term != 0) m->term_refs[m->term_ref_count++] = e.term;
    for (const var_entry& v : state.variables) m->term_refs[m->term_ref_count++] = v.variable;
    const int live = state.live_arity > 0 ? live_registers(m, state.live_arity) : 0;
    const bool ok = heap_ensure_free(m, live, cells) != 0;
    int32_t i = base;
    for (parse_entry& e : state.stack)
        if (e.term != 0) e.term = m->term_refs[i++];
    for (var_entry& v : state.variables) v.variable = m->term_refs[i++];
    m->term_ref_count = base;
    return ok;
}

// Before a token: room for the most it can build. Reductions build at most three cells per
// entry they remove, closing a list or an argument list two per entry, a string two per
// character; a float takes three. Half as much again is asked for, so that a long clause
// grows the heap a few times rather than at every token. After one refusal the read goes on
// in the heap it has (and fails with "Term too large for the heap" if it runs out).
void make_room_for_token() {
    if (state.growth_refused) return;
    const int64_t need = 3 * static_cast<int64_t>(state.stack.size()) +
                         2 * static_cast<int64_t>(tokenizer.text.size()) + 8;
    if (state.target->heap_limit - state.target->H >= need) return;
    state.growth_refused = !grow_heap(state.target, need + need / 2);
}

term_cell functor_term(int32_t module, const char* name, const term_cell* args, int arity) {
    if (!room_for(state.target, arity + 1)) return nil_atom_cell();
    term_cell* header = state.target->H;
    *header = checked_functor_header(func_lookup(module, arity, name));
    for (int i = 0; i < arity; ++i) header[i + 1] = args[i];
    state.target->H += arity + 1;
    return make_ref(header);
}

// A structure named by an atom term: the functor of the atom's module and name.
term_cell term_from_atom(term_cell atom, const term_cell* args, int arity) {
    const atom_entry* entry = atom_entry_of(atom_number_of(atom));
    if (arity == 2 && std::strcmp(entry->name, ".") == 0)
        return push_list_cell(state.target, args[0], args[1]);
    return functor_term(entry->module, entry->name, args, arity);
}

bool is_open_bracket(const parse_entry& e);

// The kind of the innermost bracket still open, 0 when none is: each entry notes the one below
// it, so that this costs the same however deep the stack.
int innermost_open() {
    if (state.stack.empty()) return 0;
    const parse_entry& top = state.stack.back();
    return is_open_bracket(top) ? top.kind : top.open_below;
}

void push_entry(int kind, int priority, int flags, term_cell term) {
    const int below = innermost_open();
    state.stack.push_back({kind, priority, flags, term, tokenizer.consumed, tokenizer.token_start, below});
}

void replace_top(size_t first, int priority, int flags, term_cell term) {
    const int position = state.stack.back().position;
    const int start = state.stack[first].start;
    const int below = state.stack[first].open_below;
    state.stack.resize(first);
    state.stack.push_back({kind_built, priority, flags, term, position, start, below});
}

// A term closed by the bracket just read ends after that bracket.
void ends_at_closing_bracket() { state.stack.back().position = tokenizer.consumed; }

// Records a syntax error whose cause the reader names, met at `position`; the first error of a
// read wins.
void syntax_error_at(const char* cause, int position) {
    if (tokenizer.error_code) return;
    set_read_error(read_error::incomplete_reduction);
    state.cause = cause;
    state.cause_position = position;
}

// Whether a right-associative operator (xfy, fy) applies within `max`: below it, as its right
// operand may reach its own priority; at a list's separator an element is complete, so one of
// priority 1000 applies there too, but not the comma, which separates the elements.
bool below_limit(const parse_entry& o, int max) {
    return o.priority < max ||
           (state.at_element_end && o.priority == max && o.kind != token::comma);
}

// One reduction step over the top three entries (T, O, B); false when none applies.
bool reduce_infix(int max) {
    const size_t n = state.stack.size();
    if (n < 3) return false;
    const parse_entry& t = state.stack[n - 1];
    const parse_entry& o = state.stack[n - 2];
    const parse_entry& b = state.stack[n - 3];
    if (!(o.flags & op_type::infix_mask)) return false;
    bool applies = false;
    int flags = entry_flag::left_term;
    if (o.flags & op_type::xfx) {
        applies = o.priority <= max && is_operand(b) && b.priority < o.priority &&
                  is_operand(t) && t.priority < o.priority;
    } else if (o.flags & op_type::yfx) {
        applies = o.priority <= max &&
                  ((is_term(b) && b.priority < o.priority) ||
                   (is_left_term(b) && b.priority == o.priority)) &&
                  is_term(t) && t.priority < o.priority;
    } else {
        applies = below_limit(o, max) && is_term(b) && b.priority < o.priority && is_term(t) &&
                  t.priority <= o.priority;
        flags = entry_flag::term;
    }
    if (!applies) return false;
    const term_cell args[2] = {b.term, t.term};
    const term_cell built = o.kind == token::comma ? functor_term(0, ",", args, 2)
                                                   : term_from_atom(o.term, args, 2);
    replace_top(n - 3, o.priority, flags, built);
    return true;
}

bool reduce_unary(int max) {
    const size_t n = state.stack.size();
    const parse_entry& t = state.stack[n - 1];
    const parse_entry& o = state.stack[n - 2];
    bool postfix = false;
    int priority = 0;
    int flags = entry_flag::left_term;
    if (t.flags & op_type::yf) {
        if (!((is_term(o) && o.priority < t.priority) ||
              (is_left_term(o) && o.priority == t.priority)))
            return false;
        postfix = true;
        priority = t.priority;
    } else if (t.flags & op_type::xf) {
        if (!(is_term(o) && o.priority < t.priority)) return false;
        postfix = true;
        priority = t.priority;
    } else if (o.flags & op_type::fy) {
        if (!(below_limit(o, max) && is_term(t) && t.priority <= o.priority)) return false;
        priority = o.priority;
        flags = entry_flag::term;
    } else if (o.flags & op_type::fx) {
        if (!(o.priority <= max && is_term(t) && t.priority < o.priority)) return false;
        priority = o.priority;
    } else {
        return false;
    }
    const term_cell arg = postfix ? o.term : t.term;
    const term_cell built = term_from_atom(postfix ? t.term : o.term, &arg, 1);
    replace_top(n - 2, priority, flags, built);
    return true;
}

void reduce(int max) {
    while (state.stack.size() >= 2 && !tokenizer.error_code)
        if (!reduce_infix(max) && !reduce_unary(max)) return;
}

// Reduces a list element before its separator (a comma, the bar or the closing bracket): an
// element is read up to priority 1000, whatever its operator's type.
void reduce_list_element() {
    state.at_element_end = true;
    reduce(1000);
    state.at_element_end = false;
}

bool is_open_paren(const parse_entry& e) {
    return e.kind == token::open_after_layout || e.kind == token::open_direct;
}

bool is_punctuation(const parse_entry& e) {
    return e.kind == token::comma || (e.kind >= token::open_after_layout && e.kind <= token::bar);
}

bool close_arguments() {
    reduce(1000);
    std::vector<term_cell> args;
    long i = static_cast<long>(state.stack.size()) - 1;
    for (;;) {
        if (i < 1) return false;
        const parse_entry& arg = state.stack[i];
        if (!((is_term(arg) && arg.priority <= 999) || is_operator_name(arg))) return false;
        args.insert(args.begin(), arg.term);
        const parse_entry& next = state.stack[i - 1];
        if (next.kind == token::open_direct) break;
        if (next.kind != token::comma) return false;
        i -= 2;
    }
    const long name_index = i - 2;
    if (name_index < 0 || state.stack[name_index].kind != token::name) return false;
    const parse_entry& name = state.stack[name_index];
    if ((name.flags & op_type::infix_mask) && name_index >= 1) {
        const parse_entry& below = state.stack[name_index - 1];
        if (is_term(below) && !(below.flags & entry_flag::types) &&
            !(below.flags & entry_flag::delimiter))
            return false;
    }
    if (args.size() > MAX_READ_ARITY) {
        // No such term exists (the max_arity flag): the read fails with a syntax error, and a
        // consult goes on with the next clause.
        set_read_error(read_error::too_many_arguments);
        return true;
    }
    const term_cell built = term_from_atom(name.term, args.data(), static_cast<int>(args.size()));
    replace_top(name_index, 0, entry_flag::term, built);
    ends_at_closing_bracket();
    return true;
}

bool close_parenthesis() {
    reduce(1300);
    const size_t n = state.stack.size();
    if (n < 2 || !is_open_paren(state.stack[n - 2]) || is_punctuation(state.stack[n - 1])) return false;
    parse_entry top = state.stack.back();
    const int start = state.stack[n - 2].start;
    const int below = state.stack[n - 2].open_below;
    state.stack.resize(n - 2);
    state.stack.push_back({kind_built, 0, entry_flag::term, top.term, tokenizer.consumed, start, below});
    return true;
}

// The open bracket on top, closed at once, read as the name it makes ([] or {}).
void open_bracket_becomes_name(term_cell atom) {
    parse_entry& e = state.stack.back();
    e = {token::name, 0, entry_flag::term, atom, tokenizer.consumed, e.start, e.open_below};
}

bool close_list() {
    if (state.stack.empty()) return false;
    if (state.stack.back().kind == token::open_list) {
        // A name like any other: [](a) is the compound '[]'(a).
        open_bracket_becomes_name(nil_atom_cell());
        return true;
    }
    reduce_list_element();
    const auto element_ok = [](const parse_entry& e) { return is_term(e) || is_operator_name(e); };
    long i = static_cast<long>(state.stack.size()) - 1;
    term_cell list = nil_atom_cell();
    if (i >= 2 && state.stack[i - 1].kind == token::bar) {
        if (!element_ok(state.stack[i])) return false;
        list = state.stack[i].term;
        i -= 2;
    }
    std::vector<term_cell> elements;
    for (;;) {
        if (i < 1 || !element_ok(state.stack[i])) return false;
        elements.push_back(state.stack[i].term);
        if (state.stack[i - 1].kind == token::open_list) break;
        if (state.stack[i - 1].kind != token::comma) return false;
        i -= 2;
    }
    for (term_cell element : elements) list = push_list_cell(state.target, element, list);
    replace_top(i - 1, 0, entry_flag::term, list);
    ends_at_closing_bracket();
    return true;
}

term_cell punctuation_atom(const parse_entry& e) {
    static const char* texts[] = {"(", "(", ")", "[", "]", "{", "}", "|"};
    return make_atom_term(texts[e.kind - token::open_after_layout], state.target);
}

bool close_braces() {
    if (state.stack.empty()) return false;
    if (state.stack.back().kind == token::open_curly) {
        // A name like any other: {}(a, b) is the compound '{}'(a, b).
        open_bracket_becomes_name(interned_atom_cell(interned_atom_id::curly_braces));
        return true;
    }
    reduce(1300);
    const size_t n = state.stack.size();
    if (n < 2 || state.stack[n - 2].kind != token::open_curly) return false;
    const parse_entry& top = state.stack[n - 1];
    if (top.kind == token::comma) return false;
    const term_cell arg = is_punctuation(top) ? punctuation_atom(top) : top.term;
    replace_top(n - 2, 0, entry_flag::term, functor_term(0, "{}", &arg, 1));
    ends_at_closing_bracket();
    return true;
}

// True when the entries up to `end` (exclusive) end in a term, or in a postfix operator
// (which ends one): a name read next stands where an infix or postfix operator can.
bool after_term(size_t end) {
    if (end == 0) return false;
    const parse_entry& last = state.stack[end - 1];
    return is_term(last) || (last.flags & op_type::postfix_mask);
}

// True when a name read now can only be a functor: an opening bracket follows it directly
// and no term stands before it that it could follow as an infix or postfix operator.
bool at_functor() { return cursor_peek() == '(' && !after_term(state.stack.size()); }

// The reduction before an infix or postfix operator of `priority`. Inside a list, above 1000,
// it reduces the element as its separator would: the comma between elements is not taken into
// the left operand ("[a, 1 post]" with a postfix operator above 1000 is [a, post(1)], not
// [post((a, 1))]), while an xfy or fy operator of 1000 is ("[a spy b post]" is
// [post(spy(a, b))]).
bool inside_list();
void reduce_before_operator(int priority) {
    if (priority > 1000 && inside_list())
        reduce_list_element();
    else
        reduce(priority);
}

void push_name() {
    const term_cell atom = make_atom_term(tokenizer.text.c_str(), state.target);
    operator_info op;
    if (!lookup_defined_operator(tokenizer.text.c_str(), op)) {
        push_entry(token::name, 0, entry_flag::term, atom);
        return;
    }
    // Before a functor nothing is reduced: in "X = - is(1, 2)" the prefix minus waits for
    // is(1, 2), instead of taking part in X = (-) first. Nor before a prefix operator where
    // no term precedes it: in "a = \ foo b" the operator before it is no atom operand.
    const bool functor = at_functor();
    const bool infix_place = after_term(state.stack.size());
    const int binary = op.infix + op.postfix;
    const int infix_flags = op.types & op_type::infix_postfix_mask;
    const int prefix_flags = op.types & op_type::prefix_mask;
    if (op.prefix >= 1 && binary >= 1) {
        if (cursor_peek() == '(') {
            if (!functor) reduce_before_operator(binary);
            push_entry(token::name, binary, infix_flags, atom);
        } else if (infix_place) {
            reduce_before_operator(binary);
            push_entry(token::name, binary, infix_flags, atom);
        } else {
            push_entry(token::name, op.prefix, prefix_flags, atom);
        }
        return;
    }
    const int priority = op.prefix + op.infix + op.postfix;
    if (!functor && (infix_place || infix_flags)) reduce_before_operator(priority);
    push_entry(token::name, priority, op.types, atom);
}

bool is_open_bracket(const parse_entry& e) {
    return is_open_paren(e) || e.kind == token::open_list || e.kind == token::open_curly;
}

// True when the innermost bracket still open is a list's: a bar there separates the tail.
bool inside_list() { return innermost_open() == token::open_list; }

// A closing bracket that could not close: unbalanced when the innermost bracket open is none
// or of another kind, else what it holds does not reduce to a term.
void closing_failed(int close_kind) {
    const int open = innermost_open();
    const bool matches = close_kind == token::close_paren
                             ? open == token::open_after_layout || open == token::open_direct
                         : close_kind == token::close_list ? open == token::open_list
                                                           : open == token::open_curly;
    set_read_error(matches ? read_error::incomplete_reduction : read_error::unbalanced_bracket);
}

// Outside a list a bar is the infix operator '|' once op/3 has made it one: (a|b) reads as
// '|'(a, b). False when it is no operator (the bar then stays punctuation).
bool push_bar_operator() {
    operator_info op;
    if (!lookup_defined_operator("|", op) || !(op.types & op_type::infix_mask)) return false;
    reduce(op.infix);
    push_entry(token::name, op.infix, op.types & op_type::infix_mask,
               make_atom_term("|", state.target));
    return true;
}

// A number directly after a minus that stands where a prefix operator would is negative,
// also when "-" is no prefix operator (op/3 may have removed it).
bool take_minus_sign() {
    if (state.stack.empty()) return false;
    const parse_entry& top = state.stack.back();
    if (top.kind != token::name || !is_atom(top.term) ||
        std::strcmp(atom_cell_name(top.term), "-") != 0)
        return false;
    if (!(top.flags & op_type::prefix_mask) && after_term(state.stack.size() - 1)) return false;
    state.stack.pop_back();
    return true;
}

void push_number(int kind) {
    const bool negative = take_minus_sign();
    term_cell term;
    if (kind == token::floating) {
        const double value = negative ? -tokenizer.float_value : tokenizer.float_value;
        term = room_for(state.target, 3) ? push_float(state.target, value) : make_int(0);
    } else {
        const int64_t value = negative ? -tokenizer.int_value : tokenizer.int_value;
        if (!fits_small_int(value)) set_read_error(read_error::integer_too_large);
        term = make_int_term(static_cast<int32_t>(value));
    }
    push_entry(kind, 0, entry_flag::term, term);
}

// Double-quoted text as the double_quotes flag asks: a list of codes, a list of one-character
// atoms, or an atom. An atom's name ends at a NUL character, so text holding one cannot be made
// into atoms.
void push_string() {
    using quoted_text = services_room_state::quoted_text;
    const std::string& text = tokenizer.text;
    const quoted_text form = services_state.double_quotes;
    if (form != quoted_text::codes && text.find('\0') != std::string::npos) {
        set_read_error(read_error::invalid_character);
        push_entry(kind_built, 0, entry_flag::term, nil_atom_cell());
        return;
    }
    if (form == quoted_text::atom) {
        push_entry(kind_built, 0, entry_flag::term, make_atom_term(text.c_str(), state.target));
        return;
    }
    term_cell list = nil_atom_cell();
    for (size_t i = text.size(); i-- > 0;) {
        const char one[2] = {text[i], 0};
        const term_cell element = form == quoted_text::chars
                                      ? make_atom_term(one, state.target)
                                      : make_int_term(static_cast<unsigned char>(text[i]));
        list = push_list_cell(state.target, element, list);
    }
    push_entry(kind_built, 0, entry_flag::term, list);
}

void push_variable() {
    const std::string& name = tokenizer.text;
    term_cell variable;
    if (name == "_") {
        variable = push_new_var(state.target);
    } else {
        const term_cell atom = make_atom_term(name.c_str(), state.target);
        auto found = state.variable_index.find(atom);
        if (found != state.variable_index.end()) {
            variable = state.variables[found->second].variable;
            ++state.variables[found->second].occurrences;
        } else {
            variable = push_new_var(state.target);
            state.variable_index.emplace(atom, state.variables.size());
            state.variables.push_back({atom, variable, 1});
        }
    }
    push_entry(token::variable, 0, entry_flag::term, variable);
}

// True when a token of `kind` starts a term (a name that is no infix or postfix operator, a
// variable, a number, a string or an opening bracket).
bool starts_term(int kind) {
    if (kind == token::name) {
        operator_info op;
        return !lookup_defined_operator(tokenizer.text.c_str(), op) ||
               (op.infix + op.postfix) == 0;
    }
    return kind == token::variable || kind == token::integer || kind == token::floating ||
           kind == token::string || kind == token::open_after_layout || kind == token::open_list ||
           kind == token::open_curly;
}

// Notes the first place where a term follows a term directly: a missing operator is reported
// there, not where the clause turned out not to reduce.
void note_adjacency(int kind) {
    if (state.first_adjacency >= 0 || !after_term(state.stack.size()) || !starts_term(kind)) return;
    state.first_adjacency = state.stack.back().position;
}

void push_token(int kind) {
    note_adjacency(kind);
    switch (kind) {
        case token::end:
            reduce(1400);
            push_entry(kind_built, 1400, entry_flag::delimiter, state.end_of_file_atom);
            break;
        case token::name: push_name(); break;
        case token::variable: push_variable(); break;
        case token::integer:
        case token::floating: push_number(kind); break;
        case token::string: push_string(); break;
        case token::open_after_layout:
        case token::open_direct:
        case token::open_list:
        case token::open_curly: push_entry(kind, 1300, entry_flag::delimiter, 0); break;
        case token::bar:
            if (!inside_list() && push_bar_operator()) break;
            if (inside_list()) reduce_list_element(); else reduce(1000);
            push_entry(kind, 1000, entry_flag::delimiter, 0);
            break;
        case token::comma:
            // Where a term must start (at the start, after a bracket, a comma or a bar) a comma
            // is no argument, unlike an operator name.
            if (state.stack.empty() || (state.stack.back().flags & entry_flag::delimiter) ||
                state.stack.back().kind == token::comma) {
                syntax_error_at("an argument cannot start with ','", tokenizer.token_start);
                break;
            }
            if (inside_list()) reduce_list_element(); else reduce(1000);
            push_entry(kind, 1000, op_type::xfy, 0);
            break;
        case token::close_paren:
            if (!close_arguments() && !close_parenthesis()) closing_failed(kind);
            break;
        case token::close_list:
            if (!close_list()) closing_failed(kind);
            break;
        case token::close_curly:
            if (!close_braces()) closing_failed(kind);
            break;
        default: break;
    }
}

// --- syntax-error output --------------------------------------------------------------------

// The name an error message gives the input of a slot: the file's name for an input file
// (standard input included), else none.
const char* error_file_name(const stream_slot& slot) {
    return slot.kind == STREAM_INPUT_FD && slot.name != 0 ? atom_name(slot.name) : nullptr;
}

// Prints "syntax_error (<cause>) on line N", the clause read so far up to `position` (leading
// layout left out), a marker line, and the rest of the clause read.
void print_located_error(const stream_slot& slot, int start_line, const char* cause,
                         int position_read) {
    const std::string& echo = tokenizer.echo;
    const size_t position = std::min(echo.size(), static_cast<size_t>(std::max(0, position_read)));
    const size_t consumed =
        std::min(echo.size(), static_cast<size_t>(std::max(0, tokenizer.consumed)));
    int line = start_line;
    for (size_t i = 0; i < position; ++i)
        if (echo[i] == '\n') ++line;
    std::printf("syntax_error (%s) on line %d", cause, line);
    if (const char* file = error_file_name(slot))
        std::printf(" in file %s", file);
    std::printf("\n");
    size_t i = std::min(position, static_cast<size_t>(std::max(0, tokenizer.clause_start)));
    while (i < position && (echo[i] == ' ' || echo[i] == '\n')) ++i;
    // Of a long clause only a stretch around the error is quoted.
    print_marked_part(echo, i, position, std::max(position, consumed), 0);
}

// True when the stack ends in an operator (or a comma) that still waits for its right
// operand: the clause or bracket closed where a term was expected.
bool operand_missing() {
    const parse_entry& top = state.stack.back();
    if (top.kind == token::comma) return true;
    if (is_term(top) || top.kind != token::name) return false;
    return (top.flags & (op_type::infix_mask | op_type::prefix_mask)) != 0;
}

// Where an operator's priority keeps the top of the stack from reducing: at an infix operator
// between two operands, or at the term after a prefix operator (nothing before it that it
// could follow); -1 when the top holds no such pattern.
int priority_clash_position() {
    const size_t n = state.stack.size();
    if (n >= 3) {
        const parse_entry& o = state.stack[n - 2];
        if (o.kind == token::name && (o.flags & op_type::infix_mask) && is_operand(state.stack[n - 3]) &&
            is_operand(state.stack[n - 1]))
            return o.start;
    }
    const parse_entry& o = state.stack[n - 2];
    if (o.kind == token::name && (o.flags & op_type::prefix_mask) && is_term(state.stack[n - 1]) &&
        (n == 2 || !is_term(state.stack[n - 3])))
        return state.stack[n - 1].start;
    return -1;
}

// The clause ended (its end dot at `end`) inside a bracket that is still open: the end came
// where a term was expected, or the closing bracket is missing.
void name_unclosed_bracket(int end) {
    const int open = innermost_open();
    if (open == 0 || state.stack.empty()) return;
    const parse_entry& top = state.stack.back();
    if (top.kind == open || operand_missing() || !is_term(top))
        syntax_error_at("unexpected end of clause", end);
    else
        syntax_error_at(open == token::open_list    ? "missing ]"
                        : open == token::open_curly ? "missing }"
                                                    : "missing )",
                        end);
}

void report_error(const stream_slot& slot, int start_line, machine* m) {
    if (is_text_slot(slot) || services_state.silent_syntax_errors) return;
    flush_all_output(m);
    const size_t n = state.stack.size();
    if (tokenizer.error_code == read_error::incomplete_reduction && state.cause != nullptr) {
        print_located_error(slot, start_line, state.cause, state.cause_position);
    } else if (tokenizer.error_code != read_error::incomplete_reduction || n < 2) {
        // The cause, and the clause up to where it was met.
        print_syntax_error(error_file_name(slot));
    } else if (operand_missing()) {
        print_located_error(slot, start_line, "operand expected", state.stack[n - 1].position);
    } else {
        if (const int clash = priority_clash_position(); clash >= 0)
            print_located_error(slot, start_line, "operator priority clash", clash);
        else
            print_located_error(slot, start_line, "missing operator?",
                                state.first_adjacency >= 0 ? state.first_adjacency
                                                           : state.stack[n - 2].position);
    }
    std::fflush(stdout);
}

void start_read(stream_slot& slot, machine* m) {
    load_cursor(slot, m);
    tokenizer.token_line = slot.line;
    tokenizer.echo.assign(slot_state.cursor.pos, slot_state.cursor.end);
    tokenizer.echo_on = true;
    tokenizer.consumed = 0;
    tokenizer.clause_start = -1;
    tokenizer.error_code = 0;
    state.cause = nullptr;
    state.first_adjacency = -1;
    services_state.input_interrupted = false;
    release_var_table();
    state.stack.clear();
    state.target = m;
    state.end_of_file_atom = interned_atom_cell(interned_atom_id::end_of_file);
}

void finish_read() {
    state.stack.clear();
    store_cursor();
    tokenizer.echo_on = false;
    tokenizer.consumed = -1;
}

}  // namespace

term_cell nil_atom_cell() { return interned_atom_cell(interned_atom_id::nil); }

term_cell make_atom_term(const char* text, machine* m) {
    if (m != nullptr && !atom_length_allowed(m, std::strlen(text))) return nil_atom_cell();
    const char* marker = std::strstr(text, "__M_");
    if (marker != nullptr && marker != text && marker[4] != 0) {
        const std::string name(text, marker);
        const int32_t module = module_index(atom_lookup(0, marker + 4));
        return checked_atom_cell(atom_lookup(module, name.c_str()));
    }
    return checked_atom_cell(atom_lookup(0, text));
}

term_cell make_int_term(int32_t value) { return make_int(value); }

term_cell push_list_cell(machine* m, term_cell head, term_cell tail) {
    if (!room_for(m, 2)) return nil_atom_cell();
    term_cell* pair = m->H;
    pair[0] = head;
    pair[1] = tail;
    m->H += 2;
    return make_list(pair);
}

term_cell push_new_var(machine* m) {
    if (!room_for(m, 1)) return nil_atom_cell();
    term_cell* cell = m->H++;
    make_unbound(cell);
    return make_ref(cell);
}

term_cell var_bindings(machine* m, int arity) {
    term_cell list = nil_atom_cell();
    const int32_t equals = interned_functor(interned_functor_id::equals_2);
    const int64_t need = 5 * static_cast<int64_t>(state.variables.size());
    if (m->heap_limit - m->H < need) {
        state.live_arity = arity;
        if (!grow_heap(m, need)) return 0;
    }
    for (size_t i = state.variables.size(); i-- > 0;) {
        if (!room_for(m, 3)) return 0;
        term_cell* pair = m->H;
        pair[0] = checked_functor_header(equals);
        pair[1] = state.variables[i].name;
        pair[2] = state.variables[i].variable;
        m->H += 3;
        list = push_list_cell(m, make_ref(pair), list);
    }
    return tokenizer.error_code ? 0 : list;
}

void reset_reader_state() { state = reader_state{}; }

void release_var_table() {
    state.variables.clear();
    state.variable_index.clear();
}

term_cell read_term_from_slot(stream_slot& slot, machine* m, int arity) {
    start_read(slot, m);
    state.live_arity = arity;
    state.growth_refused = false;
    const int start_line = slot_state.cursor.line;
    int kind;
    do {
        kind = next_token();
        if (tokenizer.error_code) break;
        make_room_for_token();
        push_token(kind);
    } while (kind != token::end && kind != token::end_of_clause && !tokenizer.error_code);
    make_room_for_token();
    reduce(1400);
    term_cell result = 0;
    if (services_state.input_interrupted || last_read_failed()) {
        // An interrupt cut the input short (the clause read so far is given back), or the
        // source could not be read: the read fails without a message; the interrupt is served
        // next, or the read error raised.
    } else if (kind == token::end && state.stack.size() > 1 && !tokenizer.error_code) {
        set_read_error(read_error::unexpected_eof);
        report_error(slot, start_line, m);
    } else if (!tokenizer.error_code && state.stack.size() == 1 && state.stack.back().term != 0) {
        result = state.stack.back().term;
    } else {
        // The rest of the clause is skipped, up to its end or the end of the input: a token
        // that ended in an error is no end of the input.
        if (kind == token::end_of_clause) name_unclosed_bracket(tokenizer.token_start);
        while (kind != token::end_of_clause && !(kind == token::end && tokenizer.input_ended))
            kind = next_token();
        if (!tokenizer.error_code) set_read_error(read_error::incomplete_reduction);
        report_error(slot, start_line, m);
    }
    finish_read();
    return result;
}
