:- count(N), write(part(N)), nl.
