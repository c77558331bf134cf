% Stage 0: runs the compiler on the host Prolog system.
%   swipl --traditional stage0.pl -- Source.pl [More.pl ...] Output.w
% writes the text-mode compiled-code section of the sources, compiled as one program, to
% Output.w.

:- initialization(main, main).

:- prolog_load_context(directory, Dir),
   atom_concat(Dir, '/../../engine/pl/', PL),
   atom_concat(PL, 'toc_host_swi.pl', Host),
   atom_concat(PL, 'arx_numbering.pl', Numbering),
   atom_concat(PL, 'toc_compile.pl', Compiler),
   load_files([Host, Numbering, Compiler], [silent(true)]).

main :-
    current_prolog_flag(argv, Argv),
    (   append(Sources, [Output], Argv), Sources \== []
    ->  catch(toc_compile_files(Sources, Output), E, (report(E), halt(1)))
    ;   format(user_error, "usage: stage0 Source.pl [More.pl ...] Output.w~n", []),
        halt(2)
    ).

report(error(toc_compile(Message, Culprit), _)) :- !,
    format(user_error, "compile error: ~w: ~q~n", [Message, Culprit]).
report(E) :-
    print_message(error, E).
