% Reading and writing terms, and operators.

text_case(written(write(f(x, 'A', "b", [1, 2], 'x y')), T), [T = 'f(x,A,[98],[1,2],x y)']).
text_case(written(writeq(f('A', 'x y', [], '[]', 'it''s', '', a + 'B')), T),
          [T = 'f(\'A\',\'x y\',[],[],\'it\\\'s\',\'\',a+\'B\')']).
text_case(written(writeq('\n'), T), [T = '\'\\n\'']).
% A symbol atom holding "/*" is quoted: it would read as a comment.
text_case(written(writeq(f('/*', '//*', */, /)), T), [T = 'f(\'/*\',\'//*\',*/,/)']).
% Floats: the fewest of 15, 16 or 17 digits that read back as the same float.
text_case((X is 2 / 3, written(write(X), T), atom_concat(T, ' .', Text), read_from(Text, Y, []), Y == X), true).
text_case(written(write(0.1), T), [T = '0.1']).
text_case((X is pi, written(write(X), T)), [T = '3.141592653589793']).
% write_term/2,3 options.
text_case(written(write_term(f(X, Y, 'A'), [variable_names(['X' = X, 'Y' = Y]), quoted(true)]), T), [T = 'f(X,Y,\'A\')']).
text_case(written(write_term('$VAR'(1), [numbervars(false), quoted(true)]), T), [T = '\'$VAR\'(1)']).
text_case(written(write_term('$VAR'(1) + a, [numbervars(true)]), T), [T = 'B+a']).
% The writer counts depth from 0 at the top term.
text_case(written(write_term(f(g(h(i))), [max_depth(2)]), T), [T = 'f(g(h( ... )))']).
text_case(write_term(a, [variable_names([foo])]), error(domain_error(write_option, variable_names([foo])))).
% A sign applied to a number keeps its canonical form: -1 would read back as a number.
text_case(written(writeq(-(1)), T), [T = '-(1)']).
text_case(written(writeq(- (-1)), T), [T = '-(-1)']).
text_case(written(writeq(- a), T), [T = '-a']).
% So is a sign whose operand's text starts with a number: -1^2 would read back as (-1)^2.
text_case(written(writeq(-(1^2)), T), [T = '-(1^2)']).
text_case(written(writeq(-(1.5^2^3)), T), [T = '-(1.5^2^3)']).
text_case(written(writeq(- (1, 2)), T), [T = '- (1,2)']).
text_case(written(writeq(-(a^2)), T), [T = '-a^2']).
text_case(written(writeq(1 - -1), T), [T = '1- -1']).
text_case(written(writeq(a - (b - c)), T), [T = 'a-(b-c)']).
text_case(written(writeq((a - b) - c), T), [T = 'a-b-c']).
text_case(written(writeq(f(',', '|', ;)), T), [T = 'f(\',\',\'|\',;)']).
% A prefix operator whose operand's text starts with a bracket is followed by a space: -(1+2)^2
% would read as (-(1+2))^2, \+(a,b)==c as \+(a,b) compared with c.
text_case(written(writeq(-((1 + 2) ^ 2)), T), [T = '- (1+2)^2']).
text_case(written(print(-((1 + 2) ^ 2)), T), [T = '- (1+2)^2']).
text_case(written(writeq(\+ ((a, b) == c)), T), [T = '\\+ (a,b)==c']).
text_case(written(writeq(- ((- a) ^ 2)), T), [T = '- (-a)^2']).
text_case(written(writeq(- ((-) ^ 2)), T), [T = '- (-)^2']).
text_case((written(writeq(-((1 + 2) ^ 2)), T), atom_concat(T, ' .', Text), read_from(Text, E, []), X is E),
          [X = -9]).
text_case(written(portray_clause((f(A, B) :- B is -((A + 1) ^ 2))), T), [T = 'f(A,B) :-\n    B is- (A+1)^2.\n']).
% portray_clause/1 brackets a body goal whose operator binds more loosely than the comma.
text_case(written(portray_clause((p :- dynamic(foo/1), (a :- b), q)), T),
          [T = 'p :-\n    (dynamic foo/1),\n    (a:-b),\n    q.\n']).
text_case((assertz((lq(X) :- X is -((X + 1) ^ 2), \+ ((a, b) == c), dynamic(x/1))), written(listing(lq/1), T)),
          [T = ':- dynamic(lq/1).\n\nlq(A) :-\n    A is- (A+1)^2,\n    \\+ (a,b)==c,\n    (dynamic x/1).\n\n']).
