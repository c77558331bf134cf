% int_array and float_array refuse what the engine's integers could not give back: a size beyond
% the largest integer, a sum beyond either end. The array is left as it was.

:- use_plugin(bridge).

show(Name, Goal) :-
    catch(( call(Goal) -> R = accepted ; R = failed ), error(E, Where), R = E-Where),
    write(Name: R), nl.

:- register_c_object(int_array, [1], H), nb_setval(ints, H).
:- nb_getval(ints, H), show(set_beyond, int_array_set(H, 134217727, 1)),
   show(add_beyond, int_array_add_value(H, 134217727, 1)),
   int_array_get_size(H, N), write(size(N)), nl.
:- nb_getval(ints, H), show(set_max, int_array_set(H, 0, 134217727)),
   show(add_over, int_array_add_value(H, 0, 1)),
   int_array_get(H, 0, V), write(value(V)), nl.
:- nb_getval(ints, H), show(set_min, int_array_set(H, 0, -134217728)),
   show(add_under, int_array_add_value(H, 0, -1)),
   show(add_back, int_array_add_value(H, 0, 134217727)),
   int_array_get(H, 0, V), write(value(V)), nl.
:- register_c_object(float_array, [], F),
   show(float_set_beyond, float_array_set(F, 134217727, 1.0)),
   show(float_set_last_index, float_array_set(F, 3, 1.0)),
   float_array_get_size(F, N), write(size(N)), nl.
