% Conformance suite of the core built-ins. Each table file holds cases
% Area_case(Goal, Expected), where Expected is one of
%   true               Goal succeeds
%   fail               Goal fails
%   Bindings           a list of Var = Value: the first solution binds the variables so
%                      (values compared up to the names of their variables)
%   all(T, L)          the solutions of Goal give the instances L of T, in order
%   error(E)           Goal raises error(E, _) (E a pattern)
%   ball(B)            Goal raises B
% Every failing case is reported on one line; the last line sums up.

:- consult(control).
:- consult(terms).
:- consult(atoms).
:- consult(arith).
:- consult(database).
:- consult(text).
:- consult(solutions).
:- consult(flags).
:- consult(streams).
:- consult(cyclic_lists).
:- consult(library).

area(control, control_case).
area(terms, terms_case).
area(atoms, atoms_case).
area(arith, arith_case).
area(database, database_case).
area(text, text_case).
area(solutions, solutions_case).
area(flags, flags_case).
area(streams, streams_case).
area(cyclic_lists, cyclic_case).
area(library, library_case).

run_all :-
    nb_setval(failed, 0),
    (   area(Area, Table), call(Table, Goal, Expected),
        run_case(Area, Goal, Expected),
        fail
    ;   true
    ),
    nb_getval(failed, F),
    (   F =:= 0 -> write('conformance: all cases passed') ; write('conformance: failed cases: '), write(F) ),
    nl.

run_case(Area, Goal, Expected) :-
    copy_term(Goal-Expected, G-E),
    outcome(G, E, Got),
    (   agrees(E, Got) -> true
    ;   nb_getval(failed, F0), F is F0 + 1, nb_setval(failed, F),
        write('FAIL '), write(Area), write(': '), writeq(Goal),
        write('  expected '), writeq(Expected), write(', got '), writeq(Got), nl
    ).

% outcome(Goal, Expected, Got): what Goal did, in the form the expectation asks for.
outcome(G, all(T, _), Got) :- !,
    catch(( findall(T, G, L), Got = all(T, L) ), B, Got = ball(B)).
outcome(G, E, Got) :-
    catch(( call(G) -> Got0 = true ; Got0 = fail ), B, Got0 = ball(B)),
    (   Got0 == true, is_bindings(E) -> bindings_of(E, Got) ; Got = Got0 ).

is_bindings([]).
is_bindings([_ = _|_]).
bindings_of([], []).
bindings_of([V = _|Bs], [V|Vs]) :- bindings_of(Bs, Vs).

agrees(true, true).
agrees(fail, fail).
agrees(error(E), ball(B)) :- \+ \+ B = error(E, _).
agrees(ball(E), ball(B)) :- \+ \+ B = E.
agrees(all(T, L), all(T, Got)) :- variant(L, Got).
agrees(Bs, Vs) :- is_bindings(Bs), values(Bs, Expected), variant(Expected, Vs).

values([], []).
values([_ = X|Bs], [X|Xs]) :- values(Bs, Xs).

% Text written by a goal, and terms read from a text, through a scratch file.
written(Goal, Text) :-
    open('scratch.txt', write, S),
    current_output(Old),
    set_output(S),
    (   catch(Goal, B, true) -> true ; true ),
    set_output(Old),
    close(S),
    file_codes('scratch.txt', Codes),
    atom_codes(Text, Codes),
    (   nonvar(B) -> throw(B) ; true ).

file_codes(File, Codes) :-
    open(File, read, S),
    get_code(S, C),
    codes_from(C, S, Codes),
    close(S).
codes_from(-1, _, []) :- !.
codes_from(C, S, [C|Cs]) :- get_code(S, C1), codes_from(C1, S, Cs).

read_from(Text, Term, Options) :-
    open('scratch.txt', write, S), write(S, Text), close(S),
    open('scratch.txt', read, R),
    catch(read_term(R, Term, Options), B, true),
    close(R),
    (   nonvar(B) -> throw(B) ; true ).

% The same through read/2, and through read/1 on the current input.
% bar_op_read(Text, Term): Text read while the bar is the infix operator of priority 1100.
bar_op_read(Text, Term) :-
    op(1100, xfy, '|'),
    catch(read_from(Text, T, []), B, true),
    op(0, xfy, '|'),
    (   nonvar(B) -> throw(B) ; Term = T ).

read2_from(Text, Term) :-
    open('scratch.txt', write, S), write(S, Text), close(S),
    open('scratch.txt', read, R),
    catch(read(R, T), B, true),
    close(R),
    (   nonvar(B) -> throw(B) ; Term = T ).
read1_from(Text, Term) :-
    open('scratch.txt', write, S), write(S, Text), close(S),
    open('scratch.txt', read, R),
    current_input(Old),
    set_input(R),
    catch(read(T), B, true),
    set_input(Old),
    close(R),
    (   nonvar(B) -> throw(B) ; Term = T ).

:- run_all.
