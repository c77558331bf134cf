% Tracing by creeping through every port of a small program loaded with debugger entries:
% call and exit with the depth of each goal, redo and fail when the query backtracks into it,
% the exception port of each goal an exception passes, and a cut that leaves nothing to redo.
:- load_debug_on, consult(traced), load_debug_off.
