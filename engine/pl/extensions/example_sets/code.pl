% Example sets: many small programs (examples) that each define the same predicates (the set's
% predicates, normally '$$use'/0 first), of which one is installed at a time. A set is made
% from an example file Base.ew with its index Base.kbj (use_examples/2), or filled with
% compiled code in core (create_example_set/2, example_load_code/3); write_examples/3 writes
% the two files from the clauses of each example.
:- module(example_sets, [use_examples/2, use_example/2, nr_of_examples/2, current_example/2,
                         delete_example/2, use_no_example/1, delete_example_set/1,
                         create_example_set/2, example_load_code/3, example_set_memory/2,
                         show_example_entries/2, write_examples/3]).

% use_examples(Set-Preds, Spec): makes set Set (a number from 1, or unbound for the first free
% one) of the predicates Preds over the files of Spec: file(Base) caches every example loaded,
% lazy_file(Base) empties the cache when it holds more than about 50 MB.
use_examples(SetPreds, _) :- var(SetPreds), !, throw(error(instantiation_error, use_examples/2)).
use_examples(Set-Preds, Spec) :- !,
    '$ex_spec'(Spec, Base, Budget),
    atom_concat(Base, '.ew', Ew),
    atom_concat(Base, '.kbj', Kbj),
    load_ew_file(Ew, Kbj, Preds, Set, Budget).
use_examples(SetPreds, _) :- throw(error(type_error(pair, SetPreds), use_examples/2)).

'$ex_spec'(Spec, _, _) :- var(Spec), !, throw(error(instantiation_error, use_examples/2)).
'$ex_spec'(file(Base), Base, 0) :- atom(Base), !.
'$ex_spec'(lazy_file(Base), Base, 1) :- atom(Base), !.
'$ex_spec'(Spec, _, _) :- throw(error(domain_error(example_file, Spec), use_examples/2)).

% use_example(Set, Example): installs the example and, when it defines '$$use'/0 as the set's
% first predicate, runs it.
use_example(Set, Example) :-
    '$$use_example'(Set, Example, Answer),
    (   Answer == yes -> '$$use' ; true ).

nr_of_examples(Set, N) :- example_sets(0, Set, N).
current_example(Set, Example) :- example_sets(1, Set, Example).
delete_example(Set, Example) :- example_sets(2, Set, Example).
use_no_example(Set) :- example_sets(3, Set, _).
delete_example_set(Set) :- example_sets(4, Set, _).
create_example_set(Set, Preds) :- example_sets(5, Set, Preds).
% example_load_code(Set, Example, Code): Code is the instruction-term list of load_in_core/1
% for the set's predicates; the example becomes the current one.
example_load_code(Set, Example, Code) :- example_sets(6, Set, [Example|Code]).
% example_set_memory(Set, K): the most kilobytes the set's cache has held.
example_set_memory(Set, K) :- example_sets(7, Set, K).
show_example_entries(Set, Example) :- example_sets(8, Set, Example).

% write_examples(Base, Preds, Examples): Examples is a list of clause lists, one an example,
% each defining some of the predicates Preds (no other: control constructs that the compiler
% turns into predicates of their own are refused). Writes one compiled section an example to
% Base.ew and its offset to Base.kbj. The clauses are compiled as the system's own code is,
% wherever write_examples/3 is called from: a call of a library predicate goes to the library
% (loaded on its first call), so an example needs no set-up of the session that wrote it.
write_examples(Base, Preds, Examples) :-
    '$must_be_atom'(Base, write_examples/3),
    '$ex_keys'(Preds, Keys),
    '$ex_check_examples'(Examples),
    atom_concat(Base, '.ew', Ew),
    atom_concat(Base, '.kbj', Kbj),
    '$ex_compile_all'(Examples, Keys, Compiled),
    open(Ew, write, EwStream),
    open(Kbj, write, KbjStream),
    length(Examples, N),
    write(KbjStream, N), nl(KbjStream),
    '$ex_write_all'(Compiled, EwStream, KbjStream),
    close(EwStream),
    close(KbjStream).

% Everything is checked before a file is opened, with the standard errors: the lists must be
% proper lists (a cyclic one would be walked without end, as the compiler would follow a
% cyclic clause), each example a list of clauses as assertz/1 takes them.
'$ex_check_examples'(Es) :-
    '$ex_proper_list'(Es),
    '$ex_check_each'(Es).
'$ex_check_each'([]).
'$ex_check_each'([Clauses|Es]) :-
    '$ex_proper_list'(Clauses),
    '$ex_check_clauses'(Clauses),
    '$ex_check_each'(Es).
'$ex_check_clauses'([]).
'$ex_check_clauses'([C|Cs]) :-
    '$dyn_clause'(C, write_examples/3, _, _),
    (   acyclic_term(C) -> true ; throw(error(type_error(acyclic_term, C), write_examples/3)) ),
    % A directive is no clause of the set's predicates.
    (   '$ex_directive'(C) -> functor(C, N, A), throw(error(domain_error(example_predicate, N/A), write_examples/3))
    ;   true
    ),
    '$ex_check_clauses'(Cs).
