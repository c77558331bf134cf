% Prints how a standard reader reads each operator mix under the translator's operator table
% (the engine's standard operators and the translator's own), one C++ table row per text, for
% the operator-mix test in term_test.cpp:
%     swipl preproc/tests/reference/operator_mixes.pl
% Compound terms are written as 'name'(args), atoms and variables as they stand, and a text
% the reader refuses as error.

:- module(operator_mixes, []).

% The operators of the translator's table that a standard reader defines otherwise or not at all.
% ('#' is the translator's own prefix operator only where it starts a #PRE# or #def# marker.)
:- op(400, yfx, m:(mod)).
:- op(200, xfx, m:(**)).
:- op(550, xfy, m:(:)).
:- op(500, yfx, m:(#)).
:- op(750, fx, m:['+-', '+\\', '-\\', '+-\\']).
:- op(700, xfx, m:(:=)).
:- op(600, fx, m:[new, delete]).
:- op(700, xfx, m:(=>)).
:- op(100, xfy, m:(@)).
:- op(950, yf, m:(&)).
:- op(1150, fx, m:[mode, dynamic, meta_predicate, multifile, discontiguous, initialization]).

texts([ "Z is A * -B", "X is 3 - -Y", "X = - - a", "- a * b", "a * - b", "- a + b",
        "a - - b", "a - - b - c", "a - - - b", "- a - b", "a ^ - b", "- a ^ b", "a ** - b",
        "a * - b + c", "a + - b * c", "- a = b", "a = - b * c + d", "+ a * - b", "a * + b",
        "a = \\+ b", "\\+ \\+ a", "\\+ a = b", "\\+ - a = b", "a, - b", "- a ; b",
        "a ; - b -> c", "a :- - b, c", "X is - A * B", "X is - (A * B)", "- (a) + b",
        "-(a) * b", "a * -(b) * c", "a - (-1)", "a - -1", "a = new b", "a := new b",
        "new a = b", "a = - new b", "a := - b + c", "a mod - b", "- a mod b", "a * b mod c",
        "f(- a, - b)", "a = b = c", "a = - b = c", "- - - a", "# a # b", "a # - b",
        "X = ->(a, b)", "X = -(a) -> b",
        "2 ** 3 ^ 2", "2 ** - b", "2 ^ 3 ** 2", "7 mod 4 mod 2", "a mod b * c", "a rem b mod c",
        "\\ a * b", "a = (b => c)", "a @ b @ c", "X = mode - a",
        "X is 7 div 2 * 3", "X is 5 xor 3 + 1", "a *-> b ; c", "(a *-> b ; c) -> d",
        "a = b &", "\\+ a &", "a, b &", "- (1) ^ 2", "-(1) ^ 2",
        ":- multifile a/1, b/2", "X = (dynamic a) & " ]).

main :-
    texts(Texts),
    forall(member(Text, Texts), row(Text)).

row(Text) :-
    catch(( term_string(T, Text, [module(m), variable_names(Names)]),
            maplist([N=V]>>(V = '$VAR'(N)), Names),
            with_output_to(string(Form), form(T)) ),
          error(syntax_error(_), _),
          Form = "error"),
    format("        {~q, ~q},~n", [Text, Form]).

form('$VAR'(Name)) :- !, write(Name).
form(T) :- atomic(T), !, write(T).
form(T) :-
    T =.. [Name|Args],
    format("'~w'(", [Name]),
    foldl([A, Sep0, ","]>>(write(Sep0), form(A)), Args, "", _),
    write(")").

:- initialization((main, halt), main).
