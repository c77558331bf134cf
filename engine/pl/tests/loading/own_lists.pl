% Consulted by name_clash.pl: defines its own append/3, member/2, plus/3 and last/2.
append(_, _, mine).
member(X, own(X)).
plus(X, Y, sum(X, Y)).
last(_, own_last).
own_test :-
    append(a, b, Z), write(Z), nl,
    ( member(q, own(q)) -> write(own_member) ; write(library_member) ), nl,
    plus(1, 2, P), write(P), nl,
    findall(X, member(X, own(r)), L), write(L), nl,
    last([1], La), write(La), nl.