'$ex_directive'((:- _)).
'$ex_directive'((?- _)).

% '$ex_proper_list'(L): L is a proper list: instantiation_error when it is partial,
% type_error(list, L) otherwise.
'$ex_proper_list'(L) :-
    '$skip_list'(L, _, T),
    (   T == [] -> true
    ;   var(T) -> throw(error(instantiation_error, write_examples/3))
    ;   throw(error(type_error(list, L), write_examples/3))
    ).

% The set's predicates, each an atom or a compound term standing for its name and arity.
'$ex_keys'(Preds, Keys) :- '$ex_proper_list'(Preds), '$ex_key_list'(Preds, Keys).
'$ex_key_list'([], []).
'$ex_key_list'([P|Ps], [N/A|Ks]) :-
    (   var(P) -> throw(error(instantiation_error, write_examples/3))
    ;   atom(P) -> true
    ;   compound(P) -> true
    ;   throw(error(type_error(callable, P), write_examples/3))
    ),
    functor(P, N, A),
    '$ex_key_list'(Ps, Ks).

'$ex_compile_all'([], _, []).
'$ex_compile_all'([Clauses|Es], Keys, [Preds|Ps]) :-
    '$ex_no_constructs'(Clauses, Keys),
    without_lenient(toc_compile_terms(Clauses, Preds)),
    '$ex_own_preds'(Preds, Clauses, Keys),
    '$ex_compile_all'(Es, Keys, Ps).

% An example installs the code of the set's predicates only. A control construct in the body
% of a clause of one of them is refused, naming the construct, with the example's predicate as
% the error's context: the compiler makes most of them into predicates of their own, which
% would be left out of the example, and a clause is refused whatever form its construct is
% compiled to.
'$ex_no_constructs'([], _).
'$ex_no_constructs'([C|Cs], Keys) :-
    (   '$ex_clause_key'(C, Key, B), memberchk(Key, Keys), '$ex_body_construct'(B, Construct)
    ->  throw(error(permission_error(compile, control_construct, Construct), Key))
    ;   '$ex_no_constructs'(Cs, Keys)
    ).

% '$ex_clause_key'(+Clause, -Name/Arity, -Body): the predicate of a rule, its head's module
% qualifications taken off as the compiler takes them off.
'$ex_clause_key'(C, N/A, B) :-
    nonvar(C), C = (H0 :- B),
    '$ex_unqualified'(H0, H),
    callable(H), functor(H, N, A).

'$ex_unqualified'(H0, H) :- nonvar(H0), H0 = M:H1, atom(M), !, '$ex_unqualified'(H1, H).
'$ex_unqualified'(H, H).

% A predicate the compiler made of a control construct in a clause of a predicate that is not
% one of the set's (named Name/Arity$K after that predicate) is refused in the same way.
'$ex_own_preds'([], _, _).
'$ex_own_preds'([pred(sym(_, N, A), _)|Ps], Clauses, Keys) :-
    (   memberchk(N/A, Keys) -> '$ex_own_preds'(Ps, Clauses, Keys)
    ;   '$ex_construct_of'(N, Clauses, Owner, Construct)
    ->  throw(error(permission_error(compile, control_construct, Construct), Owner))
    ;   throw(error(domain_error(example_predicate, N/A), write_examples/3))
    ).

'$ex_construct_of'(Aux, Clauses, HN/HA, Construct) :-
    member(C, Clauses),
    '$ex_clause_key'(C, HN/HA, B),
    atomic_list_concat([HN, '/', HA, '$'], Prefix),
    sub_atom(Aux, 0, _, _, Prefix),
    '$ex_body_construct'(B, Construct), !.

'$ex_body_construct'(G, _) :- var(G), !, fail.
'$ex_body_construct'((A, B), C) :- !, ( '$ex_body_construct'(A, C) -> true ; '$ex_body_construct'(B, C) ).
'$ex_body_construct'(G, N/A) :- memberchk(G, [(_ ; _), (_ -> _), (_ *-> _), (\+ _)]), !, functor(G, N, A).

'$ex_write_all'([], _, _).
'$ex_write_all'([Preds|Ps], Ew, Kbj) :-
    io_misc(1, Ew, Position),
    '$ex_write_offset'(Kbj, Position),
    section_tables(Preds, Tables),
    current_output(Old),
    set_output(Ew),
    write_section(Tables, Preds),
    set_output(Old),
    '$ex_write_all'(Ps, Ew, Kbj).

% A position past 100,000,000 comes as [High, 100000000|Low].
'$ex_write_offset'(Kbj, P) :- integer(P), !, write(Kbj, P), nl(Kbj).
'$ex_write_offset'(Kbj, [High, _|Low]) :-
    number_codes(Low, Digits),
    length(Digits, L),
    Zeros is 8 - L,
    write(Kbj, High), '$ex_zeros'(Zeros, Kbj), write(Kbj, Low), nl(Kbj).

'$ex_zeros'(N, _) :- N =< 0, !.
'$ex_zeros'(N, S) :- write(S, 0), N1 is N - 1, '$ex_zeros'(N1, S).
