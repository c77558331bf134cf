% Hostile input: deep and cyclic terms through every walker and the writer, and inputs that once
% gave a silent wrong result. Each case states the outcome it requires:
%   true / fail        the goal succeeds / fails
%   error(E)           the goal raises error(E, _) (E a pattern)
% Every case that does not give its outcome is reported; the last line sums up.

:- initialization(run_all).

% deep(N, T): f(f(...f(a)...)) N levels deep; conj(N, C): a conjunction of N goals.
deep(0, a) :- !.
deep(N, f(T)) :- M is N - 1, deep(M, T).
conj(0, true) :- !.
conj(N, (a, C)) :- M is N - 1, conj(M, C).

% The length and the text of what a goal writes, through a scratch file.
written_length(Goal, N) :-
    open('scratch.txt', write, S),
    current_output(Old),
    set_output(S),
    (   catch(Goal, _, true) -> true ; true ),
    set_output(Old),
    close(S),
    file_codes('scratch.txt', Cs),
    length(Cs, N).

file_codes(File, Codes) :-
    open(File, read, S),
    get_code(S, C),
    codes_from(C, S, Codes),
    close(S).
codes_from(-1, _, []) :- !.
codes_from(C, S, [C|Cs]) :- get_code(S, C1), codes_from(C1, S, Cs).

writes(Goal, Text) :-
    open('scratch.txt', write, S),
    current_output(Old),
    set_output(S),
    (   catch(Goal, _, true) -> true ; true ),
    set_output(Old),
    close(S),
    file_codes('scratch.txt', Cs),
    atom_codes(Text, Cs).

% --- deep terms --------------------------------------------------------------------------------
hostile_case(write_deep_term, (deep(100000, T), written_length(write(T), N), N =:= 300001), true).
hostile_case(writeq_long_conjunction, (conj(100000, C), written_length(writeq(C), N), N =:= 200004), true).
hostile_case(print_deep_ball, (deep(60000, T), catch(throw(T), B, true), written_length(print(B), N), N =:= 180001), true).
hostile_case(deep_ball_caught, (deep(60000, T), catch(throw(T), B, true), B == T), true).

% --- cyclic terms ------------------------------------------------------------------------------
hostile_case(unify_cyclic_equal, (X = f(X, a), Y = f(Y, a), X = Y), true).
hostile_case(unify_cyclic_unfolded, (X = f(X), Y = f(f(Y)), X = Y), true).
hostile_case(unify_cyclic_differs, (X = f(X, a), Y = f(Y, b), X = Y), fail).
hostile_case(identical_cyclic, (X = [a|X], Y = [a, a|Y], X == Y), true).
hostile_case(not_identical_cyclic, (X = [a|X], Y = [a, b|Y], X \== Y), true).
hostile_case(compare_cyclic, (X = f(X, a), Y = f(Y, b), compare(O, X, Y), O == (<)), true).
hostile_case(sort_cyclic, (X = f(X), Y = g(Y), msort([Y, X, Y], L), L = [A|_], A == X), true).
hostile_case(ground_cyclic, (X = f(X, a), ground(X)), true).
hostile_case(nonground_cyclic, (X = f(X, _), ground(X)), fail).
hostile_case(term_variables_cyclic, (X = f(X, V, W, V), term_variables(X, Vs), msort(Vs, S), msort([V, W], S)), true).
hostile_case(copy_term_cyclic, (X = f(X, V), copy_term(X, C), C = f(C1, W), C1 == C, var(W), W \== V), true).
hostile_case(findall_cyclic, (X = [a|X], findall(X, true, [L]), L = [a|L2], L2 == L), true).
hostile_case(throw_cyclic, (X = f(X), catch(throw(X), B, true), B = f(B1), B1 == B), true).
hostile_case(global_variable_cyclic, (X = f(X), nb_setval(k, X), nb_getval(k, Y), Y = f(Y1), Y1 == Y), true).
hostile_case(assert_cyclic, (X = f(X), assertz(p(X))), error(type_error(acyclic_term, _))).
hostile_case(acyclic_term_cyclic, (X = f(a, X), acyclic_term(X)), fail).
hostile_case(acyclic_term_shared, (X = f(Y, Y), Y = g(Z, Z), acyclic_term(X)), true).
hostile_case(write_cyclic, (X = f(X), writes(write(X), T), sub_atom(T, _, _, 0, '( ... )))))))))))')), true).
hostile_case(write_cyclic_list, (X = [a|X], writes(write(X), T), T == '[a,a,a,a,a,a,a,a,a,a| ... ]'), true).

