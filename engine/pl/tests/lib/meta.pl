% library(meta): goals of a list run in order; facts written so that they read back.
:- use_module(library(meta)).

% t(Goal): Goal as it succeeded, failed(Goal) or caught(Error), variables shown as letters.
t(G) :-
    catch(( call(G) -> R = G ; R = failed(G) ), E, R = caught(E)),
    '$numbervars'(R, 0, _), writeq(R), nl.

case(list_call([X = 1, Y is X + 1, Y == 2])).
case(list_call([])).
case(list_call([true, fail])).
case(list_call(foo)).
case(list_call(_)).
case(list_call([true|_])).

:- forall(case(G), t(G)).

% Each fact is written, read back and compared (as a variant: its variables are new).
fact(p('A b', [1, 2], "codes", X, X, 'x')).
fact((head(X) :- body(X), \+ other)).
fact(f(+)).
fact(a = \).
fact(-).
fact(q(- 1, 1 - -1, 'don''t')).

:- open('facts.txt', write, S), forall(fact(F), write_fact(S, F)), close(S).
:- open('facts.txt', read, S),
   forall(fact(F), ( read(S, T), ( variant(T, F) -> R = same(F) ; R = differs(F, T) ),
                     '$numbervars'(R, 0, _), writeq(R), nl )),
   close(S).

stored(1, one).
stored(2, two).
:- write_facts(user_output, stored(_, _)).
:- write_facts(user_output, stored(3, _)).
