% Consulted by library_meta_calls.pl: meta-calls of goals that reach this file only at run time.
% This file defines no library name itself.
via_call(G) :- call(G).
via_call_n(Z) :- G = append(a), call(G, b, Z).
via_catch(G) :- catch(G, _, fail).
via_not(G) :- \+ G.
via_findall(G, L) :- findall(x, G, L).
via_forall(G) :- forall(G, true).
via_ite(G) :- ( G -> true ; fail ).
via_once(G) :- once(G).
via_conj(G) :- ( true, G ).
via_maplist(L) :- maplist(last, [[1], [2]], L).
via_maplist_var(C, L) :- maplist(C, [[1]], L).
