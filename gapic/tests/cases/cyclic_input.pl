% Cyclic lists and terms given to the bridge's predicates that walk them are refused with the
% engine's error terms, nothing is changed, and the session goes on.

:- use_plugin(bridge).

% The formal error of Goal (its culprit left out, since it is cyclic) and the predicate it
% names, or accepted/failed.
outcome(Goal, R) :-
    catch(( call(Goal) -> R = accepted ; R = failed ), error(E, Where), formal(E, Where, R)).
formal(type_error(Type, _), Where, type_error(Type)-Where) :- !.
formal(E, Where, E-Where).

show(Name, Goal) :- outcome(Goal, R), write(Name: R), nl.

:- X = [1|X], show(int_array, register_c_object(int_array, X, _)).
% The culprit is the list given.
:- X = [1|X], catch(register_c_object(int_array, X, _), error(type_error(list, [H|_]), _), true),
   write(culprit_head(H)), nl.
:- X = [1.0, 2.0|X], show(float_array, register_c_object(float_array, X, _)).
:- X = [a|X], show(atom_array, register_c_object(atom_array, X, _)).
:- X = [w(1.0, 1)|X], show(weighted_int_array, register_c_object(weighted_int_array, X, _)).
:- X = [w(1.0, 2.0)|X], show(weighted_float_array, register_c_object(weighted_float_array, X, _)).
:- X = [w(1.0, a)|X], show(weighted_atom_array, register_c_object(weighted_atom_array, X, _)).

% set_list leaves the array as it was.
:- register_c_object(int_array, [7, 8], H), X = [1, 2|X],
   show(int_array_set_list, int_array_set_list(H, X)),
   int_array_get_size(H, N), int_array_get(H, 1, V), write(kept(N, V)), nl.
:- register_c_object(float_array, [0.5], H), X = [1.0|X],
   show(float_array_set_list, float_array_set_list(H, X)),
   float_array_get_size(H, N), write(kept(N)), nl.

:- L = [a, '/'|L], show(append_directory, append_directory(L, _)).
:- X = f(X), show(gapic_print_tab, gapic_print_tab(10, X)).
:- X = [1|X], show(gapic_print_tab_list, gapic_print_tab(10, g(X))).
:- X = f(X), show(gapic_term_size, gapic_term_size(X, _)).
:- X = [1|X], show(gapic_term_size_list, gapic_term_size(g(X), _)).
% The culprit is the term given; Size stays unbound.
:- X = f(X), catch(gapic_term_size(X, S), error(type_error(acyclic_term, C), _), true),
   ( C == X, var(S) -> write(term_size_culprit_ok) ; write(term_size_culprit_wrong) ), nl.

% Typed records: a vector value given as a cyclic list, a struct declared over a cyclic field list.
:- register_c_object(gapic_db_type, (int, int), Int),
   register_c_object(gapic_db_type, (ints, vector(Int, _)), Ints),
   X = [1|X], show(vector_record, register_c_object(gapic_db_object, object(Ints, X), _)).
:- register_c_object(gapic_db_type, (int, int), Int),
   L = [(x, Int)|L], show(struct_type, register_c_object(gapic_db_type, (point, struct(L)), _)).

% Lists that are merely partial or improper keep their message and failure.
:- register_c_object(int_array, [], H), show(partial, int_array_set_list(H, [1|_])).
:- write(alive), nl.
