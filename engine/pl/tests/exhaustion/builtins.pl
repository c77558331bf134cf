% Under -m4, running out of heap inside a built-in raises resource_error(memory) where the
% innermost catch/3 sees it: inside an outer catch, as the only catch, and with the built-in
% the last goal of the catch or not; then the program goes on. At the top level the same.
inner(G) :- catch(G, error(E, _), (write(inner(E)), nl)).
outer(G) :- catch(inner(G), E, (write(outer(E)), nl)).
single(G) :- catch(G, error(E, _), (write(single(E)), nl)).

big(L) :- numlist(1, 150000, L).

:- dynamic stored/1.
:- big(L), assertz(stored(L)), assertz(stored(L)).

% The text of the list does not fit as codes.
case(term_to_atom, (big(L), term_to_atom(L, _))).
case(format_atom, (big(L), format(atom(_), '~w', [L]))).
% Each sorted copy is kept: the chain outgrows the heap.
case(msort_chain, (big(L), msort(L, S1), msort(S1, S2), msort(S2, S3), msort(S3, S4), msort(S4, _))).
% Each call of the large stored clause copies it out, and the copies are kept.
case(stored_clause, (stored(A), stored(B), stored(C), stored(D), stored(_), A-B-C-D \== x)).

run(Name) :-
    case(Name, G),
    write(Name), nl,
    outer(G),
    single(G),
    outer((G, true)).

:- forall(case(Name, _), run(Name)).
:- write(went_on), nl.
