% Streams: errors for a missing file, a closed or unknown stream, and the wrong direction;
% two streams open on one file; aliases, properties, positions, bytes, types and the action
% at the end of a file.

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
% An atom is an alias in form: one that names no open stream does not exist.
streams_case(get_code(foo, _), error(existence_error(stream, foo))).
streams_case((open('out.txt', write, S), write(S, 'x. y.'), close(S),
              open('out.txt', read, A), open('out.txt', read, B),
              read(A, X1), read(B, Y1), read(A, X2), close(A), close(B)),
             [X1 = x, Y1 = x, X2 = y]).
% A file open in one direction can be opened in another by a second stream: written, flushed
% and read back while the writer stays open; written while a reader is open; appended to.
streams_case((open('two.txt', write, W), write(W, 'a. '), flush_output(W),
              open('two.txt', read, R), read(R, X), write(W, 'b. '), close(W), read(R, Y), close(R)),
             [X = a, Y = b]).
streams_case((open('two.txt', write, W0), write(W0, 'old. '), close(W0),
              open('two.txt', read, R), open('two.txt', write, W), write(W, 'new. '), close(W),
              open('two.txt', read, R2), read(R2, X), close(R2), close(R)),
             [X = new]).
streams_case((open('two.txt', write, W), open('two.txt', append, A), write(W, 'w. '), close(W),
              write(A, 'a. '), close(A), open('two.txt', read, R), read(R, X), read(R, Y), close(R)),
             [X = w, Y = a]).
streams_case((open('two.txt', write, W), open('two.txt', write, W2), W \== W2, close(W), close(W2)), true).
% A file that cannot be opened raises the error alone (nothing is printed beside it).
streams_case(open('.', write, _), error(permission_error(open, source_sink, '.'))).
streams_case(open('no_dir/x.txt', write, _), error(permission_error(open, source_sink, 'no_dir/x.txt'))).

% Bad stream arguments, everywhere one is taken.
streams_case(get_char(_, _), error(instantiation_error)).
streams_case(put_char(f(x), a), error(domain_error(stream_or_alias, f(x)))).
streams_case(close(-1), error(domain_error(stream_or_alias, -1))).
streams_case(close(nosuch), error(existence_error(stream, nosuch))).
streams_case(close(_), error(instantiation_error)).
streams_case(set_input(user_output), error(permission_error(input, stream, user_output))).
streams_case(set_output(user_input), error(permission_error(output, stream, user_input))).
streams_case(flush_output(user_input), error(permission_error(output, stream, user_input))).
streams_case(put_char(user_input, a), error(permission_error(output, stream, user_input))).
streams_case(nl(user_input), error(permission_error(output, stream, user_input))).
streams_case(write(user_input, a), error(permission_error(output, stream, user_input))).
streams_case(peek_char(user_output, _), error(permission_error(input, stream, user_output))).
streams_case(current_input(foo), error(domain_error(stream, foo))).
streams_case(current_output(foo), error(domain_error(stream, foo))).
% A number is a stream only while it is open; a stream that is open but not current fails.
streams_case((open('out.txt', write, S), close(S), catch(current_output(S), E, true)),
             [E = error(existence_error(stream, S), current_output/1)]).
streams_case((open('out.txt', write, S), close(S), catch(current_input(S), E, true)),
             [E = error(existence_error(stream, S), current_input/1)]).
streams_case(current_output(-1), error(domain_error(stream, -1))).
streams_case(current_input(1.5), error(domain_error(stream, 1.5))).
streams_case((open('out.txt', write, S), ( current_output(S) -> R = yes ; R = no ), close(S)), [R = no]).
streams_case(current_output(1), fail).

% Aliases: used wherever a stream is, released on close; one in use is refused.
streams_case((open('al.txt', write, _, [alias(al_out)]), write(al_out, 'a. b.'), nl(al_out),
              put_char(al_out, c), close(al_out),
              open('al.txt', read, R, [alias(al_in)]), read(al_in, X), get_char(al_in, C1),
              peek_char(al_in, C2), stream_property(S, alias(al_in)), close(al_in),
              ( S == R -> Same = yes ; Same = no )),
             [X = a, C1 = ' ', C2 = b, Same = yes]).
streams_case((open('al.txt', write, S, [alias(al_out)]), close(S), write(al_out, x)),
             error(existence_error(stream, al_out))).
streams_case((open('al.txt', write, S, [alias(al_out)]),
              catch(open('al2.txt', write, _, [alias(al_out)]), E, true), close(S)),
             [E = error(permission_error(open, source_sink, alias(al_out)), open/4)]).
