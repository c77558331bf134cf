% Consulted by consult_protected.pl: redefines atom_codes/2, a built-in.
atom_codes(_, hijacked).
harmless.
