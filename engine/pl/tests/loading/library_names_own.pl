% Consulted by library_names_calls.pl: a user's definition of a library name (the library's
% append(a, b, C) fails, this one gives mine_app(a, b)).
append(X, Y, mine_app(X, Y)).
