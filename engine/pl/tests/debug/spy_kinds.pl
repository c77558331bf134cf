% spy/1 on each kind of predicate, in a pipe: a user's, a $-named one (which the tracer hides:
% a warning and no spy point), library predicates whose library is loaded and not loaded yet,
% and a built-in; then where a run in debug mode stops.
:- load_debug_on, consult(spy_kinds_prog), load_debug_off.
