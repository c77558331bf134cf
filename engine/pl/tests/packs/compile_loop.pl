% compile_pack/2 is deterministic in every kind: a recursive loop of compiles (as a learner
% writes one) leaves no choicepoint behind, so the terms of the earlier compiles are not kept.

r(_, 0) :- !.
r(K, N) :-
    compile_pack((lk(X) :- (member(X, [1, 2, 3]), (X > 1, true ; X < 3, true))), K),
    N1 is N - 1,
    r(K, N1).

used_choicepoints(C) :- statistics(cp, [_, C|_]).

% Each kind once before it is measured: what a first call sets up is not the loop's.
:- forall(member(K, [flock, adpack, cf, lazy]),
          ( r(K, 1), used_choicepoints(C0), r(K, 50), used_choicepoints(C1), D is C1 - C0,
            findall(X, ( lk(X) ; true ), _),
            write(K-D), nl )).
