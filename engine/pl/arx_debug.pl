% The debugger's entry: the engine calls debug_call/1 with the goal of a traced or spied call.
% Until the port debugger is written the goal simply runs.
debug_call(G) :- call(G).
