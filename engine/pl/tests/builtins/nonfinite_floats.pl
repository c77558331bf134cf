% Infinite and NaN floats read back as the same float through every writer: each writer's text
% of terms holding them is read again and compared with the terms (NaN equals NaN here).

nonfinite_floats([P, N, Q, R]) :- P is 1 / 0, N is -1 / 0.0, Q is 0 / 0, R is sqrt(-1).

shapes(X, [X, f(X), [a, X], - X, 1 - X, X - 1, X + -1.5, g(- (X)), -(-(X)), [X|X]]).

terms(Ts) :- nonfinite_floats(Xs), findall(T, ( member(X, Xs), shapes(X, S), member(T, S) ), Ts).

% Through a stream: each writer's text of each term, then read/1.
stream_round_trip(W, Ts) :-
    open('nonfinite_floats.txt', write, O),
    forall(member(T, Ts), ( call(W, O, T), write(O, ' .'), nl(O) )),
    close(O),
    open('nonfinite_floats.txt', read, I),
    read_all(I, Rs),
    close(I),
    (   Rs == Ts -> true ; writeq(differs(W)), nl ).

read_all(I, Rs) :- read(I, T), ( T == end_of_file -> Rs = [] ; Rs = [T|Rs1], read_all(I, Rs1) ).

% Through a text: format's ~q, ~p and ~w, and term_to_atom/2.
text(term_to_atom, T, A) :- !, term_to_atom(T, A).
text(F, T, A) :- format(atom(A), F, [T]).

text_round_trip(W, T) :-
    text(W, T, A),
    (   catch(term_to_atom(R, A), E, (writeq(W-A-E), nl, fail)), R == T -> true
    ;   writeq(differs(W, A)), nl
    ).

run :-
    terms(Ts),
    forall(member(W, [writeq, print, write_canonical, write]), stream_round_trip(W, Ts)),
    forall(( member(T, Ts), member(W, ['~q', '~p', '~w', term_to_atom]) ), text_round_trip(W, T)),
    write(round_trips_done), nl,
    % The spellings; what is no such spelling reads as before.
    nonfinite_floats([P, N, Q, _]),
    writeq([P, N, Q, a- P, a- N, a-P]), nl,
    forall(spelling(A),
           (   catch(term_to_atom(T, A), error(E, _), T = error(E)) -> writeq(A = T), nl
           ;   writeq(A - failed), nl
           )),
    term_to_atom(Inf, '1.0Inf'), term_to_atom(NaN, '1.5NaN'),
    (   float(Inf), Inf > 1.0e308, Inf =:= P, float(NaN), NaN == Q -> write(values_ok)
    ;   write(values_wrong)
    ),
    nl,
    number_texts.

spelling(A) :-
    member(A, ['1.0Inf', '-1.0Inf', '- 1.0Inf', '1.5NaN', '-1.5NaN', '2.5Inf', '0.5NaN',
               '1.0Infinity', '1.0Inf0', '1.0InfX', '1.5NaN_', '1.0e5Inf', '1.0 Inf',
               'inf', 'f(1.0Inf,1.5NaN)']).

% number_codes/2, number_chars/2 and atom_number/2 read the text they (and the writers) give
% back as the same float, and each spelling as the reader reads a number (else a syntax error,
% or a failure of atom_number/2). Each line: the spelling, then the three built-ins' answers.
number_texts :-
    nonfinite_floats(Xs),
    forall(member(X, Xs), number_round_trips(X)),
    write(number_round_trips_done), nl,
    forall(spelling(A), ( number_readings(A, Rs), writeq(A = Rs), nl )).

number_round_trips(X) :-
    format(atom(W), '~w', [X]),
    forall(member(B, [number_codes, number_chars, atom_number]),
           (   to_text(B, X, T1), from_text(B, T1, Y1), Y1 == X,
               of_kind(B, W, T2), from_text(B, T2, Y2), Y2 == X -> true
           ;   writeq(differs(B, X)), nl
           )).

to_text(number_codes, X, T) :- number_codes(X, T).
to_text(number_chars, X, T) :- number_chars(X, T).
to_text(atom_number, X, T) :- atom_number(T, X).
from_text(number_codes, T, X) :- number_codes(X, T).
from_text(number_chars, T, X) :- number_chars(X, T).
from_text(atom_number, T, X) :- atom_number(T, X).
of_kind(number_codes, A, T) :- atom_codes(A, T).
of_kind(number_chars, A, T) :- atom_chars(A, T).
of_kind(atom_number, A, A).

number_readings(A, Rs) :-
    findall(R, ( member(B, [number_codes, number_chars, atom_number]), of_kind(B, A, T),
                 reading(from_text(B, T, X), X, R) ),
            Rs).

reading(G, X, R) :- catch(( G -> R = X ; R = failed ), error(E, _), R = error(E)).

:- run.
