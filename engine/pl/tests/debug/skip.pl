% Skip, leap and spy points: a skipped goal shows only its own ports, leap runs on to the next
% spy point, and a spied predicate stops the debugger in debug mode without tracing.
:- load_debug_on, consult(traced), load_debug_off.
