% The debugger shows the user's predicates only: consulting a file with debugger entries in
% trace mode (left on by an interrupt's "t" that had no code to trace) stops at the file's
% predicates that its directives call, never in the loader's own goals, also when the compiled
% file is loaded again. An abort at a port, and one from the interrupt menu, ends tracing.

% spin: two seconds of work, however fast the engine runs.
spin :- statistics(cputime, T0), repeat, statistics(cputime, T), T - T0 > 2, !.
