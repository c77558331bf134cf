% Checks the cases of a table, case(yes(Goal)), case(no(Goal)) and case(err(Goal, Formal)),
% and writes one line for each case whose outcome differs, then done.
run :- forall(case(C), check(C)), write(done), nl.
check(C) :- catch(outcome(C), E, true), ( var(E) -> true ; writeq(C-E), nl ).
outcome(yes(G)) :- ( call(G) -> true ; writeq(failed(G)), nl ).
outcome(no(G)) :- ( call(G) -> writeq(succeeded(G)), nl ; true ).
outcome(err(G, F)) :-
    catch(( call(G), writeq(no_error(G)), nl ), error(F0, _),
          ( F0 = F -> true ; writeq(wrong_error(G, F0)), nl )).
