% Traced by library_calls.pl.
joined(X, N) :- append([a], [b], X), length(X, N).
