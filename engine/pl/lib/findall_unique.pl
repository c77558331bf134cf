% findall_unique(+Template, :Goal, -List): the instances of Template for which Goal succeeds,
% as findall/3 gives them, each once: a solution that is a variant of an earlier one (equal up
% to the names of its variables) is left out. The first occurrences keep their order.
:- module(findall_unique, [findall_unique/3]).

findall_unique(T, G, L) :-
    findall(T, G, All),
    keyed(All, 0, Keyed),
    '$keysort'(Keyed, ByKey),
    firsts(ByKey, Firsts),
    '$keysort'(Firsts, InOrder),
    values(InOrder, L).

% keyed(Solutions, I, Keyed): each solution S as Key-(I-S); Key is S with its variables
% numbered, so that variants have equal keys and come together after a stable sort.
keyed([], _, []).
keyed([S|Ss], I, [K-(I-S)|Ks]) :-
    '$copy'(S, K),
    '$numbervars'(K, 0, _),
    I1 is I + 1,
    keyed(Ss, I1, Ks).

% firsts(Sorted, Firsts): of each run of equal keys, the solutions that are no variant of an
% earlier one of the run, as I-S. (Equal keys almost always mean variants; a solution that
% holds '$VAR' terms itself can share a key with one that does not.)
firsts([], []).
firsts([K-IS|Rest], Firsts) :-
    same_key(Rest, K, Run, Rest1),
    distinct([IS|Run], [], Firsts, Firsts1),
    firsts(Rest1, Firsts1).

same_key([K1-IS|Rest], K, [IS|Run], Rest1) :- K1 == K, !, same_key(Rest, K, Run, Rest1).
same_key(Rest, _, [], Rest).

distinct([], _, F, F).
distinct([I-S|Run], Kept, F0, F) :-
    (   variant_of_any(Kept, S) -> F0 = F1, Kept1 = Kept
    ;   F0 = [I-S|F1], Kept1 = [S|Kept]
    ),
    distinct(Run, Kept1, F1, F).

variant_of_any([K|Ks], S) :- ( variant(K, S) -> true ; variant_of_any(Ks, S) ).

values([], []).
values([_-S|Ps], [S|Ss]) :- values(Ps, Ss).
