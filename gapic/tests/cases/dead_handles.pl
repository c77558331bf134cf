% Handles of deleted objects, forged handles, outputs that cannot take a new handle, timer
% numbers a table does not hold and paths that are no proper list of atoms and integers: each is
% refused with a message, and nothing else changes.

:- use_plugin(bridge).

show(Name, Goal) :-
    catch(( call(Goal) -> R = true ; R = failed ), error(E, Where), R = E-Where),
    write(Name: R), nl.

% A stale handle does not reach the object that took its slot.
:- new_c_object(int_array, A), delete_c_object(A), new_c_object(int_array, B),
   ( A == B -> write(same_handle) ; write(new_handle) ), nl,
   show(stale_pushback, int_array_pushback(A, 9)),
   show(stale_delete, delete_c_object(A)),
   int_array_get_size(B, N), write(size_of_new(N)), nl,
   delete_c_object(B).
:- show(forged_delete, delete_c_object(gapicgc(5000))).
:- gapic_get_heap(L), write(heap(L)), nl.

% A bound output fails the call and leaves no object behind.
:- gapic_get_heapsize(N0),
   ( between(1, 1000, _), ( new_c_object(int_array, foo) ; register_c_object(int_array, [1], 7) ), fail ; true ),
   gapic_get_heapsize(N1), gapic_get_heap(L), D is N1 - N0, write(after_bound_outputs(D, L)), nl.

% Timer numbers.
:- new_c_object(ctimers, T), assertz(timers(T)).
:- timers(T), show(select_none, ctimers_select_timer(T, -1)).
:- timers(T), show(delete_unmade, ctimers_del_timer(T, 99999)).
:- timers(T), ctimers_get_timers_data(T, D), length(D, N), write(timers(N)), nl.
:- timers(T), ctimers_new_timer(T, N), show(delete_made, ctimers_del_timer(T, N)).

% Paths.
:- show(partial_path, append_directory([a|_], _)).
:- show(improper_path, append_directory([a|b], _)).
:- show(compound_in_path, append_directory([a, f(x)], _)).
:- show(unbound_path, append_directory(_, _)).
:- append_directory([a, '/', 3], P), write(path(P)), nl.

% The object heap's storage in bytes.
:- gapic_get_memusage(B), ( integer(B), B > 0 -> write(memusage_positive) ; write(memusage(B)) ), nl.
