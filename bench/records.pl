% Erasing recorded terms at scale. Each line names a measure and gives its processor time in
% milliseconds:
%   background(B): 1,000 terms recorded under one key erased one by one, beside B records under
%                  other keys;
%   one_key(N, Order): N terms recorded under one key, all erased, oldest or newest first;
%   rounds(K, R, N): R rounds of recording N terms under K keys in turn and erasing them,
%                    beside one record under each of the K keys.
% run/0 makes every measure; the answers checked alongside show that nothing was lost.

run :-
    forall(member(B, [0, 20000, 80000, 200000]), background(B)),
    forall(member(N, [1000, 2000, 4000, 8000]), ( one_key(N, oldest), one_key(N, newest) )),
    rounds(100000, 50, 20000).

ms(T0, Ms) :- statistics(cputime, T1), Ms is round((T1 - T0) * 1000).

show(Measure, Ms, Check) :-
    write(Measure), write(' '), write(Ms), write(' '), write(Check), nl, flush_output.

record_n(0, _, Rs, Rs) :- !.
record_n(I, Key, Rs0, Rs) :- recordz(Key, t(I), R), J is I - 1, record_n(J, Key, [R|Rs0], Rs).

% The background records are under the integer keys 1 to B, one each (of a compound key only the
% name and arity count).
background_n(0) :- !.
background_n(I) :- recordz(I, x, _), J is I - 1, background_n(J).

erase_all([]).
erase_all([R|Rs]) :- erase(R), erase_all(Rs).

count(Key, N) :- findall(x, recorded(Key, _), L), length(L, N).

background(B) :-
    background_n(B),
    record_n(1000, k, [], Rs0), reverse(Rs0, Rs),
    statistics(cputime, T0), erase_all(Rs), ms(T0, Ms),
    count(k, Left),
    show(background(B), Ms, left(Left)),
    forall(between(1, B, I), forall(recorded(I, _, R), erase(R))).

one_key(N, Order) :-
    record_n(N, one, [], Newest),
    ( Order == oldest -> reverse(Newest, Rs) ; Rs = Newest ),
    statistics(cputime, T0), erase_all(Rs), ms(T0, Ms),
    count(one, Left),
    show(one_key(N, Order), Ms, left(Left)).

rounds(K, R, N) :-
    forall(between(1, K, I), recordz(I, x, _)),
    statistics(cputime, T0),
    forall(between(1, R, _), round(K, N)),
    ms(T0, Ms),
    findall(x, (between(1, K, I), recorded(I, _)), L), length(L, Left),
    show(rounds(K, R, N), Ms, left(Left)).

round(K, N) :-
    findall(Ref, ( between(1, N, I), Key is I mod K + 1, recordz(Key, y(I), Ref) ), Refs),
    erase_all(Refs).
