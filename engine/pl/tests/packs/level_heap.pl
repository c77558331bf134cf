% A learner's loop of compiles and calls that keeps a choicepoint now and then (here one each
% round, as an adpack run that succeeds leaves its caller's alternative): what is live stays
% level, so the heap does too, however far the stacks the collections walk grow past its free
% part, for every pack kind.
w(_).
body(N, (member(X, [1,2,3]), (X >= 2, w(a(X, N)) ; member(Y, [p,q]), !, w(b(X, Y)) ; w(d(N))))).

rounds(_, 0) :- !.
rounds(K, N) :-
    body(N, B),
    compile_pack((lh(Z) :- (Z = N, B)), K),
    ( lh(N) ; true ),
    ( true ; true ),
    N1 is N - 1,
    rounds(K, N1).

heap_size(S) :- garbage_collect, statistics(heap, [S|_]).

:- forall(member(K, [cf, lazy, flock, adpack]),
          ( heap_size(S0),
            \+ \+ ( rounds(K, 2500), heap_size(S1),
                    ( S1 =:= S0 -> write(K-level) ; write(K-S0/S1) ), nl ) )).
