% Queries read from piped input: answers with bindings, more solutions asked for with ";",
% a file consulted by the list form [File],
% errors reported without ending the top level, a syntax error skipped, and the end of the
% input ending the run.
p(1).
p(2).
p(3).
