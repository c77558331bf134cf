% Loading libraries and loading files once: use_module/1,2, my_use_module/1,2 (the form the
% class preprocessor writes) and ensure_loaded/1.
%
% library(Name) (or library(Name, Imports)) names the compiled library lib/Name.w: a built-in
% image first, then the file under the home directory. A library is loaded the first time it
% is asked for and never again; so is a source file named by these predicates (keyed by the
% path of the source it names, so that a name with or without its extension is one file).
% Every exported predicate of a library is defined in user, so an import list is checked but
% selects nothing. A library is loaded as consult/2 loads one, so that the directives of a
% library under the home directory run too.

ensure_loaded(Spec) :- '$load_once'(Spec, ensure_loaded/1).

use_module(Spec) :- '$load_once'(Spec, use_module/1).
use_module(Spec, Imports) :-
    '$import_list'(Imports, use_module/2),
    '$load_once'(Spec, use_module/2).

my_use_module(Spec) :- '$load_once'(Spec, my_use_module/1).
my_use_module(Spec, Imports) :-
    '$import_list'(Imports, my_use_module/2),
    '$load_once'(Spec, my_use_module/2).

'$import_list'(L, PI) :- var(L), !, throw(error(instantiation_error, PI)).
'$import_list'(L, _) :- '$proper_list'(L), !.
'$import_list'(L, PI) :- throw(error(type_error(list, L), PI)).

'$load_once'(S, PI) :- var(S), !, throw(error(instantiation_error, PI)).
'$load_once'([], _) :- !.
'$load_once'([S|Ss], PI) :- !, '$load_once'(S, PI), '$load_once'(Ss, PI).
'$load_once'(library(Name), PI) :- !, '$load_library_once'(Name, PI).
'$load_once'(library(Name, Imports), PI) :- !,
    '$import_list'(Imports, PI),
    '$load_library_once'(Name, PI).
'$load_once'(File, _) :- atom(File), !, '$load_file_once'(File).
'$load_once'(S, PI) :- throw(error(type_error(source_sink, S), PI)).

'$load_library_once'(Name, PI) :- var(Name), !, throw(error(instantiation_error, PI)).
'$load_library_once'(Name, PI) :- \+ atom(Name), !, throw(error(type_error(atom, Name), PI)).
'$load_library_once'(Name, _) :- nb_getval(Name, '$lib_loaded', _), !.
'$load_library_once'(Name, PI) :-
    atom_concat_ggf('lib/', Name, Path0),
    atom_concat_ggf(Path0, '.w', Path),
    (   catch(consult(Path, lib), error(_, _), fail) -> true
    ;   throw(error(existence_error(source_sink, library(Name)), PI))
    ),
    nb_setval(Name, '$lib_loaded', true).

'$load_file_once'(File) :-
    '$source_file'(File, Path, _),
    (   nb_getval(Path, '$file_loaded', _) -> true
    ;   consult(File),
        nb_setval(Path, '$file_loaded', true)
    ).
