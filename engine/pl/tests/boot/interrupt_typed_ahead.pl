% A key typed before an interrupt does not answer the interrupt menu: the menu asks once and
% takes the key typed after it. After "a" the key typed ahead is dropped with the abandoned
% query; after "c" it stays for the run, whose next read begins with it. Output the run left
% pending for the terminal is written before the menu's question.

% spin: two seconds of work, however fast the engine runs.
spin :- statistics(cputime, T0), repeat, statistics(cputime, T), T - T0 > 2, !.