streams_case(open('al.txt', write, _, [alias(user_output)]),
             error(permission_error(open, source_sink, alias(user_output)))).
% A slot used again after a close does not keep the old stream's alias.
streams_case((open('al.txt', write, S, [alias(al_old)]), close(S), open('al.txt', read, R),
              findall(A, stream_property(R, alias(A)), As), close(R)),
             [As = []]).

% Option lists of open/4 and close/2.
streams_case(open('al.txt', write, _, foo), error(type_error(list, foo))).
streams_case(open('al.txt', write, _, [type(text)|_]), error(instantiation_error)).
streams_case(open('al.txt', write, _, [_]), error(instantiation_error)).
streams_case(open('al.txt', write, _, [alias(_)]), error(instantiation_error)).
streams_case(open('al.txt', write, _, [bogus]), error(domain_error(stream_option, bogus))).
streams_case(open('al.txt', write, _, [type(other)]), error(domain_error(stream_option, type(other)))).
streams_case(open('al.txt', write, _, [eof_action(stop)]),
             error(domain_error(stream_option, eof_action(stop)))).
streams_case(open('al.txt', write, _, [alias(1)]), error(domain_error(stream_option, alias(1)))).
streams_case(open('al.txt', append, _, [reposition(true)]),
             error(permission_error(open, source_sink, reposition(true)))).
streams_case(close(user_output, foo), error(type_error(list, foo))).
streams_case(close(user_output, [_]), error(instantiation_error)).
streams_case(close(user_output, [force(maybe)]), error(domain_error(close_option, force(maybe)))).
streams_case(close(user_output, [force(true)]), true).

% stream_property/2: every property of every open stream; checked arguments.
streams_case(stream_property(S, alias(user_input)), [S = 2]).
streams_case(findall(P, stream_property(0, P), Ps),
             [Ps = [mode(append), output, alias(user_output), eof_action(eof_code),
                    reposition(false), type(text)]]).
streams_case((open('al.txt', write, W), write(W, 'ab'), close(W),
              open('al.txt', read, S, [alias(props), eof_action(error)]),
              findall(P, stream_property(S, P), Ps), close(S)),
             [Ps = [file_name('al.txt'), mode(read), input, alias(props),
                    position('$stream_position'(0, 1)), end_of_stream(not), eof_action(error),
                    reposition(true), type(text)]]).
streams_case((open('al.txt', write, S, [type(binary)]), stream_property(S, mode(M)),
              stream_property(S, type(T)), close(S)),
             [M = write, T = binary]).
streams_case((open('al.txt', append, S), stream_property(S, mode(M)),
              stream_property(S, reposition(R)), close(S)),
             [M = append, R = false]).
streams_case((open('al.txt', write, S), findall(X, stream_property(X, output), Xs), close(S),
              Xs = [0, 1|Rest], memberchk(S, Rest)),
             true).
streams_case(stream_property(foo, _), error(domain_error(stream, foo))).
streams_case(stream_property(250, _), error(existence_error(stream, 250))).
streams_case(stream_property(_, bogus), error(domain_error(stream_property, bogus))).
streams_case(stream_property(_, file_name(user)), fail).

% end_of_stream and eof_action: at the end, past it, and what reading past it does.
streams_case((open('al.txt', write, W), close(W), open('al.txt', read, S),
              stream_property(S, end_of_stream(E1)), peek_code(S, C1),
              stream_property(S, end_of_stream(E2)), get_code(S, C2),
              stream_property(S, end_of_stream(E3)), get_code(S, C3), close(S)),
             [E1 = at, C1 = -1, E2 = at, C2 = -1, E3 = past, C3 = -1]).
streams_case((open('al.txt', write, W), write(W, x), close(W),
              open('al.txt', read, S, [eof_action(error)]), get_char(S, C1), get_char(S, C2),
              catch(get_char(S, _), E, true), close(S)),
             [C1 = x, C2 = end_of_file,
              E = error(permission_error(input, past_end_of_stream, S), get_char/2)]).
streams_case((open('al.txt', write, W), write(W, 'x. '), close(W),
              open('al.txt', read, S, [eof_action(error)]), read(S, T1), read(S, T2),
              catch(read(S, _), E, true), close(S)),
             [T1 = x, T2 = end_of_file,
              E = error(permission_error(input, past_end_of_stream, S), read/2)]).
streams_case((open('al.txt', write, W), close(W),
              open('al.txt', read, S, [eof_action(reset)]), get_code(S, C1), get_code(S, C2),
              close(S)),
             [C1 = -1, C2 = -1]).