text_case(written(portray_clause((p :- ((x :- y) -> c ; d))), T),
          [T = 'p :-\n    (   (x:-y)\n    ->  c\n    ;   d\n    ).\n']).
% '{}'(a, b) and '[]'(a) are written {}(a,b) and [](a), and read back.
text_case(written(writeq(f('{}'(a, b), '[]'(a), {}, [])), T), [T = 'f({}(a,b),[](a),{},[])']).
text_case(read_from('f({}(a, b), [](a), {}, [], {x}).', T, []), [T = f('{}'(a, b), '[]'(a), '{}', [], {x})]).
text_case(term_to_atom(T, '[](a, {}(b))'), [T = '[]'(a, '{}'(b))]).
% The backquote is quoted.
text_case(written(writeq(f('`', '`+')), T), [T = 'f(\'`\',\'`+\')']).
text_case(term_to_atom('`', A), [A = '\'`\'']).
% The quoted text of format/2 and term_to_atom/2 brackets an operator atom that needs quotes
% as an operand, and keeps "/*" quoted.
text_case(term_to_atom(:-((',') < a), A), [A = ':- (\',\')<a']).
text_case(format(atom(A), '~q', [f('/*', (',') = a, - (','))]), [A = 'f(\'/*\',(\',\')=a,- (\',\'))']).
% write_canonical/1 and write_term/2 without operators stop a cyclic term at a depth.
text_case((X = f(X), written(write_canonical(X), T)), [T = 'f(f(f(f(f(f(f(f(f(f(f(...)))))))))))']).
text_case((L = [a|L], written(write_canonical(L), T)), [T = '[a,a,a,a,a,a,a,a,a,a|...]']).
text_case((L = [a|L], written(write_term(g(L), [ignore_ops(true), max_depth(3)]), T)), [T = 'g([a,a|...])']).
text_case(written(write_term([1, 2, 3, 4], [ignore_ops(true), max_depth(2)]), T), [T = '[1,2,3,4]']).
text_case(written(writeq({a, b}), T), [T = '{a,b}']).
text_case(written(writeq('$VAR'(1)), T), [T = 'B']).
text_case(written(print(f('A')), T), [T = 'f(\'A\')']).
text_case(written(write_canonical(f('A', - 1, -(1), 1 - 2, [a], {x}, '$VAR'(1))), T),
          [T = 'f(\'A\',-1,-(1),-(1,2),[a],{x},\'$VAR\'(1))']).
text_case(written(write_canonical([a|b]), T), [T = '[a|b]']).
text_case(written(write_term([1, 'a b'], [quoted(true)]), T), [T = '[1,\'a b\']']).
text_case(written(write_term([1, 'a b'], []), T), [T = '[1,a b]']).
text_case(written(write_term(1 + 2 * 3, [ignore_ops(true)]), T), [T = '+(1,*(2,3))']).
text_case(written(write_term(f(g(h(i))), [max_depth(2)]), T), [T = 'f(g(h( ... )))']).
text_case(write_term(f, [bad]), error(domain_error(write_option, bad))).
text_case(write_term(f, [quoted(maybe)]), error(domain_error(write_option, quoted(maybe)))).
text_case(write_term(f, _), error(instantiation_error)).
text_case(write_term(f, foo), error(type_error(list, foo))).
text_case(write_term(f, [_]), error(instantiation_error)).
% An atom is an alias in form; one that names no open stream does not exist.
text_case(writeq(nostream, a), error(existence_error(stream, nostream))).
text_case(writeq(f(x), a), error(domain_error(stream_or_alias, f(x)))).
text_case(write(_, a), error(instantiation_error)).

