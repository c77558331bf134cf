% Consulted by name_clash.pl after own_lists.pl.
another_fact(compiled([a|b], "x")).
another_append(Z) :- append(x, y, Z).
