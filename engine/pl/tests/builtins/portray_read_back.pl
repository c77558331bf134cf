% portray_clause/1 and listing/1 write clauses that read back as the same clauses: the end dot
% is kept apart from a symbol character before it, and operator atoms standing as heads or
% goals are bracketed, as is every part whose operator binds too loosely for its place under
% the operators of the moment (:-, ; and -> included). Fixed cases show the text; random
% clauses are written and read back under random operator tables, through portray_clause/2
% and through listing/1 of a consulted file after the operators have changed.

:- op(700, xf, &&).

fixed((**)).
fixed(f(a)&).
fixed(f(a)&&).
fixed((a :- \+)).
fixed((a :- b, f(c)&)).
fixed(((mod) :- a)).
fixed(((-) :- a)).
fixed((a :- b, (mod))).
fixed((a :- (b -> (-) ; (\+)))).
fixed((p(X) :- (X = a ; X = (-)), (dynamic))).
fixed(((a :- b) :- c)).

% Writes the clause to a file and reads it back.
read_back(C, R) :-
    open('clause.txt', write, Out), portray_clause(Out, C), close(Out),
    open('clause.txt', read, In), catch(read(In, R), E, R = error(E)), close(In).

:- forall(fixed(C),
          (   portray_clause(C),
              read_back(C, R),
              (   variant(R, C) -> true ; write('  read back as '), write_canonical(R), nl )
          )).

% Clauses whose parts bind more loosely than a :- of priority 700 (written in canonical form,
% as they are read before it changes), and choices under a ; and a -> that are no longer the
% standard ones.
under(op(700, xfx, :-), ':-'(','(a, b), c)).
under(op(700, xfx, :-), ':-'(h, \+(b))).
under(op(700, xfx, :-), ':-'(h, ','(=(a, b), c))).
under(op(700, xfx, :-), ':-'(h, ';'(a, ->(b, c)))).
under(op(200, yfx, :-), ':-'(-(a), b)).
under(op(0, xfx, :-), ':-'(h, ','(a, b))).
under(op(500, yfx, ;), ':-'(h, ';'(=(a, b), c))).
under(op(1150, xfy, ->), ':-'(h, ';'(->(a, b), c))).
under(op(0, xfy, ->), ':-'(h, ';'(->(a, b), c))).

% The operator is put back as it was after each case.
infix_now(N, P, T) :- current_op(P, T, N), memberchk(T, [xfx, xfy, yfx]), !.
:- forall(under(op(P, T, N), C),
          (   infix_now(N, P0, T0),
              op(P, T, N),
              portray_clause(C),
              read_back(C, R),
              op(P0, T0, N),
              (   variant(R, C) -> true ; write('  read back as '), write_canonical(R), nl )
          )).

% --- random clauses under random operator tables ---------------------------------------------

next(S0, S, K, N) :- S is (S0 * 75 + 74) mod 65537, K is S mod N.
pick(L, S0, S, X) :- length(L, N), next(S0, S, K, N), nth0(K, L, X).

% The names whose operator definitions change; the priorities and types they get.
op_names([mod, **, &, ^, -, +, \+, =, foo, bar, '#', <>, @, '$$', ~, dynamic]).
% The operators of clauses and bodies change too; they are not taken for random terms, which
% would then stand as goals that are none.
changing_names(Ns) :- op_names(Ns0), append(Ns0, [:-, ;, ->], Ns).
types([xfx, xfy, yfx, fy, fx, xf, yf]).
priorities([1, 100, 200, 399, 400, 500, 700, 999, 1000, 1001, 1100, 1150, 1199, 1200]).

random_ops(0, S, S) :- !.
random_ops(N, S0, S) :-
    changing_names(Ns), types(Ts), priorities(Ps),
    pick(Ns, S0, S1, Name), pick(Ts, S1, S2, T), pick(Ps, S2, S3, P),
    catch(op(P, T, Name), _, true),
    N1 is N - 1,
    random_ops(N1, S3, S).

% term(D, S0, S, T): a random term made of the changing names.
leaves([a, 'B c', [], 1, -2, 0.5, X, X, mod, **, &, ^, -, +, \+, =, foo, bar, '#', <>, '$$', ~]).
term(0, S0, S, T) :- !, leaves(Ls), pick(Ls, S0, S, T).
term(D, S0, S, T) :-
    next(S0, S1, K, 6),
    D1 is D - 1,
    (   K < 2 -> term(0, S1, S, T)
    ;   K < 4 -> op_names(Ns), pick(Ns, S1, S2, N), term(D1, S2, S3, A), term(D1, S3, S, B),
        T =.. [N, A, B]
    ;   op_names(Ns), pick(Ns, S1, S2, N), term(D1, S2, S, A), T =.. [N, A]
    ).

