% A session with the bridge and qrewrite, bound as a program binds them.

bind(Library, Name/Arity) :- '$dlsym'(Name/Arity, Name, Library).

bind_all(_, []).
bind_all(Library, [P|Ps]) :- bind(Library, P), bind_all(Library, Ps).

show(Label, X) :- write(Label), write(' = '), write(X), nl.

:- '$dlopen_lib'('libbridgelib.so', B),
   bind_all(B, [gapic_module_init_gapic_bridgelib/0]),
   gapic_module_init_gapic_bridgelib.

:- '$dlopen_lib'('libqrewrite.so', Q),
   bind_all(Q, [gapic_module_init_query_qrewrite_qrewrite/0, qrewrite_set_query/2,
                qrewrite_set_query_smart/2, qrewrite_once/2, qrewrite_once_nr/2, qrewrite_cut/2,
                qrewrite_cut_nr/2, qrewrite_smart/2, qrewrite_smart_once/2, qrewrite_dummy/2]),
   gapic_module_init_query_qrewrite_qrewrite.

% The one group after a(X,Y) splits once Y is bound; the caller's own literals come back.
:- Body = [a(X,Y), b(Y,Z), c(Z), d(Y,W), e(W)],
   qrewrite_set_query(k(X), Body),
   qrewrite_cut(Body, Cut), show(cut, Cut),
   qrewrite_once(Body, Once), show(once, Once),
   Once = [First|_], ( First == a(X,Y) -> show(same_term, yes) ; show(same_term, no) ).

% Components move q before r; ordered groups take r along.
:- Body = [p(Y), r(Z), q(Y)],
   qrewrite_set_query(k(_), Body),
   qrewrite_cut(Body, Cut), show(cut, Cut),
   qrewrite_cut_nr(Body, CutNr), show(cut_nr, CutNr),
   qrewrite_dummy(Body, Dummy), show(dummy, Dummy).

% A fixed group that shares nothing with the rest is left out.
:- Body = [[a(X,Y), b(_)], c(Y)],
   qrewrite_set_query_smart(k(X), Body),
   qrewrite_smart(Body, Smart), show(smart, Smart),
   qrewrite_smart_once(Body, SmartOnce), show(smart_once, SmartOnce).

% Backtracking over the store gives the variables back; a body of another length is refused.
:- \+ \+ qrewrite_set_query(k(X), [p(X)]), ( var(X) -> show(unbound_again, yes) ; true ),
   Body = [p(Y), q(Y)], qrewrite_set_query(k, Body),
   ( qrewrite_cut([p(Y)], _) -> show(short_body, accepted) ; show(short_body, refused) ),
   ( qrewrite_cut(Body, [zzz]) -> show(wrong_out, accepted) ; show(wrong_out, refused) ).

% A body that is no proper list of goals raises the error its argument calls for.
:- catch(qrewrite_cut(foo, _), error(E1, _), true), show(atom_body, E1),
   catch(qrewrite_set_query(k(_), [p(_)|_]), error(E2, _), true), show(open_body, E2),
   catch(qrewrite_set_query(k(_), [p(_), 3]), error(E3, _), true), show(number_goal, E3).

:- write(alive), nl.
