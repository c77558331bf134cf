% A file loaded from another folder finds the files it names by relative names beside itself
% first (sub/helper.pl, not ./helper.pl), then in the working directory (./cwd_only.pl). A
% child plurn first loads sub/main.pl from here on its command line, compiling every file;
% then this run consults it again, reusing the compiled files, whose directives must look in
% the same places. Names typed at the top level (relative_names.in) stay relative to here.
:- shell('touch -d 2001-01-01 sub/*.pl sub/deeper/*.pl && /proc/$PPID/exe --batch sub/main.pl </dev/null', _).
:- write('-- reused'), nl.
:- consult('sub/main').
