% Floats of every kind the reader takes, in facts, rule bodies, first-argument keys and a
% directive.
lit(1, 1.0Inf). lit(2, -1.0Inf). lit(3, 1.5NaN). lit(4, -0.0). lit(5, 0.0).
lit(6, 4.9406564584124654e-324). lit(7, 2.2250738585072009e-308). lit(8, 2.2250738585072014e-308).
lit(9, 1.7976931348623157e308). lit(10, -1.7976931348623157e308). lit(11, 0.1). lit(12, 1.0e22).
lit(13, 123456789012345680.0). lit(14, -2.5e-320). lit(15, 2.5).

body(1, X) :- X = 1.0Inf.
body(2, X) :- X = -1.0Inf.
body(3, X) :- X = 1.5NaN.
body(4, X) :- X = -0.0.
body(6, X) :- X = 4.9406564584124654e-324.
body(9, X) :- X = 1.7976931348623157e308.
body(14, X) :- X = -2.5e-320.

key(1.0Inf, 1). key(-1.0Inf, 2). key(1.5NaN, 3). key(-0.0, 4). key(4.9406564584124654e-324, 6).
key(1.7976931348623157e308, 9). key(-2.5e-320, 14).

:- X = 1.0Inf, Y = -1.0Inf, Z = 1.5NaN, W = -0.0, writeq(directive([X, Y, Z, W])), nl.
