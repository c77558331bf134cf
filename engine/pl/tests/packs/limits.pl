% Packs in the code zone keep the variables that segments of a path share in one frame: 24
% live at once fit one active-variables word, 25 are refused; sibling branches reuse slots.

% A prefix binds N variables that both leaves use; the second leaf has one more of its own.
tree(N, (G, (t(Vs) ; t([X|Vs]), u(X)))) :-
    length(Vs, N),
    G =.. [bind|Vs].

try(N, Kind) :-
    tree(N, T),
    catch(( compile_pack((p :- T), Kind), write(loaded(N, Kind)), nl ),
          error(E, _), ( write(refused(N, Kind, E)), nl )).

:- try(23, flock), try(24, flock), try(25, flock), try(24, adpack), try(25, adpack).
