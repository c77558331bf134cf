% Included by soft_cut_and_include.pl: its clauses become part of that file.
included(yes).
