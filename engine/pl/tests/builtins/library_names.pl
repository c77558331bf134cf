% A user's predicate whose name a library predicate also has is the user's once a consulted
% file defines it: current_predicate/1,2 find it, once, and it answers from the file. Names the
% file only calls, or does not name, stay built in.

run :-
    consult(library_names_defs),
    forall(member(G, [current_predicate(append/3), current_predicate(partition/4),
                      current_predicate(last/2), current_predicate(append, append(_, _, _)),
                      \+ current_predicate(member/2), \+ current_predicate(reverse/2),
                      \+ current_predicate(partition/5), \+ current_predicate(append/2),
                      findall(A-B-C, append(A, B, C), [x-y-z]),
                      findall(H, current_predicate(last, H), [last(_, _)]),
                      predicate_property(member(_, _), built_in)]),
           ( call(G) -> true ; writeq(failed(G)), nl )),
    findall(N/Ar, ( member(N, [append, partition, last, member]), current_predicate(N/Ar) ), L),
    msort(L, S),
    writeq(S), nl.

:- run.
