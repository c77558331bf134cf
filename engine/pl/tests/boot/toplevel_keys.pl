% The keys at an answer on a terminal: w writes the answer again without the writer's depth
% limit (set to 3 here); n, space and tab ask for more as ; does; c and . stop.
:- '$prolog_flag'(0, 5, 3).
deep(f(g(h(i(j))))). deep(two).
