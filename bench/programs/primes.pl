% Primes below 2000 by the sieve of Eratosthenes over a list.

bench(N) :- primes_repeat(N), primes_answer(Ps), primes_summary(Ps, S), write(S), nl.

% Runs the work n times, keeping nothing: a failure-driven loop, so that no system needs
% last-call optimisation to repeat it many times.
primes_repeat(N) :- primes_count(1, N), \+ \+ primes_answer(_), fail.
primes_repeat(_).

primes_count(I, N) :- I =< N.
primes_count(I, N) :- I < N, J is I + 1, primes_count(J, N).

primes_answer(Ps) :- primes_range(2, 2000, Ns), primes_sieve(Ns, Ps).

primes_sieve([], []).
primes_sieve([P|Xs], [P|Ps]) :- primes_remove(Xs, P, Ys), primes_sieve(Ys, Ps).

primes_remove([], _, []).
primes_remove([X|Xs], P, Ys) :- X mod P =:= 0, !, primes_remove(Xs, P, Ys).
primes_remove([X|Xs], P, [X|Ys]) :- primes_remove(Xs, P, Ys).

primes_range(I, N, []) :- I > N, !.
primes_range(I, N, [I|T]) :- J is I + 1, primes_range(J, N, T).

primes_summary(Ps, primes(count(C), sum(S), last(L))) :-
    primes_count_sum(Ps, 0, C, 0, S, L).

primes_count_sum([P], C0, C, S0, S, P) :- !, C is C0 + 1, S is S0 + P.
primes_count_sum([P|Ps], C0, C, S0, S, L) :-
    C1 is C0 + 1, S1 is S0 + P, primes_count_sum(Ps, C1, C, S1, S, L).
