% Consulting a file again replaces the clauses it added to a multifile or dynamic predicate;
% those of other files, and those the program asserted, stay.
:- multifile hook/1.
:- dynamic seen/1.
hook(main).
:- consult(hook_part), consult(hook_part).
:- assertz(hook(asserted)), assertz(seen(asserted)).
:- consult(hook_part).
:- findall(H, hook(H), Hs), write(Hs), nl.
:- findall(S, seen(S), Ss), write(Ss), nl.
