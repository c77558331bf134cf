% Consulted by library_names.pl, once compiled and once from its .w file: every call below
% reaches the user's append/3 of library_names_own.pl, however the goal gets to it, but for
% lists:append/3, which names the library's.
:- consult(library_names_own).
:- dynamic file_rule/1.
file_rule(C) :- append(a, b, C).

% reached(Case, Result): the goal of each case as user code writes it.
reached(call_once, C) :- call(once, append(a, b, C)).
reached(call_findall, L) :- call(findall, C, append(a, b, C), L).
reached(call_ignore, C) :- call(ignore, append(a, b, C)).
reached(call_catch, C) :- call(catch, append(a, b, C), _, true).
reached(call_call, C) :- call(call, append(a, b), C).
reached(call_maplist, L) :- call(maplist, append(a), [b], L).
reached(call_forall, R) :- ( call(forall, true, append(a, b, mine_app(a, b))) -> R = mine ; R = library ).
reached(maplist_maplist, L) :- maplist(maplist(append(a)), [[b]], L).
reached(maplist_foldl, L) :- maplist(foldl(append, [b]), [a], L).
reached(include, L) :- include(append(a, b), [mine_app(a, b), x], L).
reached(exclude, L) :- exclude(append(a, b), [mine_app(a, b), x], L).
reached(partition, I-E) :- partition(append(a, b), [mine_app(a, b), x], I, E).
reached(assertz, C) :- assertz((asserted_rule(C0) :- append(a, b, C0))), asserted_rule(C).
reached(file_rule, C) :- file_rule(C).
reached(user_qualified, C) :- user:append(a, b, C).
reached(user_closure, C) :- call(user:append(a), b, C).
reached(user_in_findall, L) :- findall(C, user:append(a, b, C), L).
reached(lists_qualified, C) :- lists:append([a], [b], C).
reached(lists_closure, C) :- call(lists:append([a]), [b], C).

report :-
    forall(member(Case, [call_once, call_findall, call_ignore, call_catch, call_call,
                         call_maplist, call_forall, maplist_maplist, maplist_foldl, include,
                         exclude, partition, assertz, file_rule, user_qualified, user_closure,
                         user_in_findall, lists_qualified, lists_closure]),
           (   catch(reached(Case, R), error(E, _), R = E) -> write(Case-R), nl
           ;   write(Case-failed), nl
           )).
:- set_prolog_flag(unknown, error).
:- report.