% A goal: an operator atom, an operator term, or a choice of goals (a term that is no goal, a
% number say, is an argument of g/1).
goal(S0, S, G) :-
    next(S0, S1, K, 8),
    (   K < 2 -> op_names(Ns), pick(Ns, S1, S, G)
    ;   K < 3 -> goal(S1, S2, A), goal(S2, S3, B), goal(S3, S, C), G = (A -> B ; C)
    ;   K < 4 -> goal(S1, S2, A), goal(S2, S, B), G = (A ; B)
    ;   term(2, S1, S, G0), ( callable(G0), G0 \= \+(_) -> G = G0 ; G = g(G0) )
    ).
body(0, S0, S, G) :- !, goal(S0, S, G).
body(N, S0, S, (G, B)) :- goal(S0, S1, G), N1 is N - 1, body(N1, S1, S, B).

% A clause for portray_clause: any head; one for a file: a head p(...)
clause_any(S0, S, C) :-
    term(2, S0, S1, H0), ( callable(H0) -> H = H0 ; H = h(H0) ),
    next(S1, S2, K, 3),
    (   K =:= 0 -> S = S2, C = H ; body(K, S2, S, B), C = (H :- B) ).
% (ground: a consult would warn of its singleton variables).
clause_p(S0, S, (p(A) :- B)) :-
    term(2, S0, S1, A), next(S1, S2, K, 3), body(K, S2, S, B),
    term_variables(A-B, Vs), bind_all(Vs).
bind_all([]).
bind_all([v|Vs]) :- bind_all(Vs).

clauses(0, _, _, S, S, []) :- !.
clauses(N, Kind, Seed, S0, S, [C|Cs]) :-
    call(Kind, S0, S1, C), N1 is N - 1, clauses(N1, Kind, Seed, S1, S, Cs).

read_all(In, Cs) :-
    catch(read(In, C), E, C = error(E)),
    (   C == end_of_file -> Cs = [] ; Cs = [C|Cs1], read_all(In, Cs1) ).

% The clauses read back must be the clauses written, one for one.
compare(What, Cs, Rs, Bad0, Bad) :-
    (   variant(Cs, Rs) -> Bad = Bad0
    ;   write(What), write(': written '), write_canonical(Cs), nl,
        write('  read back as '), write_canonical(Rs), nl,
        Bad is Bad0 + 1
    ).

portray_round(S0, S, Bad0, Bad) :-
    random_ops(6, S0, S1),
    clauses(12, clause_any, _, S1, S, Cs),
    open('portrayed.txt', write, Out), forall(member(C, Cs), portray_clause(Out, C)), close(Out),
    open('portrayed.txt', read, In), read_all(In, Rs), close(In),
    compare(portray_clause, Cs, Rs, Bad0, Bad).

% The clauses of p/1 go into a file, written under today's operators and consulted; then the
% operators change, and listing(p/1) must show the same clauses under the new ones.
listing_round(I, S0, S, Bad0, Bad) :-
    random_ops(4, S0, S1),
    clauses(8, clause_p, _, S1, S2, Cs),
    format(atom(File), 'listed_~w.pl', [I]),
    open(File, write, Out), forall(member(C, Cs), portray_clause(Out, C)), close(Out),
    consult(File),
    random_ops(4, S2, S),
    tell('listing.txt'), listing(p/1), told,
    open('listing.txt', read, In), read_all(In, Rs0), close(In),
    findall(R, ( member(R0, Rs0), ( R0 = (_ :- _) -> R = R0 ; R = (R0 :- true) ) ), Rs),
    compare(listing, Cs, Rs, Bad0, Bad).

rounds(N, N, _, Bad, Bad) :- !.
rounds(I, N, S0, Bad0, Bad) :-
    portray_round(S0, S1, Bad0, Bad1),
    listing_round(I, S1, S, Bad1, Bad2),
    I1 is I + 1,
    rounds(I1, N, S, Bad2, Bad).

% listing/1 of a dynamic predicate while :- is no prefix operator: its declaration is written
% as a term, which reads back as the directive.
:- dynamic(q/1).
q(1).
q(X) :- X = a, \+ X = b.
listed_q(Ts) :-
    op(0, fx, :-), op(700, xfx, :-),
    tell('listed_q.txt'), listing(q/1), told,
    open('listed_q.txt', read, In), read_all(In, Ts), close(In).
:- listed_q(Ts),
   op(1200, fx, :-), op(1200, xfx, :-),
   (   Ts = [':-'(dynamic(q/1)), q(1), ':-'(q(A), (A = a, \+ A = b))] -> true
   ;   write('listing of q/1 read back as '), write_canonical(Ts), nl
   ).

:- rounds(0, 25, 4242, 0, Bad),
   (   Bad =:= 0 -> write('random clauses: all read back') ; write('random clauses: some differ') ),
   nl.
