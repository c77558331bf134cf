% Compile time of query packs by size: a root goal and N branches of four goals each, every
% branch sharing the root's variable, compiled as a flock pack, an adpack, in place whole and
% lazily, for N = 2,000, 4,000 and 10,000; then deep trees (below). Each line: kind, branches
% or depth, processor seconds of compile_pack/2 (statistics(cputime, _)). The compile should
% grow linearly with N.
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
    pack_name(pack_, Kind, N, Name),
    Head =.. [Name, X],
    compile_seconds((Head :- Body), Kind, Seconds),
    format("~w~t~10|~d~t~20|~3f~n", [Kind, N, Seconds]).

% pack_name(+Prefix, +Kind, +N, -Name): the name of the pack of that kind and size.
pack_name(Prefix, Kind, N, Name) :-
    number_codes(N, Cs), atom_codes(A, Cs),
    atom_concat(Prefix, Kind, Base), atom_concat(Base, A, Name).

% compile_seconds(+Clause, +Kind, -Seconds): the processor time compile_pack/2 takes.
compile_seconds(Clause, Kind, Seconds) :-
    garbage_collect,
    statistics(cputime, T0),
    compile_pack(Clause, Kind),
    statistics(cputime, T1),
    Seconds is T1 - T0.

% Deep trees: (true, (w(D) ; (true, (w(D-1) ; ... (true, w(0)))))), a branching point at
% each of D levels, for D = 4,000 and 16,000. The compile should grow linearly with D, within
% a few times the cf kind's.
depths([4000, 16000]).

:- dynamic w/1.

deep(0, (true, w(0))) :- !.
deep(D, (true, (w(D) ; T))) :- D1 is D - 1, deep(D1, T).

time_deep(Kind, D) :-
    deep(D, Body),
    pack_name(deep_, Kind, D, Name),
    compile_seconds((Name :- Body), Kind, Seconds),
    format("deep ~w~t~15|~d~t~25|~3f~n", [Kind, D, Seconds]).

:- kinds(Ks), sizes(Ns),
   forall(( member(K, Ks), member(N, Ns) ), time_compile(K, N)),
   depths(Ds),
   forall(( member(K, Ks), member(D, Ds) ), time_deep(K, D)),
   halt.
