% Loading libraries and files: each is loaded the first time it is asked for, whatever the
% predicate and the form of the request.
% t(Goal): Goal as it succeeded, failed(Goal) or caught(Error), variables shown as letters.
t(G) :-
    catch(( call(G) -> R = G ; R = failed(G) ), E, R = caught(E)),
    '$numbervars'(R, 0, _), writeq(R), nl.

defined(G) :- '$defined'(G).

% After its first load the library's code is taken away by hand: a second load would bring
% it back, a load that is skipped leaves it undefined.
case(use_module(library(lists))).
case(defined(select(_, _, _))).
case('$pred_manage'(select(_, _, _), 1)).
case(use_module(library(lists))).
case(ensure_loaded(library(lists))).
case(use_module(library(lists), [select/3])).
case(use_module(library(lists, [select/3]))).
case(my_use_module(library(lists))).
case(defined(select(_, _, _))).
% Other libraries, in the forms the class preprocessor writes.
case(use_module(library(assoc, [empty_assoc/1]))).
case(empty_assoc(_)).
case(my_use_module(library(array), [new_array/2])).
case(new_array(1, _)).
case(ensure_loaded([library(system), library(meta)])).
case(list_call([true])).
% A source file, named with and without its extension.
case(ensure_loaded(loaded_once)).
case(use_module('loaded_once.pl')).
case(ensure_loaded(loaded_once)).
case(nb_getval(loaded_once_runs, _)).
case(part_of_loaded_once).
% Errors.
case(use_module(_)).
case(use_module(library(_))).
case(use_module(library(1))).
case(use_module(3)).
case(use_module(library(lists), foo)).
case(ensure_loaded(no_such_file_here)).

:- forall(case(G), t(G)).
:- write(directives_after_the_loads_still_run), nl.
