% Bad arguments of open_compressed/4 raise errors before anything is opened; what the engine
% refuses (a header that does not match, a stream that is no open output) raises a permission
% error after its own message.

:- initialization(main).

main :-
    open('compressed_errors.z', write, S), write(S, 'abc'), close(S),
    forall(bad_call(G), try(G)),
    io_utils(2, 'compressed_errors.z', []).

bad_call(open_compressed(f, badmode, _, h)).
bad_call(open_compressed(f, 4, _, h)).
bad_call(open_compressed(f, _, _, h)).
bad_call(open_compressed(f, m(read), _, h)).
bad_call(open_compressed(f, write, _, _)).
bad_call(open_compressed(f, write, _, 42)).
bad_call(open_compressed(f(x), write, _, h)).
bad_call(open_compressed(f, write, 3, h)).
bad_call(open_compressed(_, write, _, h)).
bad_call(open_compressed(_, write, nostream, h)).
bad_call(open_compressed(_, write, 55, h)).
bad_call(open_compressed(_, append, user_input, h)).
bad_call(open_compressed(_, read, user_output, h)).
bad_call(open_compressed('no_such_file.z', read, _, h)).
bad_call(open_compressed('compressed_errors.z', read, _, 'xyz')).

try(G) :-
    catch(( call(G), R = succeeded ), error(E, C), R = error(E, C)),
    writeq(R), nl.