text_case(format(atom(A), "~w-~q-~a", [f('X'), 'Y', z]), [A = 'f(X)-\'Y\'-z']).
text_case(format(atom(A), "~a~t~8|~w", [ab, c]), [A = 'ab      c']).
text_case(format(atom(A), "~d items", [3]), [A = '3 items']).
text_case(format(atom(A), "", []), [A = '']).
% ~e, ~f, ~g write a number as C's printf does with %e, %f, %g; a count is the precision.
text_case(format(atom(A), "~e", [1.5]), [A = '1.500000e+00']).
text_case(format(atom(A), "~3e", [-123.456]), [A = '-1.235e+02']).
text_case(format(atom(A), "~0e", [12]), [A = '1e+01']).
text_case(format(atom(A), "~f", [1.5]), [A = '1.500000']).
text_case(format(atom(A), "~2f", [2.675]), [A = '2.67']).
text_case(format(atom(A), "~0f", [0.5]), [A = '0']).
text_case(format(atom(A), "~1f", [7]), [A = '7.0']).
text_case(format(atom(A), "~4f", [-0.00001]), [A = '-0.0000']).
text_case(format(atom(A), "~g", [0.1]), [A = '0.1']).
text_case(format(atom(A), "~g", [1.0e10]), [A = '1e+10']).
text_case(format(atom(A), "~3g", [3.14159]), [A = '3.14']).
text_case(format(atom(A), "~*f", [1, 2.25]), [A = '2.2']).
text_case(format(atom(A), "~e~t~15|]", [1.0]), [A = '1.000000e+00   ]']).
text_case(format(atom(_), "~e", [a]), error(format('~e expects a number', a))).
text_case(format(atom(_), "~f", [_]), error(format('~f expects a number', _))).
text_case(format(atom(_), "~g", []), error(format('not enough arguments', '~g'))).
text_case(format(atom(_), "~2000f", [1.0]), error(format(_, 2000))).
% ~a takes an atom; a missing argument is an error naming the directive.
text_case(format(atom(_), "~a", [f(x)]), error(format('~a expects an atom', f(x)))).
text_case(format(atom(_), "~a", [1]), error(format('~a expects an atom', 1))).
text_case(format(atom(_), "~a ~a", [x]), error(format('not enough arguments', '~a'))).
text_case(format(atom(_), "~w", []), error(format('not enough arguments', '~w'))).
text_case(format(codes(C), "ab", []), [C = "ab"]).
text_case(format(codes(C, T), "ab", []), [C = [0'a, 0'b|T]]).
text_case(format(chars(C), "~q", [f('A')]), [C = [f, '(', '\'', 'A', '\'', ')']]).
% A column stop measures ~q and ~p text as written, quotes included.
text_case(written(format('~q~t~10|x~n', ['A']), T), [T = '\'A\'       x\n']).
text_case(written(format('~p~t~10|x~w~t~20|y', ['a b', 'C']), T), [T = '\'a b\'     xC        y']).
text_case(format(atom(A), '~q~t~10|x', ['A']), [A = '\'A\'       x']).
text_case(written(format('~w ~q~t~a~n', [f(x), 'A', b]), T), [T = 'f(x) \'A\'b\n']).
% A column stop is a column of the line the stream is on, whatever wrote the start of the line
% (write/1, tab/1, an earlier format); ~+ counts from the previous stop, or from the line's
% start. Text made by format/3 starts at column 0.
text_case(written((write(abc), format('~w~t~10|~w', [x, y])), T), [T = 'abcx      y']).
text_case(written((tab(4), format('~w~t~8|~w', [x, y])), T), [T = '    x   y']).
text_case(written((format('ab', []), format('~t~w~8|~w', [x, y])), T), [T = 'ab     xy']).
text_case(written((write(abcdefghijkl), format('~w~t~8|~w', [x, y])), T), [T = 'abcdefghijklxy']).
text_case(written((write(abc), format('~w~t~9+~w~t~3+|', [x, y])), T), [T = 'abcx     y  |']).
text_case(written((write(abc), format('x~n~w~t~4|~w', [y, z])), T), [T = 'abcx\ny   z']).
text_case(written((write(abc), format(atom(A), '~w~t~6|~w', [x, y]), write(A)), T), [T = 'abcx     y']).
text_case((open('scratch.txt', write, S), write(S, abc), format(S, '~w~t~10|~w', [x, y]), close(S),
           file_codes('scratch.txt', Cs), atom_codes(T, Cs)), [T = 'abcx      y']).
