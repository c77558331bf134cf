% A file loaded once, by any loading built-in (consult/1, [F], ensure_loaded/1), is not loaded
% again by ensure_loaded/1, under any name that reaches it; consult/1 loads it again.
:- dynamic(loads/1).
loads(F, N) :- findall(F, loads(F), L), length(L, N).

:- consult(loaded_once_a), ensure_loaded(loaded_once_a), loads(a, N), write(consult_then_ensure(N)), nl.
:- [loaded_once_b], ensure_loaded('loaded_once_b.pl'), ensure_loaded(['./loaded_once_b']),
   loads(b, N), write(list_then_ensure(N)), nl.
:- ensure_loaded(loaded_once_c), ensure_loaded(loaded_once_c), loads(c, N), write(ensure_twice(N)), nl.
:- consult(loaded_once_c), ensure_loaded(loaded_once_c), loads(c, N), write(consult_after_ensure(N)), nl.
:- findall(X, once_c(X), L), write(L), nl.
