% Compressed text streams. open_compressed(Name, Mode, Stream, Header) opens the file Name
% (an atom) as Stream, or with Name unbound puts a compressed layer on the open output stream
% Stream. Mode is read, write or append (1, 2, 3 are taken as well). Header is plain text in
% front of the compressed body: written first on output, checked on input.
:- module(compression, [open_compressed/4]).

open_compressed(Name, Mode, Stream, Header) :-
    '$oc_mode'(Mode, Code),
    '$oc_header'(Header),
    '$oc_target'(Name, Code, Stream, Slot),
    (   '$open_compressed'(Name, Code, Slot, Header) -> true
    ;   '$oc_refused'(Name, Stream)
    ).

'$oc_mode'(M, _) :- var(M), !, throw(error(instantiation_error, open_compressed/4)).
'$oc_mode'(M, C) :- '$oc_mode_code'(M, C), !.
'$oc_mode'(M, _) :- atom(M), !, throw(error(domain_error(io_mode, M), open_compressed/4)).
'$oc_mode'(M, _) :- integer(M), !, throw(error(domain_error(io_mode, M), open_compressed/4)).
'$oc_mode'(M, _) :- throw(error(type_error(atom, M), open_compressed/4)).

'$oc_mode_code'(read, 1).
'$oc_mode_code'(write, 2).
'$oc_mode_code'(append, 3).
'$oc_mode_code'(1, 1).
'$oc_mode_code'(2, 2).
'$oc_mode_code'(3, 3).

'$oc_header'(H) :- var(H), !, throw(error(instantiation_error, open_compressed/4)).
'$oc_header'(H) :- atom(H), !.
'$oc_header'(H) :- throw(error(type_error(atom, H), open_compressed/4)).

% '$oc_target'(Name, Mode, Stream, Slot): a named file gives a new stream (Slot unbound), an
% unbound name the open output stream Stream (read is not offered on an open stream).
'$oc_target'(Name, Code, S, S) :-
    atom(Name), !,
    (   nonvar(S) -> throw(error(uninstantiation_error(S), open_compressed/4))
    ;   Code =:= 1, absolute_file_name(Name, Path), \+ file_exists(Path) ->
        throw(error(existence_error(source_sink, Name), open_compressed/4))
    ;   true
    ).
'$oc_target'(Name, _, _, _) :-
    nonvar(Name), !,
    throw(error(type_error(atom, Name), open_compressed/4)).
'$oc_target'(_, _, S, _) :-
    var(S), !,
    throw(error(instantiation_error, open_compressed/4)).
'$oc_target'(_, 1, S, _) :- !,
    throw(error(permission_error(input, stream, S), open_compressed/4)).
'$oc_target'(_, _, S, N) :-
    '$oc_stream'(S, N).

'$oc_stream'(user_input, 2) :- !.
'$oc_stream'(user_output, 0) :- !.
'$oc_stream'(user_error, 1) :- !.
'$oc_stream'(S, S) :- integer(S), S >= 0, !.
'$oc_stream'(S, _) :- throw(error(domain_error(stream_or_alias, S), open_compressed/4)).

% The engine refused: a file it could not open or whose header did not match (it has said
% why on the standard error stream), or a stream that is no open output file.
'$oc_refused'(Name, S) :-
    var(Name), !,
    throw(error(permission_error(output, stream, S), open_compressed/4)).
'$oc_refused'(Name, _) :-
    throw(error(permission_error(open, source_sink, Name), open_compressed/4)).

% The engine's instruction on the registers as they come.
'$asm'('$open_compressed'(_, _, _, _), [builtin_open_compressed_4(1, 2, 3, 4), proceed]).
