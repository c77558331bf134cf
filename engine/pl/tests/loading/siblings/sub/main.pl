% Each form of loading names a sibling by a relative name; after the nested load of
% deeper/inner (which names its own sibling), names are again taken from this folder.
:- [helper].
:- ensure_loaded(once_part).
:- consult('deeper/inner').
:- consult(consulted_part).
?- [plain_part].
:- [cwd_only].
:- helper_says(A), once_says(B), inner_says(C), consulted_says(D), plain_says(E),
   cwd_only_says(F),
   write([A, B, C, D, E, F]), nl.
