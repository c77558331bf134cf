% Loads a shared library from the folder an environment variable names and binds its
% predicates (the cases of this folder consult it).
load(Var, Lib, Preds) :-
    getenv(Var, Dir), atom_concat(Dir, '/', D), atom_concat(D, Lib, Path),
    '$c_interface'(0, Path, H, _), bind_all(Preds, H).
bind_all([], _).
bind_all([N/A|Ps], H) :- '$c_interface'(1, N/A, N, H), bind_all(Ps, H).