% --- once silent wrong results ------------------------------------------------------------------
hostile_case(nul_in_quoted_atom, read_text('f(''a\\0\\b'').', _), error(syntax_error(_))).
hostile_case(nul_code_in_string_kept, (read_text('f("a\\0\\b").', f(S)), S == [97, 0, 98]), true).
hostile_case(name_code_too_large, name(_, [300, 97]), error(representation_error(character_code))).
hostile_case(name_code_zero, name(_, [97, 0]), error(representation_error(character_code))).
hostile_case(name_long_text, (length(L, 400), fill(L, 0'x), name(A, L), atom_length(A, 400)), true).
hostile_case(close_full_device, (open('/dev/full', write, S), write(S, hello), nl(S), close(S)),
             error(system_error(io_error(write, '/dev/full')))).
hostile_case(flush_full_device, (open('/dev/full', write, S), write(S, hello),
                                 catch(flush_output(S), E, (close(S), throw(E)))),
             error(system_error(io_error(write, '/dev/full')))).
hostile_case(ball_with_frozen_variable,
             (freeze(X, write(a)), catch(throw(f(X)), f(Y), true), frozen(Y, G), G == write(a)),
             true).
hostile_case(ball_keeps_frozen_goal,
             (freeze(X, nb_setval(woken, yes)), nb_setval(woken, no),
              catch(throw(f(X)), f(Y), true), Y = 1, nb_getval(woken, W), W == yes),
             true).
hostile_case(findall_keeps_frozen_goal,
             (freeze(X, write(a)), findall(X, true, [Y]), frozen(Y, G), G == write(a)),
             true).
hostile_case(findall_copy_wakes,
             (freeze(X, nb_setval(woken, X)), nb_setval(woken, no),
              findall(f(X, X), member(_, [1, 2]), [f(A, B), _]), A = 7, nb_getval(woken, W), W == 7, B == 7),
             true).
hostile_case(findall_keeps_any_attribute,
             (put_attr(X, m, v(X, Z)), findall(X-Z, true, L), attribute_copied(L, X, Z)),
             true).
hostile_case(bagof_keeps_frozen_goal,
             (freeze(X, write(a)), bagof(X-K, member(K, [1, 2]), [Y-1, _]), frozen(Y, G), G == write(a)),
             true).
hostile_case(bagof_groups_frozen_witnesses,
             (freeze(F, true), bagof(X, member(X-F, [1-F, 2-F]), L), L == [1, 2]),
             true).
hostile_case(open_unset_variable, open('$ZEFO_UNSET_I16/etc/hostname', read, _),
             error(existence_error(environment_variable, 'ZEFO_UNSET_I16'))).
hostile_case(consult_unset_variable, consult('$ZEFO_UNSET_I16/etc/hostname'),
             error(existence_error(environment_variable, 'ZEFO_UNSET_I16'))).

fill([], _).
fill([X|Xs], X) :- fill(Xs, X).

% The first element E-Z is a copy of X-Z0 whose attribute is v(E, Z). The head takes the
% element as it is: unifying E with a new variable would bind E to it (and drop the attribute).
attribute_copied([E-Z|_], X, Z0) :- get_attr(E, m, V), V == v(E, Z), E \== X, Z \== Z0.

% read_text(Text, T): T read from a file holding Text.
read_text(Text, T) :-
    open('scratch.txt', write, S), write(S, Text), nl(S), close(S),
    open('scratch.txt', read, R),
    catch(read_term(R, T, []), B, true),
    close(R),
    (   nonvar(B) -> throw(B) ; true ).

run_all :-
    nb_setval(failed, 0),
    (   hostile_case(Name, Goal, Expected),
        run_case(Name, Goal, Expected),
        fail
    ;   true
    ),
    nb_getval(failed, F),
    (   F =:= 0 -> write('hostile: all cases passed') ; write('hostile: failed cases: '), write(F) ),
    nl.

run_case(Name, Goal, Expected) :-
    catch(( call(Goal) -> Got0 = true ; Got0 = fail ), B, Got0 = ball(B)),
    (   agrees(Expected, Got0) -> true
    ;   nb_getval(failed, F0), F is F0 + 1, nb_setval(failed, F),
        write('FAIL '), write(Name), write(': got '), print_outcome(Got0), nl
    ).

agrees(true, true).
agrees(fail, fail).
agrees(error(E), ball(B)) :- \+ \+ B = error(E, _).

print_outcome(ball(B)) :- !, write(ball), write(' '), ( acyclic_term(B) -> writeq(B) ; write(cyclic) ).
print_outcome(G) :- write(G).
