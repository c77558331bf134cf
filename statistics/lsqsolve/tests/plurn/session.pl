% A session with the bridge, nodemetrics and lsqsolve, bound as a program binds them.

bind(Library, Name/Arity) :- '$dlsym'(Name/Arity, Name, Library).

bind_all(_, []).
bind_all(Library, [P|Ps]) :- bind(Library, P), bind_all(Library, Ps).

show(Label, X) :- write(Label), write(' = '), write(X), nl.

:- '$dlopen_lib'('libbridgelib.so', B),
   bind_all(B, [gapic_module_init_gapic_bridgelib/0, register_c_object/3, delete_c_object/1]),
   gapic_module_init_gapic_bridgelib.

:- '$dlopen_lib'('libnodemetrics.so', N),
   bind_all(N, [gapic_module_init_statistics_exdistr_statistic_nodemetrics/0, sra_set_value/3]),
   gapic_module_init_statistics_exdistr_statistic_nodemetrics.

:- '$dlopen_lib'('liblsqsolve.so', L),
   bind_all(L, [gapic_module_init_statistics_lsqsolve_lsqsolve/0, lsqsolve_coeffs/2, lsqsolve_resvar/2]),
   gapic_module_init_statistics_lsqsolve_lsqsolve.

% A real target whose example I holds the I-th value.
target(Values, T) :-
    length(Values, N), register_c_object(stored_real_attribute, N, T), set_values(Values, 0, T).
set_values([], _, _).
set_values([V|Vs], I, T) :- sra_set_value(T, I, V), J is I + 1, set_values(Vs, J, T).

% Coefficients rounded to four decimals, for output that does not hang on the last bits.
rounded([], []).
rounded([X|Xs], [R|Rs]) :- R is round(X * 10000) / 10000.0, rounded(Xs, Rs).

fit(Label, Init) :-
    register_c_object(lsqsolve, Init, M),
    lsqsolve_coeffs(M, Bs), rounded(Bs, Rs), show(Label, Rs),
    lsqsolve_resvar(M, R), rounded([R], [Rr]), show(resvar, Rr),
    delete_c_object(M).

% One attribute, listed in reverse example order; the targets are on the line.
:- target([1.0, 2.0, 3.0], T),
   fit(line, f(3, 1, [[0|1.0], [1|1.0], [2|1.0]], [[3.0, 2.0, 1.0]], T)).

% Two identical columns: the later one is dropped.
:- target([1.0, 2.0, 4.0], T),
   fit(identical, f(3, 2, [[0|1.0], [1|1.0], [2|1.0]], [[3.0, 2.0, 1.0], [3.0, 2.0, 1.0]], T)).

% No attributes: the mean and the spread.
:- target([1.0, 3.0], T),
   fit(constant, f(2, 0, [[0|1.0], [1|1.0]], [], T)).

% The model keeps its target after the target's handle is deleted.
:- target([1.0, 3.0], T),
   register_c_object(lsqsolve, f(2, 0, [[1|0.0], [0|0.0]], [], T), M),
   delete_c_object(T),
   lsqsolve_coeffs(M, Bs), show(kept, Bs).

% Refusals: a handle of another kind, a residual before any fit, an example the target lacks.
:- target([1.0], T),
   (   lsqsolve_coeffs(T, _) -> show(target_as_model, fitted) ; show(target_as_model, refused) ),
   register_c_object(lsqsolve, f(1, 0, [[0|0.0]], [], T), M),
   (   lsqsolve_resvar(M, _) -> show(early_resvar, given) ; show(early_resvar, refused) ),
   (   register_c_object(lsqsolve, f(1, 0, [[5|0.0]], [], T), _) -> show(example5, created)
   ;   show(example5, refused) ).

:- write(alive), nl.
