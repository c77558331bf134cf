% Errors that reach the top level are printed in words, with the predicate that raised them.
