consulted_says('consulted_part beside main').
