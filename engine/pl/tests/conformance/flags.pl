% Flags and character conversion. The engine fixes most values (28-bit integers, truncating
% //, at most 255 arguments, an undefined predicate reported and failing, double-quoted text
% as codes, no character conversion by the reader): such a flag can be set to its own value
% only, and another value is refused with a permission error.

flags_case(current_prolog_flag(bounded, X), [X = true]).
flags_case(current_prolog_flag(max_integer, X), [X = 134217727]).
flags_case(current_prolog_flag(min_integer, X), [X = -134217728]).
flags_case(current_prolog_flag(integer_rounding_function, X), [X = toward_zero]).
flags_case(current_prolog_flag(max_arity, X), [X = 255]).
flags_case(current_prolog_flag(char_conversion, X), [X = off]).
flags_case(current_prolog_flag(debug, X), [X = off]).
flags_case(current_prolog_flag(unknown, X), [X = warning]).
flags_case(current_prolog_flag(double_quotes, X), [X = codes]).
flags_case((current_prolog_flag(max_integer, M), X is M + 1, X < M), true).
flags_case(current_prolog_flag(5, _), error(type_error(atom, 5))).
flags_case(current_prolog_flag(no_such_flag, _), error(domain_error(prolog_flag, no_such_flag))).
flags_case((current_prolog_flag(F, _), F == bounded), true).
flags_case(set_prolog_flag(_, off), error(instantiation_error)).
flags_case(set_prolog_flag(debug, _), error(instantiation_error)).
flags_case(set_prolog_flag(5, off), error(type_error(atom, 5))).
flags_case(set_prolog_flag(date, 'July 1999'), error(domain_error(prolog_flag, date))).
flags_case(set_prolog_flag(debug, trace), error(domain_error(flag_value, debug+trace))).
flags_case(set_prolog_flag(bounded, false), error(permission_error(modify, flag, bounded))).
flags_case(set_prolog_flag(max_integer, 5), error(permission_error(modify, flag, max_integer))).
flags_case(set_prolog_flag(unknown, error), error(permission_error(modify, flag, unknown))).
flags_case(set_prolog_flag(unknown, warning), true).
flags_case(set_prolog_flag(double_quotes, codes), true).
flags_case(set_prolog_flag(double_quotes, atom), error(permission_error(modify, flag, double_quotes))).
flags_case((set_prolog_flag(debug, on), current_prolog_flag(debug, X), set_prolog_flag(debug, off)), [X = on]).
flags_case(char_conversion(a, a), true).
flags_case(char_conversion(a, b), error(permission_error(modify, flag, char_conversion))).
flags_case(char_conversion(_, a), error(instantiation_error)).
flags_case(char_conversion(ab, a), error(representation_error(character))).
flags_case(current_char_conversion(_, _), fail).
flags_case(current_char_conversion(1, _), error(type_error(character, 1))).
