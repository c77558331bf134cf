% Host layer of the compiler for the engine itself: compiled into the compiler's image
% together with toc_compile.pl. Atoms carry their module, so names are split and joined with
% add_module/3; floats are written by the engine's own writer.

% host_symbol(+Atom, -Module, -Name): the module and the bare (module 0) name of an atom.
host_symbol(Atom, Module, Name) :- add_module(Atom, Module, Name).

% host_symbol_term(+Module, +Name, +Arity, -Term): the atom or the most general compound term
% of a symbol, as the term-mode loader takes it.
host_symbol_term(Module, Name, Arity, Term) :-
    functor(Plain, Name, Arity),
    (   Module == user -> Term = Plain ; add_module(Term, Module, Plain) ).

% host_float_text(+Float, -Atom): a float as one token, in the writer's "%1.15g" form.
host_float_text(F, Atom) :- swrite(Atom, F).

% host_name_length(+Atom, -Bytes)
host_name_length(Atom, Len) :- atomlen(Atom, Len).

host_open_source(File, S) :- open(File, read, S).
host_open_output(File, S) :- open(File, write, S).

host_read_clause(S, T) :- read(S, T).

host_directive(op(P, T, N)) :- op(P, T, N).

host_error(Culprit, Message) :-
    throw(error(toc_compile(Message, Culprit), _)).

host_file_exists(File) :- file_exists(File).

% host_protected(+Skeleton): the predicate is protected (loaded while protection was on).
host_protected(Skel) :- protected_pred(Skel).
