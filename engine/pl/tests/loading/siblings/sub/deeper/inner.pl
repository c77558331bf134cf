% Its own sibling, named from sub/deeper.
:- [inner_sibling].
