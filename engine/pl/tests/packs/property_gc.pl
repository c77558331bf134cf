% In a tiny heap (property_gc.args), with heap collections inside branches: random query
% trees as packs in the code zone (flock and adpack) and compiled in place (the whole tree at once, lazily with
% the plain branch compiler, lazily one branching point at a time): each pack records exactly the
% queries that succeed alone through call/1 (property_swipl.pl prints the same alone(...)
% lines on another Prolog system), and each of them once. Every pack runs twice.
collect :- gcheap(doit, 0).
:- include(property_core).
:- include(property_run).
