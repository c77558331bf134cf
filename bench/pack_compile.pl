% Compile time of query packs by size: a root goal and N branches of four goals each, every
% branch sharing the root's variable, compiled as a flock pack, an adpack, in place whole and
% lazily, for N = 2,000, 4,000 and 10,000. Each line: kind, branches, processor seconds of
% compile_pack/2 (statistics(cputime, _)). The compile should grow linearly with N.
%
% usage: plurn bench/pack_compile.pl   (prints the table and halts)

:- dynamic hit/1.

sizes([2000, 4000, 10000]).
kinds([flock, adpack, cf, lazy]).

branch(X, I, (X > I, Y is X + I, Y > 0, assertz(hit(I)))).
disj([B], B) :- !.
disj([B|Bs], (B ; T)) :- disj(Bs, T).

pack(N, X, (X1 = X, X1 > 0, T)) :-
    numlist(1, N, Is),
    maplist(branch(X), Is, Bs),
    disj(Bs, T).

time_compile(Kind, N) :-
    pack(N, X, Body),
    number_codes(N, Cs), atom_codes(A, Cs),
    atom_concat(pack_, Kind, Base), atom_concat(Base, A, Name),
    Head =.. [Name, X],
    garbage_collect,
    statistics(cputime, T0),
    compile_pack((Head :- Body), Kind),
    statistics(cputime, T1),
    Seconds is T1 - T0,
    format("~w~t~10|~d~t~20|~3f~n", [Kind, N, Seconds]).

:- kinds(Ks), sizes(Ns),
   forall(( member(K, Ks), member(N, Ns) ), time_compile(K, N)),
   halt.
