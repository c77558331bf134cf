% How the top level shows an answer's variables: two query variables bound together as
% "X = Y", other unbound variables as _A, _B... (one name per variable in an answer, none that
% the query itself uses), a variable left unbound not at all. Naming undoes itself: the next
% solution starts from the query's own bindings, and a frozen goal is not woken by it. The
% soft cut is an operator at the top level too. A value that is an operator term of priority
% 700 or more stands in parentheses.
