% Loaded by loading.pl: counts how often its directives run.
:- ( nb_getval(loaded_once_runs, N0) -> N is N0 + 1 ; N = 1 ), nb_setval(loaded_once_runs, N).
part_of_loaded_once.