% Line counts start at 1 and grow with every newline written or read, whichever built-in
% writes or reads it; peeking counts nothing.
streams_case((open('lc.txt', write, W), line_count(W, L1), nl(W), write(W, 'x.\ny'), put_char(W, '\n'),
              format(W, "~n~w", [z]), line_count(W, L2), close(W),
              open('lc.txt', read, R), line_count(R, L3), get_char(R, _), line_count(R, L4),
              read(R, T), line_count(R, L5), peek_char(R, _), get_code(R, _), get_code(R, _),
              line_count(R, L6), get_char(R, _), get_char(R, _), get_char(R, E), line_count(R, L7), close(R)),
             [L1 = 1, L2 = 5, L3 = 1, L4 = 2, T = x, L5 = 3, L6 = 4, E = end_of_file, L7 = 5]).
% Text longer than a write buffer is counted across the flushes it makes: 3000 a's, a newline
% and 3000 a's written twice leave line 3 at column 3000.
streams_case((length(As, 3000), maplist(=(0'a), As), append(As, [10|As], Cs), atom_codes(A, Cs),
              open('lc.txt', write, W), write(W, A), write(W, A), line_count(W, L),
              format(W, "~t~3005|x", []), close(W), file_codes('lc.txt', Out), length(Out, N)),
             [L = 3, N = 12008]).
streams_case(line_count(foo, _), error(existence_error(stream, foo))).
streams_case(line_count(_, _), error(instantiation_error)).

% Positions: read and written streams go back to a position they had.
streams_case((open('al.txt', write, W), write(W, 'abc'), close(W),
              open('al.txt', read, S), get_char(S, _), stream_property(S, position(P)),
              get_char(S, C1), get_char(S, _), get_char(S, _),
              set_stream_position(S, P), get_char(S, C2), close(S)),
             [C1 = b, C2 = b]).
streams_case((open('al.txt', write, W), write(W, 'abcdef'), set_stream_position(W, '$stream_position'(2)),
              write(W, 'XY'), close(W), file_codes('al.txt', Cs), atom_codes(A, Cs)),
             [A = abXYef]).
% A position keeps the line there, and for output the column: both are back after a return to
% it, as they were (the column stop counts from the column restored).
streams_case((open('al.txt', write, W), write(W, 'ab\ncd'), stream_property(W, position(P)),
              write(W, 'ef\ngh\n'), set_stream_position(W, P), line_count(W, L),
              format(W, "~t~5|x", []), close(W), file_codes('al.txt', Cs), atom_codes(A, Cs)),
             [L = 2, A = 'ab\ncd   xh\n']).
streams_case((open('al.txt', write, W), write(W, 'a\nb\nc\n'), close(W),
              open('al.txt', read, R), get_char(R, _), get_char(R, _), stream_property(R, position(P)),
              get_char(R, _), get_char(R, _), get_char(R, _), line_count(R, L1),
              set_stream_position(R, P), line_count(R, L2),
              get_char(R, C), close(R)),
             [L1 = 3, L2 = 2, C = b]).
% The position of one direction does not fit a stream of the other.
streams_case((open('al.txt', read, R), stream_property(R, position(P)), close(R),
              open('al.txt', write, W), catch(set_stream_position(W, P), E, true), close(W)),
             [E = error(domain_error(stream_position, '$stream_position'(0, 1)), set_stream_position/2)]).
streams_case(set_stream_position(_, '$stream_position'(0)), error(instantiation_error)).
streams_case(set_stream_position(user_input, _), error(instantiation_error)).
streams_case(set_stream_position(user_input, foo), error(domain_error(stream_position, foo))).
streams_case(set_stream_position(user_input, '$stream_position'(0)),
             error(permission_error(reposition, stream, user_input))).
streams_case((open('al.txt', write, W, [reposition(false)]),
              catch(set_stream_position(W, '$stream_position'(0)), E, true), close(W)),
             [E = error(permission_error(reposition, stream, W), set_stream_position/2)]).

% Bytes on binary streams, characters on text streams.
streams_case((open('al.bin', write, W, [type(binary)]), put_byte(W, 0), put_byte(W, 255),
              put_byte(W, 10), close(W), open('al.bin', read, R, [type(binary)]),
              get_byte(R, B1), peek_byte(R, B2), get_byte(R, B3), get_byte(R, B4),
              get_byte(R, B5), close(R)),
             [B1 = 0, B2 = 255, B3 = 255, B4 = 10, B5 = -1]).
streams_case((open('al.bin', read, R, [type(binary)]), catch(get_char(R, _), E, true), close(R)),
             [E = error(permission_error(input, binary_stream, R), get_char/2)]).
streams_case((open('al.bin', read, R, [type(binary)]), catch(read(R, _), E, true), close(R)),
             [E = error(permission_error(input, binary_stream, R), read/2)]).
streams_case((open('al.bin', write, W, [type(binary)]), catch(write(W, a), E, true), close(W)),
             [E = error(permission_error(output, binary_stream, W), write/2)]).
% The forms that use the current output or input check its type too.
streams_case((open('al.bin', write, W, [type(binary)]), current_output(O), set_output(W),
              findall(G-E, ( member(G, [nl, write(a), writeq(a), write_canonical(a), write_term(a, []),
                                        format("a", [])]),
                             catch(G, error(E, _), true) ), L),
              set_output(O), close(W)),
             [L = [nl-permission_error(output, binary_stream, W),
                   write(a)-permission_error(output, binary_stream, W),
                   writeq(a)-permission_error(output, binary_stream, W),
                   write_canonical(a)-permission_error(output, binary_stream, W),
                   write_term(a, [])-permission_error(output, binary_stream, W),
                   format("a", [])-permission_error(output, binary_stream, W)]]).
streams_case((open('al.bin', read, R, [type(binary)]), current_input(I), set_input(R),
              catch(read_term(_, []), error(E, _), true), set_input(I), close(R)),
             [E = permission_error(input, binary_stream, R)]).
streams_case(get_byte(user_input, _), error(permission_error(input, text_stream, user_input))).
streams_case(peek_byte(user_input, _), error(permission_error(input, text_stream, user_input))).
streams_case(put_byte(user_output, 65), error(permission_error(output, text_stream, user_output))).
streams_case(put_byte(user_output, _), error(instantiation_error)).
streams_case(put_byte(user_output, 256), error(type_error(byte, 256))).
streams_case(put_byte(user_output, a), error(type_error(byte, a))).
streams_case(get_byte(user_input, a), error(type_error(in_byte, a))).
streams_case(peek_char(user_input, 1), error(type_error(in_character, 1))).
streams_case(peek_code(user_input, a), error(type_error(integer, a))).
streams_case(peek_code(user_input, -2), error(representation_error(in_character_code))).

% Characters and codes, peeked and consumed, on the stream and on the current input.
streams_case((open('al.txt', write, W), write(W, 'q1'), close(W), open('al.txt', read, S),
              peek_code(S, K1), peek_char(S, C1), get_char(S, C2), peek_char(S, C3),
              get_code(S, K2), peek_char(S, C4), close(S)),
             [K1 = 0'q, C1 = q, C2 = q, C3 = '1', K2 = 0'1, C4 = end_of_file]).
streams_case((open('al.txt', write, W), write(W, 'z'), close(W), open('al.txt', read, S),
              current_input(Old), set_input(S), peek_char(C1), peek_code(K1), get_char(C2),
              peek_code(K2), set_input(Old), close(S)),
             [C1 = z, K1 = 0'z, C2 = z, K2 = -1]).
streams_case((open('al.txt', write, W), write(W, 'z'), close(W), open('al.txt', read, S),
              ( peek_char(S, a) -> R = yes ; R = no ), get_char(S, C), close(S)),
             [R = no, C = z]).
% A position past 100,000,000 bytes is [Hi, 100000000 | Lo]; the same form names a small one.
streams_case((open('al.txt', write, W), write(W, 'abc'), close(W), open('al.txt', read, S),
              set_stream_position(S, '$stream_position'([0, 100000000|2])), get_char(S, C),
              close(S)),
             [C = c]).
streams_case(set_stream_position(user_input, '$stream_position'(_)),
             error(domain_error(stream_position, '$stream_position'(_)))).
streams_case((open('al.txt', write, W), write(W, 'x.'), close(W),
              open('al.txt', read, S, [eof_action(error)]), read_term(S, T1, []),
              read_term(S, T2, []), catch(read_term(S, _, []), E, true), close(S)),
             [T1 = x, T2 = end_of_file,
              E = error(permission_error(input, past_end_of_stream, S), read_term/3)]).
% The byte predicates on the current streams.
streams_case((open('al.bin', write, W, [type(binary)]), current_output(Old), set_output(W),
              put_byte(1), put_byte(2), set_output(Old), close(W),
              open('al.bin', read, R, [type(binary)]), current_input(OldIn), set_input(R),
              peek_byte(B1), get_byte(B2), get_byte(B3), get_byte(B4), set_input(OldIn), close(R)),
             [B1 = 1, B2 = 1, B3 = 2, B4 = -1]).
streams_case((current_output(O), catch(put_byte(65), E, true)),
             [E = error(permission_error(output, text_stream, O), put_byte/1)]).
streams_case((current_input(I), catch(get_byte(_), E, true)),
             [E = error(permission_error(input, text_stream, I), get_byte/1)]).
