% The top level on a terminal: the prompt, more solutions asked for with ";", an answer
% accepted with an empty line, a query without bindings, an error, an answer that leaves no
% choicepoint (it ends at once, nothing asked), the prompt back after a syntax error, and halt.
p(1). p(2). p(3).
