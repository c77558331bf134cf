% A learner's loop, part by part, with the resident size sampled as it runs: the same packs
% compiled again in the four kinds and run (packs), an example set opened, used and deleted
% (examples), an ARFF file loaded and its table reset (tables), or all three in turn (all).
% Each sample line: part, calls so far, resident kB, code-zone bytes in use. A loop that keeps
% nothing shows a resident size that levels off: the code zone fills with released pack code
% until it is collected (when the released code passes the free space), then stays.
%
% usage: bench/long-loop-run (which writes the ARFF file and appends
%        ":- long_loop(Part, Samples, CallsPerSample, ArffFile, ExampleBase).")

tree(X, (X1 = X, ( X1 > 1, nb_setval(long_loop_hit, a)
                 ; X1 > 2, member(Y, [1, 2]), Y > X1, nb_setval(long_loop_hit, b)
                 ; X1 < 5, nb_setval(long_loop_hit, c) ))).

pack_round :-
    forall(member(Kind-Name, [flock-loop_flock, adpack-loop_adpack, cf-loop_cf, lazy-loop_lazy]),
           ( tree(X, Body), Head =.. [Name, X], compile_pack((Head :- Body), Kind),
             Call =.. [Name, 3], ( call(Call) -> true ; true ) )).

example_round(Base) :-
    use_examples(S-['$$use', p(_)], lazy_file(Base)),
    use_example(S, 2), use_example(S, 3), findall(X, p(X), _),
    delete_example_set(S).

table_round(Arff) :-
    dbms_load_arff_internal(Arff, Id), dbms_get_tuple(Id, 0, _), dbms_reset_table(Id).

part_round(packs, _, _) :- pack_round.
part_round(examples, _, Base) :- example_round(Base).
part_round(tables, Arff, _) :- table_round(Arff).
part_round(all, Arff, Base) :- pack_round, example_round(Base), table_round(Arff).

% The resident size from /proc/self/status, read as codes (no atom is made per sample).
resident_kb(K) :-
    open('/proc/self/status', read, S),
    resident_line(S, K),
    close(S).
resident_line(S, K) :-
    line_codes(S, L),
    L \== end_of_file,
    (   append("VmRSS:", Rest, L) -> include(digit, Rest, Ds), number_codes(K, Ds)
    ;   resident_line(S, K)
    ).
digit(C) :- C >= 0'0, C =< 0'9.
line_codes(S, L) :- get_code(S, C), ( C =:= -1 -> L = end_of_file ; line_rest(S, C, L) ).
line_rest(_, 0'\n, []) :- !.
line_rest(_, -1, []) :- !.
line_rest(S, C, [C|Cs]) :- get_code(S, C1), line_rest(S, C1, Cs).

sample(Part, Calls) :-
    garbage_collect,
    resident_kb(K), statistics(code, [Code]),
    format("~w ~d ~d ~d~n", [Part, Calls, K, Code]), flush_output.

long_loop(Part, Samples, Per, Arff, Base) :-
    ( memberchk(Part, [tables, all]) -> use_plugin(tablestore) ; true ),
    (   memberchk(Part, [examples, all])
    ->  write_examples(Base, ['$$use', p(_)], [[p(a)], [p(b), p(c)], [(p(X) :- member(X, [d, e]))]])
    ;   true
    ),
    sample(Part, 0),
    forall(between(1, Samples, I),
           ( forall(between(1, Per, _), part_round(Part, Arff, Base)),
             Calls is I * Per, sample(Part, Calls) )).
