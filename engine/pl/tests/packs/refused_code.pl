% Instruction lists that would crash or end the process if they ran are refused when loaded,
% with a message and an error; the session goes on and the predicate keeps its old code.

case(cf, [i(361)]).                                          % nothing before end_clauses
case(cf, [i(212, x), i(361)]).                               % runs off its end
case(cf, [i(131, 1), i(193, 1, 0, 0), i(182), i(362, 1), i(361)]). % a label at the end
case(cf, [i(223), i(182), i(361)]).                          % inplace_reset at the start
case(cf, [i(45, 2), i(223), i(182), i(361)]).                % inplace_reset after allocate
case(cf, [i(224, x), i(193, 1, 0, 0), i(182), i(361)]).      % flock_inplace_compile without it
case(cf, [i(224, x), i(193, 1, 0, 0), i(362, 1), i(223), i(361)]). % a label between them
case(cf, [i(181), i(182), i(361)]).                          % flock_retry as code
case(core, [i(159), i(361)|x]).                              % no list
case(core, [i(223), i(159), i(361)]).                        % inplace_reset
case(core, [i(188), i(159), i(361)]).                        % adpack_retry
case(core, [i(189), i(361)]).                                % adpack_success outside an adpack
case(core, [i(181), i(159), i(361)]).                        % flock_retry
case(core, [i(182), i(361)]).                                % flock_success outside a flock pack
case(core, [i(194), i(159), i(361)]).                        % active_xvar
case(core, [i(361)]).                                        % nothing before end_clauses
case(core, [i(28, 1, a), i(361)]).                           % runs off its end
case(core, [i(133, 1), i(362, 1), i(361)]).                  % a label at the end
case(core, [i(133, 4), i(159), i(361)]).                     % a jump to no label
case(core, [i(202, x), i(193, 1, 0, 0), i(159), i(361)]).    % code for the heap only
case(core, [i(159)]).                                        % no end_clauses
case(core, [i(6, [1], 2), i(159), i(361)]).                  % a register as a list
case(core, [i(6, "ab"), i(159), i(361)]).                    % two registers as a code list
case(core, [i(157, foo, bar, baz), i(361)]).                 % operands fail takes none of
case(core, [i(6, 1, 2, 3), i(159), i(361)]).                 % one operand too many
case(core, [i(159), i(361, 0)]).                             % an operand of end_clauses
case(core, [i(45, 2), i(72, victim), i(193, [1, 0, 0|x]), i(159), i(361)]). % a list with no []
case(cf, [i(212, x, y), i(182), i(361)]).                    % one operand too many

load(cf, Code) :- cf_load([h(victim, 0)|Code]).
load(core, Code) :- load_in_core([h(victim, 0)|Code]).

victim :- write(old_victim), nl.

:- forall(case(Loader, Code),
       ( (   catch(load(Loader, Code), error(E, _), true)
         ->  ( var(E) -> F = loaded ; functor(E, F, _) )
         ;   F = failed
         ),
         write(Loader-F), nl )).
:- victim.

% A list of two predicates whose second is refused loads neither.
:- catch(load_in_core([h(victim, 0), i(157), i(361), h(other, 0), i(28, 1, a), i(361)]), _, true),
   victim, ( catch(other, _, fail) -> write(other_defined) ; write(other_undefined) ), nl.
:- write(alive), nl.
