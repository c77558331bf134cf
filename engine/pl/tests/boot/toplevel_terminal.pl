% The top level on a terminal: the prompt, more solutions asked for with one key (";"), an
% answer accepted with Enter or any other key, a query without bindings, an error, an answer
% that leaves no choicepoint (it ends at once, nothing asked: the next line typed is the next
% query), the prompt back after a syntax error, a cyclic answer written to a limited depth,
% and halt.
p(1). p(2). p(3).
