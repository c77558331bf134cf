% A user's file defining library names (own_lists.pl) is what every meta-call made on behalf of
% user code reaches: call/1 and call/N, catch/3, \+, findall/3, forall/2, an if-then-else on a
% goal argument, once/1, a conjunction, maplist/N with a closure named or passed in, from another
% user's file, from a directive of this file and from the top level's goals.
:- consult(own_lists).
:- consult(meta_calls).
:- via_call(append(a, b, Z)), write(call(Z)), nl.
:- via_call_n(Z), write(call_n(Z)), nl.
:- via_catch(append(a, b, Z)), write(catch(Z)), nl.
:- ( via_not(member(q, own(q))) -> write(not(library)) ; write(not(own)) ), nl.
:- via_findall(member(_, own(r)), L), write(findall(L)), nl.
:- ( via_forall(member(_, own(r))) -> write(forall(own)) ; write(forall(library)) ), nl.
:- ( via_ite(member(q, own(q))) -> write(ite(own)) ; write(ite(library)) ), nl.
:- ( via_once(member(q, own(q))) -> write(once(own)) ; write(once(library)) ), nl.
:- ( via_conj(member(q, own(q))) -> write(conj(own)) ; write(conj(library)) ), nl.
:- via_maplist(L), write(maplist(L)), nl.
:- via_maplist_var(last, L), write(maplist_var(L)), nl.
:- G = append(a, b, Z), call(G), write(directive(Z)), nl.
:- G = plus(1, 2), call(G, P), write(directive(P)), nl.
% An unbound goal in a directive is an instantiation error, not a loop of the compiler.
:- catch(( true, call(_) ), error(E, _), ( write(E), nl )).
:- consult(own_maplist).
