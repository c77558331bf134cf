% consult(user) and [user] read clauses from the standard input up to end_of_file (the end
% of the input too): its directives run, a clause typed twice replaces the first definition
% as reconsulting a file does, and a term that cannot be read is reported and skipped.
