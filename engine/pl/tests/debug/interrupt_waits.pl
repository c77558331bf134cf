% An interrupt while a query waits on the terminal: "c" takes the same wait up again and loses
% nothing. read/1 keeps the line already entered (foo( then bar). reads foo(bar)); the top
% level at an answer waits for the key again, and the next ";" asks for the next answer; a
% debugger port asks for its command again. "a" inside a catch-all still aborts: the recovery
% runs, then the query is abandoned; after an abort during read/1 what was typed for the
% abandoned query is dropped.
:- load_debug_on, consult(traced), load_debug_off.
