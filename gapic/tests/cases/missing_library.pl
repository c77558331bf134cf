% A plug-in whose library is not in the lib directory is an existence error, after the loader's
% message, and the session goes on (here the home has no lib directory at all).
:- catch(use_plugin(nodemetrics), error(E, W), (write(E-W), nl)).
:- write(alive), nl.
