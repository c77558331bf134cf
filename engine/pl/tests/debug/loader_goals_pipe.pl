% The debugger in a pipe shows the user's predicates only: consulting a file with debugger
% entries in trace mode stops where its directives call the file's predicates, never in the
% loader's own goals; its auxiliary predicates (of a negation) show no ports either.
