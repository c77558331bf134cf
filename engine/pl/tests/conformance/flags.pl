% Flags and character conversion. The engine fixes some values (28-bit integers, truncating
% //, at most 255 arguments): such a flag cannot be set. unknown, double_quotes,
% char_conversion and debug can; a case that changes one puts it back (flags_with/3).

flags_case(current_prolog_flag(bounded, X), [X = true]).
flags_case(current_prolog_flag(max_integer, X), [X = 134217727]).
flags_case(current_prolog_flag(min_integer, X), [X = -134217728]).
flags_case(current_prolog_flag(integer_rounding_function, X), [X = toward_zero]).
flags_case(current_prolog_flag(max_arity, X), [X = 255]).
flags_case(current_prolog_flag(char_conversion, X), [X = off]).
flags_case(current_prolog_flag(debug, X), [X = off]).
flags_case(current_prolog_flag(unknown, warning), true).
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
flags_case(set_prolog_flag(unknown, warning), true).
flags_case(set_prolog_flag(double_quotes, codes), true).
flags_case(set_prolog_flag(unknown, foo), error(domain_error(flag_value, unknown+foo))).
flags_case(set_prolog_flag(double_quotes, foo), error(domain_error(flag_value, double_quotes+foo))).
flags_case(set_prolog_flag(char_conversion, foo), error(domain_error(flag_value, char_conversion+foo))).
% unknown: a call to a predicate that has no definition (compiled, or through call/1) raises
% an existence error under error, fails under fail, is reported and fails under warning (the
% default). A dynamic predicate without clauses exists and fails.
flags_case(flags_with(unknown, error, current_prolog_flag(unknown, V)), [V = error]).
flags_case(flags_with(unknown, error, flags_missing_compiled), error(existence_error(procedure, flags_no_such/1))).
flags_case(flags_with(unknown, error, call(flags_no_such, 2)), error(existence_error(procedure, flags_no_such/1))).
flags_case(flags_with(unknown, error, flags_no_such_atom), error(existence_error(procedure, flags_no_such_atom/0))).
flags_case(flags_with(unknown, error, catch(flags_missing_compiled, error(E, C), true)), [E = existence_error(procedure, flags_no_such/1), C = flags_no_such/1]).
flags_case(flags_with(unknown, error, flags_dynamic(_)), fail).
flags_case(flags_with(unknown, fail, flags_missing_compiled), fail).
flags_case(flags_with(unknown, fail, call(flags_no_such, 3)), fail).
flags_case(flags_with(unknown, fail, current_prolog_flag(unknown, V)), [V = fail]).
flags_case(flags_with(unknown, warning, flags_missing_compiled), fail).
% So too a goal of more arguments than a call passes in registers (250 to 255); a dynamic
% predicate of so many arguments is called.
flags_case(flags_with(unknown, error, (functor(G, flags_wide, 250), call(G))), error(existence_error(procedure, flags_wide/250))).
flags_case(flags_with(unknown, fail, (functor(G, flags_wide, 255), call(G))), fail).
flags_case((functor(G, flags_wide_dynamic, 253), arg(253, G, z), assertz(G), functor(H, flags_wide_dynamic, 253), call(H), arg(253, H, X)), [X = z]).
% double_quotes: what the reader makes of double-quoted text, for every term read afterwards.
flags_case(flags_with(double_quotes, chars, read_from('f("ab", ""). ', T, [])), [T = f([a, b], [])]).
flags_case(flags_with(double_quotes, atom, read_from('f("ab", ""). ', T, [])), [T = f(ab, '')]).
flags_case(flags_with(double_quotes, codes, read_from('f("ab", ""). ', T, [])), [T = f([0'a, 0'b], [])]).
flags_case(flags_with(double_quotes, atom, read_from('f("it''s\\n"). ', T, [])), [T = f('it''s\n')]).
flags_case(flags_with(double_quotes, chars, current_prolog_flag(double_quotes, V)), [V = chars]).
% char_conversion/2: the table the reader applies while the flag char_conversion is on, to
% the characters outside quoted text; a character converted to itself is not converted.
flags_case(flags_converting(q, r, current_char_conversion(q, X)), [X = r]).
flags_case(flags_converting(q, r, findall(I-O, current_char_conversion(I, O), L)), [L = [q-r]]).
flags_case(flags_converting(q, r, read_from('q(q, \'q\', "q"). ', T, [])), [T = q(q, q, [0'q])]).
flags_case(flags_converting(q, r, flags_with(char_conversion, on, read_from('q(q, \'q\', "q", 0\'q). ', T, []))), [T = r(r, q, [0'q], 0'q)]).
flags_case(flags_converting(q, r, flags_with(char_conversion, on, read_from('qq+q. ', T, []))), [T = rr+r]).
flags_case((char_conversion(q, r), char_conversion(q, q), current_char_conversion(q, _)), fail).
flags_case(flags_with(char_conversion, on, current_prolog_flag(char_conversion, V)), [V = on]).
flags_case((set_prolog_flag(debug, on), current_prolog_flag(debug, X), set_prolog_flag(debug, off)), [X = on]).
flags_case(char_conversion(a, a), true).
flags_case(char_conversion(_, a), error(instantiation_error)).
flags_case(char_conversion(ab, a), error(representation_error(character))).
flags_case(current_char_conversion(_, _), fail).
flags_case(current_char_conversion(1, _), error(type_error(character, 1))).

flags_missing_compiled :- flags_no_such(1).
:- dynamic flags_dynamic/1.

% flags_with(Flag, Value, Goal): Goal run once with Flag set to Value; the flag is put back
% whatever Goal does.
flags_with(F, V, G) :-
    current_prolog_flag(F, Old),
    set_prolog_flag(F, V),
    catch(( call(G) -> R = true ; R = fail ), B, R = ball(B)),
    set_prolog_flag(F, Old),
    flags_outcome(R).
flags_outcome(true).
flags_outcome(ball(B)) :- throw(B).

% flags_converting(In, Out, Goal): Goal run once while the table converts In to Out.
flags_converting(In, Out, G) :-
    char_conversion(In, Out),
    catch(( call(G) -> R = true ; R = fail ), B, R = ball(B)),
    char_conversion(In, In),
    flags_outcome(R).
