% Consulted by refused.pl after a file with refused clauses.
later(later_loaded).
