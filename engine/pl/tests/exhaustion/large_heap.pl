% A heap of more cells than a small integer holds (2^27 - 1): statistics gives its size as a
% float, never a wrapped integer.
:- statistics(heap, [Size, Used, Peak]),
   ( Size =:= 139999996.0, float(Size) -> write(size_as_float) ; write(Size) ), nl,
   ( integer(Used), Used > 0, Peak >= Used -> write(used_as_integer) ; write(Used/Peak) ), nl.
