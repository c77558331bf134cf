% library(array): arrays made, read, changed in place (undone on backtracking), converted.
:- use_module(library(array)).

% t(Goal): Goal as it succeeded, failed(Goal) or caught(Error), variables shown as letters.
t(G) :-
    catch(( call(G) -> R = G ; R = failed(G) ), E, R = caught(E)),
    '$numbervars'(R, 0, _), writeq(R), nl.

case((new_array(3, A), array_set(A, 2, x), array_get(A, 2, _X), array_size(A, _N))).
case((list_to_array([a, b, c], A), array_to_list(A, _L))).
% A change is undone on backtracking.
case((list_to_array([a, b], A), ( array_set(A, 1, z), fail ; true ), array_to_list(A, _L))).
% Beyond the 255 arguments of functor/3.
case(big_array(_, _)).
case(new_array(0, _)).
case(new_array(500001, _)).
case(new_array(x, _)).
case(array_get(foo(a), 1, _)).
case((new_array(2, A), array_get(A, 3, _))).
case((new_array(2, A), array_set(A, 0, v))).
case((new_array(2, A), array_get(A, _, _))).
case(list_to_array([a|_], _)).

big_array(X, N) :- new_array(100000, A), array_set(A, 100000, last), array_get(A, 100000, X), array_size(A, N).

:- forall(case(G), t(G)).
