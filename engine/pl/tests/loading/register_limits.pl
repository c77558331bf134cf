% Clauses and directives that need many registers, consulted from a source written here (its
% lines are long). A unification of a variable met nowhere else needs none: 300 of them
% between two calls load and run. Constants need none either, in a directive as in a clause
% body or head: five lists of 50 distinct floats. A directive that truly needs more than there
% are (300 variables, each met twice) is refused with its file, and does not run; the
% directives around it do.
:- initialization(main).
:- dynamic count/1, ran/1.

count(0).
inc :- retract(count(N)), N1 is N + 1, assertz(count(N1)).
sums(A, B, C, D, E) :-
    maplist(sum_list, [A, B, C, D, E], Ss), assertz(ran(sums(Ss))).

main :-
    open('many_registers.pl', write, S),
    write(S, ':- assertz(ran(before)).'), nl(S),
    write(S, 'h :- inc'),
    forall(between(0, 299, I), format(S, ', _ = ~d, ~d = _, _ = f(_, ~d)', [I, I, I])),
    write(S, ', inc.'), nl(S),
    floats(Fs),
    format(S, ':- sums(~q, ~q, ~q, ~q, ~q).~n', Fs),
    format(S, 'body :- sums(~q, ~q, ~q, ~q, ~q).~n', Fs),
    format(S, 'head(~q, ~q, ~q, ~q, ~q).~n', Fs),
    length(Vs, 300),
    format(S, ':- assertz(ran(refused)), X = ~q, X = ~q.~n', [Vs, Vs]),
    write(S, ':- assertz(ran(after)).'), nl(S),
    close(S),
    consult(many_registers),
    ( h -> count(C), writeq(h(C)) ; writeq(h_failed) ), nl,
    body,
    floats(Fs),
    H =.. [head|Fs],
    ( call(H) -> writeq(head_matches) ; writeq(head_fails) ), nl,
    findall(R, ran(R), Rs),
    forall(member(R, Rs), ( writeq(R), nl )).

floats(Fs) :- findall(L, ( between(0, 4, I), findall(F, ( between(1, 50, J), F is I * 50 + J + 0.5 ), L) ), Fs).
