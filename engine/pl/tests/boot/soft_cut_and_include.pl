% Soft cut (*->, an operator with no declaration of the file's own), compiled in clause bodies
% and run through call/1, and include/1 (the file's terms in place of the directive, found
% beside this file with .pl added).
p(1). p(2). p(3).
all_with_then(L) :- findall(X-Y, (p(X) *-> Y = yes ; Y = no), L).
else_only_without_solutions(L) :- findall(Y, (fail *-> Y = yes ; Y = no), L).
each_solution_of_the_condition(L) :- findall(X, (p(X), X > 1 *-> true ; X = none), L).
cut_in_condition_is_local(R) :- ( member(X, [a, b]), ! *-> R = X ; R = none ).
cut_in_then_cuts_the_clause(L) :- findall(X, cut_in_then(X), L).
cut_in_then(X) :- ( p(X) *-> ( X =:= 2 -> ! ; true ) ; X = 0 ).
without_else(L) :- findall(X, (p(X) *-> true), L).
compiled_else(R) :- ( p(X), X > 5 *-> R = X ; R = none ).
:- include(included_part).
show(G) :- call(G, X), write(X), nl.
:- show(all_with_then), show(else_only_without_solutions), show(each_solution_of_the_condition),
   show(cut_in_condition_is_local), show(cut_in_then_cuts_the_clause), show(without_else),
   show(compiled_else), show(included).
