% Editing at the top level on a terminal. Ctrl-D inside an unfinished query (a quoted atom, a
% list, a string) reports it and returns to the prompt, where the session goes on. A line
% recalled with Up is edited from its end: Backspace takes its last characters and typing goes
% on after them.
