% The process-wide compressed writer: start_compression/0 starts it on the current output
% stream, write_atomic_compressed/1 encodes the text of an atom, integer or float, and
% stop_compression/0 writes the final code. One compressed section is written at a time.

start_compression :- '$compression'(0, []).

write_atomic_compressed(X) :-
    var(X), !,
    throw(error(instantiation_error, write_atomic_compressed/1)).
write_atomic_compressed(X) :-
    atomic(X), !,
    '$compression'(1, X).
write_atomic_compressed(X) :-
    throw(error(type_error(atomic, X), write_atomic_compressed/1)).

stop_compression :- '$compression'(2, []).
