% Goals in lists and facts written back as source text.

% list_call(+Goals): calls the goals of the list one after the other, as a conjunction.
list_call(Gs) :- '$not_cyclic_list'(Gs, list_call/1), call_each(Gs, Gs).
call_each(Gs, _) :- var(Gs), !, throw(error(instantiation_error, list_call/1)).
call_each([], _) :- !.
call_each([G|Gs], All) :- !, call(G), call_each(Gs, All).
call_each(_, All) :- throw(error(type_error(list, All), list_call/1)).

% write_fact(+Stream, +Fact): Fact quoted, as a source clause that reads back as itself: a
% full stop and a newline follow. When the text ends in a symbol character a space comes
% first, so that the stop stays a token of its own.
write_fact(S, F) :-
    writeq(S, F),
    (   '$ends_in_symbol'(F) -> write(S, ' .\n') ; write(S, '.\n') ).

% write_facts(+Stream, +Goal): every solution of Goal written by write_fact/2, in order.
write_facts(S, G) :-
    (   call(G), write_fact(S, G), fail ; true ).

% The rightmost token of the written term is the last argument's, down to an atom: when that
% atom is made of symbol characters (a solo character such as ! or ; is not), the stop needs
% a space before it.
'$ends_in_symbol'(T) :- var(T), !, fail.
'$ends_in_symbol'(T) :- atom(T), !, T \== [], name(T, Cs), '$symbol_codes'(Cs).
'$ends_in_symbol'(T) :- '$structure'(T), !, functor(T, _, A), arg(A, T, X), '$ends_in_symbol'(X).

'$symbol_codes'([]).
'$symbol_codes'([C|Cs]) :- '$symbol_code'(C), !, '$symbol_codes'(Cs).

'$symbol_code'(0'+). '$symbol_code'(0'-). '$symbol_code'(0'*). '$symbol_code'(0'/).
'$symbol_code'(0'\\). '$symbol_code'(0'^). '$symbol_code'(0'<). '$symbol_code'(0'>).
'$symbol_code'(0'=). '$symbol_code'(0'~). '$symbol_code'(0':). '$symbol_code'(0'.).
'$symbol_code'(0'?). '$symbol_code'(0'@). '$symbol_code'(0'#). '$symbol_code'(0'&).
'$symbol_code'(0'$).
