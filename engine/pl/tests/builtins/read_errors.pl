% A read that the system cannot make raises system_error(io_error(read, File)) in every kind of
% read, instead of reading as the end of the file; the program catches it and closes the
% stream. Reading /proc/self/mem at offset 0 fails with an I/O error on Linux.
read_error(Type, Goal) :-
    open('/proc/self/mem', read, S, [type(Type)]),
    arg(1, Goal, S),
    catch(Goal, E, true),
    close(S),
    (   nonvar(E), E = error(Error, PI) -> write(Error-PI) ; write(no_error(Goal)) ),
    nl.

:- read_error(binary, get_byte(_, _)).
:- read_error(binary, peek_byte(_, _)).
:- read_error(text, get_code(_, _)).
:- read_error(text, peek_char(_, _)).
:- read_error(text, read(_, _)).
:- read_error(text, read_term(_, _, [])).
