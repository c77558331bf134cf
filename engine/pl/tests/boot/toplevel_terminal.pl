% The top level on a terminal: the prompt, more solutions asked for with ";", an answer
% accepted with an empty line, a query without bindings, an error, and halt.
p(1). p(2). p(3).
