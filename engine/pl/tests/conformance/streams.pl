% Streams: errors for a missing file, a closed or unknown stream, and the wrong direction;
% two streams open on one file.

streams_case(open('no_such_file.txt', read, _), error(existence_error(source_sink, 'no_such_file.txt'))).
streams_case(open(_, read, _), error(instantiation_error)).
streams_case(open(f, bogus, _), error(domain_error(io_mode, bogus))).
streams_case((open('out.txt', write, S), catch(get_code(S, _), E, true), close(S),
             E = error(permission_error(input, stream, _), _)), true).
streams_case((open('out.txt', write, S), catch(read(S, _), E, true), close(S),
             E = error(permission_error(input, stream, _), _)), true).
streams_case((open('out.txt', write, S), close(S), open('out.txt', read, R), catch(write(R, a), E, true), close(R),
             E = error(permission_error(output, stream, _), _)), true).
streams_case((open('out.txt', write, S), close(S), write(S, a)), error(existence_error(stream, _))).
streams_case((open('out.txt', write, S), close(S), get_code(S, _)), error(existence_error(stream, _))).
streams_case(get_code(user_output, _), error(permission_error(input, stream, user_output))).
streams_case(get_code(foo, _), error(domain_error(stream_or_alias, foo))).
streams_case((open('out.txt', write, S), write(S, 'x. y.'), close(S),
              open('out.txt', read, A), open('out.txt', read, B),
              read(A, X1), read(B, Y1), read(A, X2), close(A), close(B)),
             [X1 = x, Y1 = x, X2 = y]).
