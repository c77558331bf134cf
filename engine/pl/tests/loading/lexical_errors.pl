% A lexical error in a consulted file names the file and the line where the faulty token
% starts, and marks its place in the clause (of a long clause, the stretch around that place is
% quoted). The clauses before it load; after an integer too large or a bad escape the read goes
% on at the end of its clause, so the clauses after it load too, while an open quote, string or
% comment runs to the end of the file. A source with such an error gets no compiled file, also
% when a directive of another file consults it, so that its errors are shown at each consult.

:- consult(lexical_bad_integer).
:- consult(lexical_bad_quote).
:- consult(lexical_bad_string).
:- consult(lexical_bad_comment).
:- consult(lexical_bad_long).

:- forall(member(P, [int_before/1, int_bad/2, int_after/1, quote_before/1, quote_after/1,
                     string_before/1, string_after/1, comment_before/1, comment_after/1,
                     long_before/1, long_int/0, long_mid/0, long_after/1]),
          (   current_predicate(P) -> write(loaded(P)), nl ; write(missing(P)), nl )).

:- forall(member(F, [lexical_bad_integer, lexical_bad_quote, lexical_bad_string,
                     lexical_bad_comment, lexical_bad_long]),
          (   atom_concat(F, '.w', W), file_exists(W) -> write(compiled(F)), nl
          ;   write(not_compiled(F)), nl
          )).