% A count beyond the largest integer is refused, never wrapped into a smaller one.
text_case(format(atom(_), "~t~w~268435460|<~n", [a]), error(representation_error(max_integer))).
text_case(format(atom(_), "~4294967297|", []), error(representation_error(max_integer))).
text_case(format(atom(_), "~134217728c", [0'a]), error(representation_error(max_integer))).
text_case(format(atom(_), "~99999999999999999999d", [1]), error(representation_error(max_integer))).
text_case(format(atom(_), "~134217728+", []), error(representation_error(max_integer))).
text_case((format(atom(A), "~100000d", [5]), atom_length(A, L), sub_atom(A, 0, 3, _, P)), [L = 100002, P = '0.0']).

text_case(read_from('foo(X, Y, X).', T, []), [T = foo(A, _, A)]).
text_case(read_from('f(X, _Y, _, X).', _, [variable_names(V)]), [V = ['X' = _, '_Y' = _]]).
text_case(read_from('f(X, _Y, Z, X).', _, [singletons(S)]), [S = ['_Y' = _, 'Z' = _]]).
text_case(read_from('g(A, B, A).', T, [variables(V)]), [T = g(X, Y, X), V = [X, Y]]).
text_case(read_from('\'hello world\'.', T, []), [T = 'hello world']).
text_case(read_from('"ab".', T, []), [T = [0'a, 0'b]]).
text_case(read_from('[a|b].', T, []), [T = [a|b]]).
text_case(read_from('- 1.', T, []), [T = -1]).
text_case(read_from('a- - 1.', T, []), [T = a - (-1)]).
% Prefix - and + are fy 200, so a sign may follow a sign; a number right after the minus is
% still a negative number, and a parenthesised operand after a space is the operand of -.
text_case(read_from('- - a.', T, []), [T = -(-(a))]).
text_case(read_from('- + 1.', T, []), [T = -(+(1))]).
text_case(read_from('a- - -b.', T, []), [T = a - (-(-(b)))]).
text_case(read_from('- - 1.', T, []), [T = -(-1)]).
text_case((read_from('- (1) ^ 2.', T, []), T = -(X)), [X = 1 ^ 2]).
text_case((read_from('-(1).', T, []), T = -(X)), [X = 1]).
text_case(read_from('- a ^ b.', T, []), [T = -(a ^ b)]).
% A bar made an infix operator joins two terms outside a list; inside one it still separates
% the tail. Only a priority above 1000 (or 0) is allowed for it.
text_case(bar_op_read('(a|b).', T), [T = '|'(a, b)]).
text_case(bar_op_read('(a|b|c).', T), [T = '|'(a, '|'(b, c))]).
text_case(bar_op_read('{a|b}.', T), [T = {'|'(a, b)}]).
text_case(bar_op_read('[a|b].', T), [T = [a|b]]).
text_case(bar_op_read('[(a|b)].', T), [T = ['|'(a, b)]]).
text_case(bar_op_read('(a :- b|c).', T), [T = (a :- '|'(b, c))]).
text_case(read_from('(a|b).', _, []), error(syntax_error(_))).
text_case(op(700, xfx, '|'), error(permission_error(create, operator, '|'))).
text_case(op(1100, fy, '|'), error(permission_error(create, operator, '|'))).
text_case(read_from('f((a :- b)).', T, []), [T = f((a :- b))]).
% An operator atom written as a functor after a prefix operator is a compound.
text_case(read_from('X = - is(1, 2).', T, []), [T = (_ = -(is(1, 2)))]).
text_case(read_from('X = - =(1, 2).', T, []), [T = (_ = -(=(1, 2)))]).
text_case(read_from('f(- mod(a), \\+ is(b)).', T, []), [T = f(-(mod(a)), \+(is(b)))]).
% A float beyond the range of a double is a syntax error; one below it reads as 0.0.
text_case(read_from('X = 1.0e400.', _, []), error(syntax_error(_))).
text_case(number_codes(_, "1.0e400"), error(syntax_error(_))).
text_case(atom_number('1.0e400', _), fail).
text_case(read_from('1.0e-400.', T, []), [T = 0.0]).
% The reader names the cause of an error and shows no more than the message.
text_case(read_from('X = .', _, []), error(syntax_error(_))).
text_case(read_from('f(a, ).', _, []), error(syntax_error(_))).
text_case(read_from('p(268435455).', _, []), error(syntax_error(_))).
text_case(read_from('p(\'abc).', _, []), error(syntax_error(_))).
text_case(read_from('p(a', _, []), error(syntax_error(_))).
text_case(read_from('0x1F + 0''a.', T, []), [T = 31 + 97]).
text_case(read_from('1.5e3.', T, []), [T = 1500.0]).
text_case(read_from('', T, []), [T = end_of_file]).
% A comment ends at its line end or at */ whatever bytes it holds: UTF-8 text, an editor's
% curly apostrophe, an 8-bit code page's quotes, a byte 127 to 160. Quoted text keeps such
% bytes as they are; outside quotes and comments they are not characters of the syntax.
text_case(read_from('% itâ€™s Ã©tÃ©\nf(a).', T, []), [T = f(a)]).
text_case(read_from('/* itâ€™s Ã©tÃ© */ f(a).', T, []), [T = f(a)]).
text_case(read_from('% “quoted” …   \nf(a).', T, []), [T = f(a)]).
text_case(read_from('/* “quoted” …    */ f(a).', T, []), [T = f(a)]).
text_case(read_from('f(a). % €', T, []), [T = f(a)]).
text_case(read_from('f(/* €\nŸ */ a).', T, []), [T = f(a)]).
text_case((read_from('f(\'cafÃ©\', "“\"). ', f(A, S), []), atom_codes(A, C)), [C = [0'c, 0'a, 0'f, 195, 169], S = [147]]).
text_case(read_from('f(“).', _, []), error(syntax_error(_))).
text_case(read_from('/* â€™', _, []), error(syntax_error(_))).
text_case(read_from('a.', _, [bogus]), error(domain_error(read_option, bogus))).
% read/1,2 raise a syntax error, and unify only once the term is read.
text_case(read2_from('foo(X, Y, X).', T), [T = foo(A, _, A)]).
text_case(read2_from('a.', b), fail).
text_case(read2_from('', T), [T = end_of_file]).
text_case(read2_from('foo bar.', _), error(syntax_error(_))).
text_case(read1_from('f(a) .', T), [T = f(a)]).
text_case(read1_from('f ) .', _), error(syntax_error(_))).
text_case(read_from('a.', _, foo), error(type_error(list, foo))).

% op/3 and current_op/3.
text_case(current_op(P, T, is), [P = 700, T = xfx]).
text_case(current_op(P, T, -), all(P - T, [500 - yfx, 200 - fy])).
text_case(current_op(1200, T, :-), all(T, [xfx, fx])).
text_case((op(700, xfx, ===), read_from('a === b.', X, [])), [X = ===(a, b)]).
text_case(current_op(P, T, ===), [P = 700, T = xfx]).
text_case((op(0, xfx, ===), current_op(_, _, ===)), fail).
text_case((op(200, xfy, [aa, bb]), read_from('x aa y bb z.', X, [])), [X = aa(x, bb(y, z))]).
% A prefix definition leaves the infix one of the same name alone.
text_case((op(200, fy, ~~), op(500, yfx, ~~), read_from('~~ a ~~ b.', X, [])), [X = ~~(~~(a), b)]).
text_case((op(300, xfx, ~~), current_op(P, T, ~~)), all(P - T, [300 - xfx, 200 - fy])).
text_case(op(_, xfx, foo), error(instantiation_error)).
text_case(op(700, _, foo), error(instantiation_error)).
text_case(op(700, xfx, _), error(instantiation_error)).
text_case(op(700, xfx, [foo|_]), error(instantiation_error)).
text_case(op(a, xfx, foo), error(type_error(integer, a))).
text_case(op(1201, xfx, foo), error(domain_error(operator_priority, 1201))).
text_case(op(700, yyy, foo), error(domain_error(operator_specifier, yyy))).
text_case(op(700, 1, foo), error(type_error(atom, 1))).
text_case(op(700, xfx, 1), error(type_error(list, 1))).
text_case(op(700, xfx, [foo, 1]), error(type_error(atom, 1))).
text_case(op(1000, xfy, ','), error(permission_error(modify, operator, ','))).
text_case(op(700, xfx, '|'), error(permission_error(create, operator, '|'))).
text_case(op(700, xf, is), error(permission_error(create, operator, is))).
text_case(current_op(1201, _, _), error(domain_error(operator_priority, 1201))).
text_case(current_op(_, yyy, _), error(domain_error(operator_specifier, yyy))).
text_case(current_op(_, _, 1), error(type_error(atom, 1))).

% writeln/1, atomic_list_concat/2,3.
text_case(written(writeln(f('A')), T), [T = 'f(A)\n']).
text_case(atomic_list_concat([a, 1, 'b c', 2.5], A), [A = 'a1b c2.5']).
text_case(atomic_list_concat([a, b], '-', A), [A = 'a-b']).
text_case(atomic_list_concat(L, '-', 'a-b--c'), [L = [a, b, '', c]]).
text_case(atomic_list_concat([a, _], _), error(instantiation_error)).
text_case(atomic_list_concat([a, f(b)], _), error(type_error(atomic, f(b)))).
text_case(atomic_list_concat(_, '', abc), error(domain_error(non_empty_atom, ''))).
