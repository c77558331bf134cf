% Ctrl-D on a terminal. On a line that holds text it does what Delete does (at the end of the
% line nothing), so the session goes on with everything it had asserted; only on an empty line
% does it end the session.
