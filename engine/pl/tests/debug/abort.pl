% Commands that change the run: fail at the call, exit and redo ports, abort back to the top
% level, help and an unknown command, nodebug, and the end of the input.
:- load_debug_on, consult(traced), load_debug_off.
